import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The filled button: brand teal with white text, radius 12, semibold label; in the error colour
// when it destroys something.
Button {
    id: control

    property bool destructive: false
    readonly property color fill: destructive ? VelmoTheme.palette.error : VelmoTheme.palette.primary

    implicitHeight: 44
    leftPadding: 20
    rightPadding: 20
    font.weight: Font.DemiBold
    font.pixelSize: 14
    opacity: enabled ? 1 : 0.45

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.destructive ? VelmoTheme.onColorFor(control.fill) : VelmoTheme.palette.onPrimary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        objectName: "button-background"
        radius: 12
        color: control.down ? Qt.darker(control.fill, 1.15)
                            : control.hovered ? Qt.lighter(control.fill, 1.08)
                                              : control.fill
    }
    FocusRing { radius: 15 }
}
