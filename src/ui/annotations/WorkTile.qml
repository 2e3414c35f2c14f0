import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// A work in the references list: its name and style, and the counts of its excerpts and articles.
// The whole card is one tap target; the selected one is tinted in the brand colour.
AbstractButton {
    id: tile

    property string name
    property string styleLabel
    property string subtitle
    property bool selected: false

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    leftPadding: 16
    rightPadding: 16
    topPadding: 14
    bottomPadding: 14
    implicitHeight: column.implicitHeight + topPadding + bottomPadding
    Accessible.role: Accessible.Button
    Accessible.name: name + ", " + styleLabel + ", " + subtitle

    background: Rectangle {
        FocusRing { control: tile; radius: parent.radius + 3 }
        radius: 12
        color: tile.selected ? Qt.tint(VelmoTheme.palette.surface, VelmoTheme.withOpacity(VelmoTheme.palette.primary, 0.12))
                             : tile.hovered ? VelmoTheme.palette.surfaceMuted : VelmoTheme.palette.surface
        border.width: tile.visualFocus ? 2 : 1
        border.color: tile.selected || tile.visualFocus ? VelmoTheme.palette.primary : VelmoTheme.palette.border
    }
    contentItem: ColumnLayout {
        id: column
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                Layout.fillWidth: true
                text: tile.name
                color: VelmoTheme.palette.ink
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            FormatTag { label: tile.styleLabel }
        }
        Text {
            Layout.fillWidth: true
            text: tile.subtitle
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }
}
