import QtQuick
import Velmo

// The ring around the control that has the keyboard's focus: 2 px in the palette's focus colour,
// a little outside the control's edge. Controls show it for focus that came from the keyboard
// (Tab, Shift+Tab, a shortcut), not for a click; other items take the focus only from the keyboard
// or from code, so for them any active focus shows it. A press of the pointer on the control hides
// it until the focus comes again.
Rectangle {
    id: ring

    // The item whose focus the ring shows: the item it fills unless set.
    property Item control: parent
    // Space between the edge and the ring: outside by default; inside (positive) where a clipping
    // list would cut it.
    property real inset: -3
    readonly property bool keyboardFocus: control !== null
                                          && ("visualFocus" in control ? control.visualFocus : control.activeFocus)
    // The pointer pressed the control since it took the focus.
    property bool pointerSince: false
    readonly property bool shown: keyboardFocus && !pointerSince
    onKeyboardFocusChanged: pointerSince = false

    objectName: "focus-ring"
    z: 1
    anchors { fill: parent; margins: inset }
    visible: shown
    radius: 8
    color: "transparent"
    border.width: 2
    border.color: VelmoTheme.palette.focusRing

    // Watches presses without taking them from the control.
    PointHandler {
        onActiveChanged: if (active) ring.pointerSince = true
    }
}
