import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The text button: a label in the link colour, with a soft highlight when hovered or pressed.
Button {
    id: control

    implicitHeight: 40
    leftPadding: 12
    rightPadding: 12
    font.weight: Font.DemiBold
    font.pixelSize: 14
    opacity: enabled ? 1 : 0.45

    contentItem: Text {
        text: control.text
        font: control.font
        color: VelmoTheme.palette.link
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 12
        color: control.down ? VelmoTheme.withOpacity(VelmoTheme.palette.link, 0.14)
                            : control.hovered || control.visualFocus ? VelmoTheme.withOpacity(VelmoTheme.palette.link, 0.07)
                                                                     : "transparent"
    }
    FocusRing { radius: 15 }
}
