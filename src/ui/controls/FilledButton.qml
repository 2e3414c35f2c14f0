import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The filled button: brand teal with white text, radius 12, semibold label.
Button {
    id: control

    implicitHeight: 44
    leftPadding: 20
    rightPadding: 20
    font.weight: Font.DemiBold
    font.pixelSize: 14
    opacity: enabled ? 1 : 0.45

    contentItem: Text {
        text: control.text
        font: control.font
        color: VelmoTheme.palette.onPrimary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        objectName: "button-background"
        radius: 12
        color: control.down ? Qt.darker(VelmoTheme.palette.primary, 1.15)
                            : control.hovered ? Qt.lighter(VelmoTheme.palette.primary, 1.08)
                                              : VelmoTheme.palette.primary
        border.width: control.visualFocus ? 2 : 0
        border.color: VelmoTheme.palette.link
    }
}
