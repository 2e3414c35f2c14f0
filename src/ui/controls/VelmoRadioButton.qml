import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A radio button: brand teal when selected, muted ink otherwise.
RadioButton {
    id: control

    indicator: Rectangle {
        objectName: "radio-indicator"
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 20
        implicitHeight: 20
        radius: 10
        color: "transparent"
        border.width: 2
        border.color: control.checked ? VelmoTheme.palette.primary : VelmoTheme.palette.inkMuted
        FocusRing { control: control; radius: 13 }
        Rectangle {
            anchors.centerIn: parent
            width: 10
            height: 10
            radius: 5
            visible: control.checked
            color: VelmoTheme.palette.primary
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
