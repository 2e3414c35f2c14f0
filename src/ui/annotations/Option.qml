import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// One choice of a list: a round mark (filled with a check when selected, an outline otherwise) and
// the content beside it; the whole row is one target for the pointer, Space and Enter.
AbstractButton {
    id: option

    property bool selected: false
    default property alias content: row.data

    implicitHeight: Math.max(48, row.implicitHeight + 16)
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.RadioButton
    Accessible.checked: selected

    background: Rectangle {
        FocusRing { control: option; radius: parent.radius + 3 }
        radius: 10
        color: option.down ? VelmoTheme.palette.surfaceMuted
             : option.hovered ? VelmoTheme.withOpacity(VelmoTheme.palette.surfaceMuted, 0.6) : "transparent"
        border.width: option.visualFocus ? 1.5 : 0
        border.color: VelmoTheme.palette.primary
    }
    contentItem: RowLayout {
        spacing: 12
        Rectangle {
            Layout.leftMargin: 8
            implicitWidth: 22
            implicitHeight: 22
            radius: 11
            color: option.selected ? VelmoTheme.palette.primary : "transparent"
            border.width: option.selected ? 0 : 1.5
            border.color: VelmoTheme.palette.border
            GlyphIcon {
                anchors.centerIn: parent
                visible: option.selected
                name: "check"
                size: 16
                color: VelmoTheme.palette.onPrimary
            }
        }
        RowLayout {
            id: row
            Layout.fillWidth: true
            spacing: 8
        }
    }
}
