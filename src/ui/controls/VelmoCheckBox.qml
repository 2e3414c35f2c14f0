import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A check box filled with brand teal and a white mark when ticked.
CheckBox {
    id: control

    indicator: Rectangle {
        objectName: "check-indicator"
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 20
        implicitHeight: 20
        radius: 5
        color: control.checked ? VelmoTheme.palette.primary : "transparent"
        border.width: control.checked ? 0 : 2
        border.color: VelmoTheme.palette.inkMuted
        FocusRing { control: control; radius: 8 }
        VelmoIcon {
            anchors.centerIn: parent
            visible: control.checked
            name: "check"
            size: 16
            color: VelmoTheme.palette.onPrimary
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: VelmoTheme.palette.ink
        verticalAlignment: Text.AlignVCenter
    }
}
