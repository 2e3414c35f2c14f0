import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A pop-up menu styled like a card: surface, radius 12, border outline. Its items are MenuItems.
Menu {
    id: control

    topPadding: 6
    bottomPadding: 6

    delegate: VelmoMenuItem { implicitHeight: 40 }

    background: Rectangle {
        objectName: "menu-background"
        implicitWidth: 200
        radius: 12
        color: VelmoTheme.palette.surface
        border.width: 1
        border.color: VelmoTheme.palette.border
    }
}
