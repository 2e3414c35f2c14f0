import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The outlined button: ink text on the page, a border outline, radius 12; text in the error colour
// when it destroys something.
Button {
    id: control

    property bool destructive: false

    implicitHeight: 44
    leftPadding: 20
    rightPadding: 20
    font.weight: Font.DemiBold
    font.pixelSize: 14
    opacity: enabled ? 1 : 0.45

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.destructive ? VelmoTheme.palette.error : VelmoTheme.palette.ink
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        objectName: "button-background"
        radius: 12
        color: control.down ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.10)
                            : control.hovered ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.05) : "transparent"
        border.width: 1
        border.color: VelmoTheme.palette.border
    }
    FocusRing { radius: 15 }
}
