import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The side rail of wide windows: every destination with its label, the selected one on a pill of
// the brand colour at 15 %.
Rectangle {
    id: rail

    required property var destinations
    required property int selectedIndex
    signal activated(int index)

    objectName: "nav-rail"
    implicitWidth: 88
    color: VelmoTheme.palette.surface

    Column {
        anchors { top: parent.top; topMargin: 16; horizontalCenter: parent.horizontalCenter }
        spacing: 8

        Repeater {
            model: rail.destinations

            AbstractButton {
                id: item
                required property var modelData
                required property int index
                readonly property bool selected: index === rail.selectedIndex
                readonly property color tint: selected ? VelmoTheme.palette.link : VelmoTheme.palette.inkMuted

                objectName: "nav-" + modelData.key
                width: rail.implicitWidth
                height: 64
                hoverEnabled: true
                checkable: false
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                Accessible.selected: selected
                onClicked: rail.activated(index)

                background: null
                contentItem: Item {
                    Rectangle {
                        id: indicator
                        anchors { top: parent.top; topMargin: 4; horizontalCenter: parent.horizontalCenter }
                        width: 56
                        height: 32
                        radius: 16
                        color: item.selected
                               ? VelmoTheme.withOpacity(VelmoTheme.palette.primary, 0.15)
                               : item.hovered ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.06) : "transparent"
                        FocusRing { control: item; radius: 19 }
                        VelmoIcon {
                            anchors.centerIn: parent
                            name: item.selected ? item.modelData.selectedIcon : item.modelData.icon
                            color: item.tint
                        }
                    }
                    Text {
                        anchors { top: indicator.bottom; topMargin: 4; horizontalCenter: parent.horizontalCenter }
                        text: item.modelData.label
                        color: item.tint
                        font.pixelSize: 12
                        font.weight: item.selected ? Font.Bold : Font.Medium
                    }
                }
            }
        }
    }
}
