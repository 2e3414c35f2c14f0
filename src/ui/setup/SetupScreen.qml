import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// The server form as a page (route "setup"): a top bar "Connect to Velmo" over the form, centred
// and at most 480 wide. back() follows the back button and a stored connection.
Rectangle {
    id: screen

    signal back()

    objectName: "setup-screen"
    color: VelmoTheme.palette.background

    Item {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 64
        IconButton {
            objectName: "back-button"
            anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
            tip: qsTr("Back")
            onClicked: screen.back()
            GlyphIcon {
                anchors.centerIn: parent
                name: "arrow-back"
                color: VelmoTheme.palette.ink
            }
        }
        Text {
            anchors { left: parent.left; leftMargin: 64; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            text: qsTr("Connect to Velmo")
            color: VelmoTheme.palette.ink
            font.pixelSize: 18
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
    }

    Flickable {
        id: flick
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentHeight: Math.max(height, form.implicitHeight + 48)
        clip: true
        ScrollBar.vertical: VelmoScrollBar { }
        Keys.onPressed: event => event.accepted = ScrollKeys.scroll(flick, event.key, event.modifiers)
        boundsBehavior: Flickable.StopAtBounds

        SetupForm {
            id: form
            x: Math.max(16, (flick.width - width) / 2)
            y: Math.max(24, (flick.height - implicitHeight) / 2 - 32)
            width: Math.min(flick.width - 32, 480)
            onDone: screen.back()
        }
    }
}
