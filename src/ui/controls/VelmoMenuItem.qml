import QtQuick
import QtQuick.Controls.Basic
import Velmo

// An entry of a Velmo menu: ink text on the surface, muted when highlighted, in the error colour
// when it destroys something, with the focus ring while the keyboard is on it.
MenuItem {
    id: item

    property bool destructive: false

    implicitHeight: 48
    leftPadding: 14
    rightPadding: 14
    Accessible.name: text

    contentItem: Text {
        text: item.text
        font.pixelSize: 14
        color: !item.enabled ? VelmoTheme.palette.inkMuted
             : item.destructive ? VelmoTheme.palette.error : VelmoTheme.palette.ink
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        color: item.highlighted ? VelmoTheme.palette.surfaceMuted : "transparent"
        FocusRing { control: item; inset: 2; radius: 6 }
    }
}
