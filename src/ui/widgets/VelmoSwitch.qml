import QtQuick
import QtQuick.Controls.Basic
import Velmo

// An on/off switch: a brand-teal track with a white knob when on, a muted track when off.
Switch {
    id: control

    padding: 0
    spacing: 0
    implicitWidth: 44
    implicitHeight: 26
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.CheckBox
    Accessible.checked: checked

    indicator: Rectangle {
        objectName: "switch-track"
        implicitWidth: 44
        implicitHeight: 26
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? VelmoTheme.palette.primary : VelmoTheme.palette.surfaceMuted
        border.width: control.checked ? 0 : 1
        border.color: VelmoTheme.palette.border
        Behavior on color { ColorAnimation { duration: 150 } }
        FocusRing { control: control; radius: height / 2 + 3 }

        Rectangle {
            width: 20
            height: 20
            radius: 10
            y: 3
            x: control.checked ? parent.width - width - 3 : 3
            color: control.checked ? VelmoTheme.palette.onPrimary : VelmoTheme.palette.inkMuted
            Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        }
    }
    contentItem: Item {}
}
