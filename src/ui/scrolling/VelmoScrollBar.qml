import QtQuick
import QtQuick.Templates as T
import Velmo

// The vertical scroll bar of every scrolling surface: shown whenever the content is taller than the
// view (not only while it moves), so that a mouse user sees there is more and can drag it; thicker
// under the pointer. Attach it as `ScrollBar.vertical: VelmoScrollBar { }`.
T.ScrollBar {
    id: control

    objectName: "scroll-bar"
    implicitWidth: 14
    implicitHeight: 14
    padding: 3
    hoverEnabled: true
    interactive: true
    // A handle never shorter than 32 pixels, so a long list keeps something to grab.
    minimumSize: height > 0 ? Math.min(1, 32 / height) : 0
    policy: size < 1.0 ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff
    visible: policy !== T.ScrollBar.AlwaysOff
    Accessible.role: Accessible.ScrollBar

    // The template sizes the content item to the bar's width; the handle inside it grows from the
    // right edge under the pointer.
    contentItem: Item {
        implicitWidth: 8
        implicitHeight: 8
        Rectangle {
            objectName: "scroll-handle"
            anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
            width: control.hovered || control.pressed ? parent.width : parent.width * 0.6
            radius: width / 2
            color: control.pressed ? VelmoTheme.palette.ink : VelmoTheme.palette.inkMuted
            opacity: control.pressed ? 0.7 : control.hovered ? 0.55 : 0.35
            Behavior on width { NumberAnimation { duration: VelmoTheme.animationDuration / 2 } }
        }
    }
}
