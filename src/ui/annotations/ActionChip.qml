import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A small outlined action of an excerpt card: an icon and a label (or an icon alone, with its
// label as tooltip), in `tint`.
AbstractButton {
    id: control

    property string iconName
    property color tint: VelmoTheme.palette.ink
    property bool iconOnly: false

    implicitHeight: 32
    implicitWidth: iconOnly ? 32 : row.implicitWidth + 20
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.45
    font.pixelSize: 12
    font.weight: Font.Medium
    Accessible.role: Accessible.Button
    Accessible.name: text
    ToolTip.visible: iconOnly && hovered && TipGuard.clear
    ToolTip.delay: 600
    ToolTip.text: text

    background: Rectangle {
        FocusRing { control: control; radius: parent.radius + 3 }
        radius: height / 2
        color: control.down ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.12)
                            : control.hovered || control.visualFocus ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.06)
                                                                     : "transparent"
        border.width: control.iconOnly ? 0 : 1
        border.color: VelmoTheme.palette.border
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            ReferenceIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: control.iconName
                size: 16
                color: control.tint
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: !control.iconOnly
                text: control.text
                font: control.font
                color: control.tint
            }
        }
    }
}
