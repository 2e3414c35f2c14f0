import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The text input: filled with the muted surface, radius 12, a border outline that turns brand teal
// (1.5 wide) with focus; hints in muted ink; selections in teal at 30 %.
TextField {
    id: control

    // Shows the field in the error colour (a validation message is shown by the screen).
    property bool error: false

    implicitHeight: 48
    leftPadding: 14
    rightPadding: 14
    font.pixelSize: 15
    color: VelmoTheme.palette.ink
    placeholderTextColor: VelmoTheme.palette.inkMuted
    selectionColor: VelmoTheme.withOpacity(VelmoTheme.palette.primary, 0.30)
    selectedTextColor: VelmoTheme.palette.ink
    opacity: enabled ? 1 : 0.55

    cursorDelegate: Rectangle {
        width: 1.5
        color: VelmoTheme.palette.primary
        visible: control.activeFocus && control.cursorVisible
    }

    background: Rectangle {
        objectName: "input-background"
        radius: 12
        color: VelmoTheme.palette.surfaceMuted
        border.width: control.activeFocus || control.error ? 1.5 : 1
        border.color: control.error ? VelmoTheme.palette.error
                                    : control.activeFocus ? VelmoTheme.palette.primary : VelmoTheme.palette.border
        FocusRing { control: control; radius: 15 }
    }
}
