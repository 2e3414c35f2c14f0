import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velmo

// The server form in a dialog (wide windows): title, close button, the "Development only" pill, a
// sentence about what the form sets, and the form itself, which closes the dialog when it is done.
Popup {
    id: dialog

    objectName: "server-dialog"
    parent: T.Overlay.overlay
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    height: Math.min(implicitHeight, parent ? parent.height - 48 : implicitHeight)
    padding: 24
    topPadding: 16

    contentItem: Flickable {
        id: serverFlick
        objectName: "server-dialog"
        implicitHeight: content.implicitHeight
        contentHeight: content.implicitHeight
        clip: true
        ScrollBar.vertical: VelmoScrollBar { }
        Keys.onPressed: event => event.accepted = ScrollKeys.scroll(serverFlick, event.key, event.modifiers)
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: content
            width: parent.width
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Connect to server")
                    color: VelmoTheme.palette.ink
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
                IconButton {
                    objectName: "server-dialog-close"
                    Layout.rightMargin: -12
                    iconName: ""
                    tip: qsTr("Close")
                    onClicked: dialog.close()
                    GlyphIcon {
                        anchors.centerIn: parent
                        name: "close"
                        color: VelmoTheme.palette.ink
                    }
                }
            }
            Rectangle {
                objectName: "server-dialog-pill"
                implicitWidth: pill.implicitWidth + 20
                implicitHeight: pill.implicitHeight + 8
                radius: height / 2
                color: VelmoTheme.palette.warningSoft
                Text {
                    id: pill
                    anchors.centerIn: parent
                    text: qsTr("Development only")
                    color: VelmoTheme.palette.warningInk
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("Server address and token this computer uses to sync with Velmo.")
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            SetupForm {
                Layout.fillWidth: true
                Layout.topMargin: 4
                onDone: dialog.close()
            }
        }
    }
    background: Rectangle {
        radius: 20
        color: VelmoTheme.palette.surface
        // Keeps the edge visible over the dimmed window in the dark theme.
        border.width: 1
        border.color: VelmoTheme.palette.border
    }
    T.Overlay.modal: Rectangle { color: VelmoTheme.withOpacity(VelmoTheme.palette.inverseSurface, 0.45) }
}
