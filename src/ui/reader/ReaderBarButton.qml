import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A round 48 × 48 button of the reader's top bar: one icon in the page theme's text colour, with
// its name as tooltip and accessible name. `selected` draws it pressed in (a toggle that is on).
AbstractButton {
    id: control

    property string iconName
    property string tip
    property color tint
    property bool selected: false

    implicitWidth: 48
    implicitHeight: 48
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    opacity: enabled ? 1 : 0.35
    Accessible.role: Accessible.Button
    Accessible.name: tip
    ToolTip.visible: hovered && tip.length > 0 && TipGuard.clear
    ToolTip.delay: 600
    ToolTip.text: tip

    background: Rectangle {
        FocusRing { control: control; radius: parent.radius + 3 }
        radius: width / 2
        color: control.selected || control.down ? VelmoTheme.withOpacity(control.tint, 0.12)
             : control.hovered || control.visualFocus ? VelmoTheme.withOpacity(control.tint, 0.06)
             : "transparent"
    }
    contentItem: Item {
        ReaderIcon {
            anchors.centerIn: parent
            name: control.iconName
            color: control.tint
        }
    }
}
