import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The top bar of the main screens: the word mark centred (moved aside for crowded actions), the profile button at the leading edge,
// the screen's own actions at the trailing edge, and an optional part underneath.
Rectangle {
    id: bar

    signal profile()
    // Items shown at the trailing edge, before 8 pixels of space.
    default property alias actions: actionRow.data
    // Shown under the bar when set (`bottom`, a name Item already takes).
    property Component bottomPart: null

    implicitHeight: 64 + (bottomLoader.item ? bottomLoader.item.implicitHeight : 0)
    color: VelmoTheme.palette.background

    Item {
        id: barRow
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 64

        Item {
            width: 64
            height: parent.height

            AbstractButton {
                id: profileButton
                objectName: "profile-button"
                anchors.centerIn: parent
                width: 48
                height: 48
                hoverEnabled: true
                Accessible.name: qsTr("Profile")
                ToolTip.visible: hovered && TipGuard.clear
                ToolTip.delay: 600
                ToolTip.text: qsTr("Profile")
                onClicked: bar.profile()

                background: Rectangle {
                    FocusRing { control: profileButton; radius: parent.radius + 3 }
                    radius: width / 2
                    color: profileButton.pressed || profileButton.hovered
                           ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, profileButton.pressed ? 0.12 : 0.06)
                           : "transparent"
                }
                contentItem: Item {
                    Image {
                        anchors.centerIn: parent
                        width: 36
                        height: 36
                        source: "qrc:/Velmo/assets/images/avatar_exemplo.png"
                        sourceSize: Qt.size(72, 72)
                        fillMode: Image.PreserveAspectCrop
                        smooth: true
                        mipmap: true
                    }
                }
            }
        }

        // Centred, unless the actions reach that far (a narrow window): then just before them.
        BrandTitle {
            anchors.verticalCenter: parent.verticalCenter
            x: Math.max(64, Math.min((parent.width - width) / 2, actionRow.x - width - 12))
            size: 22
        }

        Row {
            id: actionRow
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            spacing: 4
        }
    }

    Loader {
        id: bottomLoader
        anchors { left: parent.left; right: parent.right; top: barRow.bottom }
        sourceComponent: bar.bottomPart
    }
}
