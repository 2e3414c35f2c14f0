import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A chip with fully rounded ends: surface with an outline, or brand teal with a check mark when
// selected.
AbstractButton {
    id: control

    checkable: true
    hoverEnabled: true
    implicitHeight: 34
    implicitWidth: row.implicitWidth + 28
    font.pixelSize: 13
    font.weight: Font.Medium
    opacity: enabled ? 1 : 0.45
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checked: checked

    background: Rectangle {
        objectName: "chip-background"
        radius: height / 2
        color: control.checked ? VelmoTheme.palette.primary
                               : control.hovered ? VelmoTheme.palette.surfaceMuted : VelmoTheme.palette.surface
        border.width: control.checked ? 0 : 1
        border.color: VelmoTheme.palette.border
    }
    FocusRing { radius: height / 2 }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            VelmoIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.checked
                name: "check"
                size: 16
                color: VelmoTheme.palette.onPrimary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
                color: control.checked ? VelmoTheme.palette.onPrimary : VelmoTheme.palette.ink
            }
        }
    }
}
