import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// One row of a profile group: a label, an optional one-line value in muted ink, an optional
// chevron. A destructive row has its label in the error colour. A row without an action
// (`actionable` false) is drawn at half opacity and does not react.
AbstractButton {
    id: item

    property string label
    property string value
    property bool chevron: false
    property bool destructive: false
    property bool actionable: true
    // A thin line above the row, inset 16 on both sides (every row of a group but the first).
    property bool divider: false

    enabled: actionable
    opacity: actionable ? 1 : 0.5
    hoverEnabled: actionable
    implicitHeight: 52
    leftPadding: 16
    rightPadding: 12
    Accessible.role: Accessible.Button
    Accessible.name: value.length > 0 ? label + ", " + value : label

    background: Rectangle {
        FocusRing { control: item; inset: 2; radius: 6 }
        Rectangle {
            visible: item.divider
            x: 16
            width: parent.width - 32
            height: 1
            color: VelmoTheme.palette.border
        }
        color: item.down ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.08)
                         : item.hovered || item.visualFocus ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.04)
                                                            : "transparent"
    }
    contentItem: RowLayout {
        spacing: 8
        Text {
            Layout.fillWidth: true
            text: item.label
            color: item.destructive ? VelmoTheme.palette.error : VelmoTheme.palette.ink
            font.pixelSize: 15
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        Text {
            objectName: item.objectName.length > 0 ? item.objectName + "-value" : ""
            visible: item.value.length > 0
            Layout.maximumWidth: item.width * 0.5
            text: item.value
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 14
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        GlyphIcon {
            visible: item.chevron
            name: "chevron-right"
            size: 20
            color: VelmoTheme.palette.inkMuted
        }
    }
}
