import QtQuick
import QtQuick.Layouts
import Velmo

// The home tab, a placeholder for now: the branded bar, the title, and a "coming soon" notice.
Rectangle {
    id: page

    signal profile()

    objectName: "home-screen"
    color: VelmoTheme.palette.background

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        BrandAppBar {
            Layout.fillWidth: true
            onProfile: page.profile()
        }

        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 8
            text: qsTr("Home")
            color: VelmoTheme.palette.ink
            font.pixelSize: 28
            font.weight: Font.Bold
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                anchors.centerIn: parent
                spacing: 12

                VelmoIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "home"
                    size: 48
                    color: VelmoTheme.palette.inkMuted
                }
                Text {
                    objectName: "home-coming-soon"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Coming soon")
                    color: VelmoTheme.palette.inkMuted
                    font.pixelSize: 16
                }
            }
        }
    }
}
