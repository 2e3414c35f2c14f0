import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velmo

// A sheet that rises from the bottom edge: surface colour, top corners of radius 24, and a drag
// handle in the border colour.
Popup {
    id: control

    parent: T.Overlay.overlay
    modal: true
    // Takes the keys while open, so that Escape closes it whatever had the focus before.
    focus: true
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - implicitHeight : 0
    width: parent ? Math.min(parent.width, 640) : 640
    topPadding: 28
    leftPadding: 20
    rightPadding: 20
    bottomPadding: 20

    // The rising animation writes y and so ends its binding: bind it again once the sheet is up,
    // so that content that grows afterwards (text wrapping once the width is known) keeps the
    // sheet's bottom on the window's edge.
    onOpened: y = Qt.binding(() => control.parent ? control.parent.height - control.implicitHeight : 0)

    enter: Transition {
        NumberAnimation { property: "y"; from: control.parent ? control.parent.height : 0; duration: 220; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; to: control.parent ? control.parent.height : 0; duration: 180; easing.type: Easing.InCubic }
    }

    background: Item {
        objectName: "sheet-background"
        // The lower corners run off the bottom edge, so only the top ones show rounded.
        Rectangle {
            anchors { fill: parent; bottomMargin: -24 }
            radius: 24
            color: VelmoTheme.palette.surface
        }
        Rectangle {
            objectName: "sheet-handle"
            anchors { top: parent.top; topMargin: 10; horizontalCenter: parent.horizontalCenter }
            width: 36
            height: 4
            radius: 2
            color: VelmoTheme.palette.border
        }
    }
    T.Overlay.modal: Rectangle { color: VelmoTheme.withOpacity(VelmoTheme.palette.inverseSurface, 0.45) }
}
