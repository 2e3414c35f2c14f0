import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The bottom bar of narrow windows: a fully rounded translucent panel floating above the content,
// which shows blurred through it where the graphics stack can blur.
Item {
    id: bar

    required property var destinations
    required property int selectedIndex
    // The item laid out under the bar, blurred behind it; it shares the parent of the bar's parent
    // (the bar is loaded into a positioned loader).
    property Item backdrop: null
    signal activated(int index)

    objectName: "nav-bar"
    implicitHeight: 72

    Loader {
        anchors.fill: parent
        // Blurring needs shader effects, which the software renderer lacks; there the panel is
        // translucent only.
        active: bar.backdrop !== null && bar.GraphicsInfo.api !== GraphicsInfo.Software
                && bar.GraphicsInfo.api !== GraphicsInfo.Unknown
        sourceComponent: BackdropBlur {
            backdrop: bar.backdrop
            area: Qt.rect(bar.parent.x + bar.x - bar.backdrop.x, bar.parent.y + bar.y - bar.backdrop.y,
                          bar.width, bar.height)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: VelmoTheme.palette.surfaceTranslucent
        border.color: VelmoTheme.withOpacity(VelmoTheme.palette.border, 0.8)
        border.width: 1
    }

    Row {
        anchors { fill: parent; margins: 4 }

        Repeater {
            model: bar.destinations

            AbstractButton {
                id: item
                required property var modelData
                required property int index
                readonly property bool selected: index === bar.selectedIndex
                readonly property color tint: selected ? VelmoTheme.palette.link : VelmoTheme.palette.inkMuted

                objectName: "nav-" + modelData.key
                width: (bar.width - 8) / bar.destinations.length
                height: 64
                hoverEnabled: true
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                Accessible.selected: selected
                onClicked: bar.activated(index)

                background: null
                contentItem: Item {
                    Rectangle {
                        id: indicator
                        anchors { top: parent.top; topMargin: 6; horizontalCenter: parent.horizontalCenter }
                        width: Math.min(56, item.width - 8)
                        height: 30
                        radius: 15
                        color: item.selected
                               ? VelmoTheme.withOpacity(VelmoTheme.palette.primary, 0.15)
                               : item.hovered ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.06) : "transparent"
                        FocusRing { control: item; radius: 18 }
                        VelmoIcon {
                            anchors.centerIn: parent
                            name: item.selected ? item.modelData.selectedIcon : item.modelData.icon
                            color: item.tint
                        }
                    }
                    Text {
                        anchors { top: indicator.bottom; topMargin: 4; horizontalCenter: parent.horizontalCenter }
                        width: item.width - 4
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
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
