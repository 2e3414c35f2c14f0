import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A 48-high item of a references menu, styled like the menus of the app; `marked` shows a check
// mark (the current choice); `destructive` draws it in the error colour.
MenuItem {
    id: item

    property bool marked: false
    property bool destructive: false

    implicitHeight: 48
    Accessible.checkable: marked
    Accessible.checked: marked
    leftPadding: 16
    rightPadding: 16
    contentItem: Item {
        implicitWidth: label.implicitWidth + 32
        Text {
            id: label
            anchors { left: parent.left; right: mark.left; verticalCenter: parent.verticalCenter }
            text: item.text
            font.pixelSize: 14
            font.weight: item.marked ? Font.DemiBold : Font.Normal
            color: !item.enabled ? VelmoTheme.palette.inkMuted
                 : item.destructive ? VelmoTheme.palette.error : VelmoTheme.palette.ink
            elide: Text.ElideRight
        }
        ReferenceIcon {
            id: mark
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            visible: item.marked
            name: "check"
            size: 18
            color: VelmoTheme.palette.primary
        }
    }
    background: Rectangle {
        color: item.highlighted ? VelmoTheme.palette.surfaceMuted : "transparent"
        FocusRing { control: item; inset: 2; radius: 6 }
    }
}
