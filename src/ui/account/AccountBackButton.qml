import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The round back button of the account screens: a left chevron in ink, with a tooltip.
AbstractButton {
    id: control

    property string tip

    implicitWidth: 44
    implicitHeight: 44
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: tip
    ToolTip.visible: hovered && tip.length > 0 && TipGuard.clear
    ToolTip.delay: 600
    ToolTip.text: tip

    background: Rectangle {
        FocusRing { control: control; radius: parent.radius + 3 }
        radius: width / 2
        color: control.down ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.12)
                            : control.hovered || control.visualFocus ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.06)
                                                                     : "transparent"
    }
    contentItem: Item {
        AccountIcon {
            anchors.centerIn: parent
            name: "chevron-left"
            size: 26
            color: VelmoTheme.palette.ink
        }
    }
}
