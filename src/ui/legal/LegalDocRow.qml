import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// A document row: the name over a second line (its version, or an address), on the muted surface
// with a chevron at the end.
AbstractButton {
    id: row

    property string title
    property string subtitle

    hoverEnabled: true
    implicitHeight: Math.max(60, column.implicitHeight + 20)
    leftPadding: 16
    rightPadding: 12
    Accessible.role: Accessible.Link
    Accessible.name: title

    background: Rectangle {
        FocusRing { control: row; inset: 2; radius: 6 }
        radius: 12
        color: VelmoTheme.palette.surfaceMuted
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: row.down ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.08)
                            : row.hovered || row.visualFocus ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.04)
                                                             : "transparent"
        }
    }
    contentItem: RowLayout {
        spacing: 8
        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: row.title
                color: VelmoTheme.palette.ink
                font.pixelSize: 15
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                text: row.subtitle
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }
        GlyphIcon {
            name: "chevron-right"
            size: 20
            color: VelmoTheme.palette.inkMuted
        }
    }
}
