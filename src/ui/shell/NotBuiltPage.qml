import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// A plain page for a screen that is not part of this build yet.
Rectangle {
    id: page

    property string title
    property bool showBack: false
    signal profile()
    signal back()

    color: VelmoTheme.palette.background

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        BrandAppBar {
            Layout.fillWidth: true
            visible: !page.showBack
            onProfile: page.profile()
        }

        AbstractButton {
            id: backButton
            objectName: "back-button"
            visible: page.showBack
            Layout.leftMargin: 8
            Layout.topMargin: 8
            implicitWidth: 48
            implicitHeight: 48
            Accessible.name: qsTr("Back")
            onClicked: page.back()
            background: Rectangle {
                FocusRing { control: backButton; radius: parent.radius + 3 }
                radius: 24
                color: parent.pressed ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.12) : "transparent"
            }
            contentItem: Item {
                VelmoIcon { anchors.centerIn: parent; name: "arrow-back"; color: VelmoTheme.palette.ink }
            }
        }

        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 8
            text: page.title
            color: VelmoTheme.palette.ink
            font.pixelSize: 28
            font.weight: Font.Bold
        }

        Text {
            objectName: "not-built"
            Layout.fillWidth: true
            Layout.fillHeight: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            text: qsTr("This screen is not built yet.")
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 16
        }
    }
}
