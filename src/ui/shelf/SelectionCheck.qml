import QtQuick
import Velmo

// The round mark on a selected cover: filled in the brand colour with a check, or an empty
// translucent circle while other articles are selected.
Rectangle {
    property bool selected: false

    width: 24
    height: 24
    radius: 12
    border.width: 1.5
    border.color: selected ? VelmoTheme.palette.primary : VelmoTheme.palette.inkMuted
    color: selected ? VelmoTheme.palette.primary : VelmoTheme.withOpacity(VelmoTheme.palette.surface, 0.85)
    Accessible.role: Accessible.CheckBox
    Accessible.checked: selected

    VelmoIcon {
        anchors.centerIn: parent
        visible: parent.selected
        name: "check"
        size: 16
        color: VelmoTheme.palette.onPrimary
    }
}
