import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velmo

// A modal "please wait" dialog: a progress ring and a line of text. Neither Escape nor a click
// outside closes it; whoever opened it closes it when the work is done.
Popup {
    id: control

    property string text

    objectName: "working-dialog"
    parent: T.Overlay.overlay
    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    padding: 24

    contentItem: RowLayout {
        objectName: "working-dialog"
        spacing: 16
        ProgressRing {
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            strokeWidth: 3
        }
        Text {
            objectName: "working-text"
            Layout.maximumWidth: 280
            text: control.text
            color: VelmoTheme.palette.ink
            font.pixelSize: 15
            wrapMode: Text.Wrap
        }
    }
    background: Rectangle {
        radius: 20
        color: VelmoTheme.palette.surface
        // Keeps the edge visible over the dimmed window in the dark theme.
        border.width: 1
        border.color: VelmoTheme.palette.border
    }
    T.Overlay.modal: Rectangle { color: VelmoTheme.withOpacity(VelmoTheme.palette.inverseSurface, 0.45) }
}
