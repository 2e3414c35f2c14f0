import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A pop-up menu styled like a card: surface, radius 12, border outline. Its items are MenuItems.
Menu {
    id: control

    topPadding: 6
    bottomPadding: 6

    delegate: MenuItem {
        id: item
        implicitHeight: 40
        leftPadding: 14
        rightPadding: 14
        contentItem: Text {
            text: item.text
            font.pixelSize: 14
            color: item.enabled ? VelmoTheme.palette.ink : VelmoTheme.palette.inkMuted
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: item.highlighted ? VelmoTheme.palette.surfaceMuted : "transparent"
        }
    }

    background: Rectangle {
        objectName: "menu-background"
        implicitWidth: 200
        radius: 12
        color: VelmoTheme.palette.surface
        border.width: 1
        border.color: VelmoTheme.palette.border
    }
}
