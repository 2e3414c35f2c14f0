import QtQuick
import QtQuick.Controls.Basic
import Velmo

// Shows the library's view mode and opens a small menu to change it: list, grid or collections.
IconButton {
    id: button

    // "grid", "list" or "collections".
    property string mode
    signal chosen(string mode)

    objectName: "view-mode"
    iconName: mode === "list" ? "view-list" : mode === "collections" ? "folder" : "grid"
    tip: qsTr("View mode")
    onClicked: popup.opened ? popup.close() : popup.open()

    Popup {
        id: popup
        objectName: "view-mode-menu"
        y: button.height + 4
        x: Math.min(0, button.width - implicitWidth)
        padding: 12
        focus: true
        background: Rectangle {
            radius: 12
            color: VelmoTheme.palette.surface
            border.width: 1
            border.color: VelmoTheme.palette.border
        }
        contentItem: Column {
            spacing: 8
            Text {
                text: qsTr("Show library as")
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            Row {
                spacing: 6
                Repeater {
                    model: [
                        { key: "list", label: qsTr("List"), icon: "view-list" },
                        { key: "grid", label: qsTr("Grid"), icon: "grid" },
                        { key: "collections", label: qsTr("Collections"), icon: "folder" }
                    ]
                    AbstractButton {
                        id: option
                        required property var modelData
                        readonly property bool current: button.mode === modelData.key
                        objectName: "view-mode-" + modelData.key
                        width: 72
                        height: 64
                        hoverEnabled: true
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: modelData.label
                        Accessible.checked: current
                        Accessible.selected: current
                        onClicked: {
                            button.chosen(modelData.key)
                            popup.close()
                        }
                        background: Rectangle {
                            FocusRing { control: option; radius: parent.radius + 3 }
                            radius: 10
                            color: option.current ? VelmoTheme.withOpacity(VelmoTheme.palette.primary, 0.15)
                                                  : option.hovered || option.visualFocus ? VelmoTheme.palette.surfaceMuted : "transparent"
                        }
                        contentItem: Column {
                            topPadding: 8
                            spacing: 4
                            VelmoIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: option.modelData.icon
                                color: option.current ? VelmoTheme.palette.primary : VelmoTheme.palette.ink
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: option.modelData.label
                                color: option.current ? VelmoTheme.palette.primary : VelmoTheme.palette.ink
                                font.pixelSize: 12
                                font.weight: option.current ? Font.DemiBold : Font.Normal
                            }
                        }
                    }
                }
            }
        }
    }
}
