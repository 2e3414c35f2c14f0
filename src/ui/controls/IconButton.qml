import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A round 48 × 48 button showing one icon in ink, with its name as tooltip.
AbstractButton {
    id: control

    property string iconName
    property string tip
    property color tint: VelmoTheme.palette.ink

    implicitWidth: 48
    implicitHeight: 48
    hoverEnabled: true
    opacity: enabled ? 1 : 0.45
    Accessible.role: Accessible.Button
    Accessible.name: tip
    ToolTip.visible: hovered && tip.length > 0 && TipGuard.clear
    ToolTip.delay: 600
    ToolTip.text: tip

    background: Rectangle {
        radius: width / 2
        color: control.down ? VelmoTheme.withOpacity(control.tint, 0.12)
                            : control.hovered || control.visualFocus ? VelmoTheme.withOpacity(control.tint, 0.06)
                                                                     : "transparent"
    }
    FocusRing { radius: width / 2 }
    contentItem: Item {
        VelmoIcon {
            anchors.centerIn: parent
            name: control.iconName
            color: control.tint
        }
    }
}
