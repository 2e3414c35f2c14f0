import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velmo

// A modal dialog on the surface colour with radius 20, a dimmed backdrop, and a bold title.
Dialog {
    id: control

    modal: true
    anchors.centerIn: T.Overlay.overlay
    width: Math.min(parent ? parent.width - 48 : 420, 440)
    padding: 24
    topPadding: 20
    font.pixelSize: 15

    background: Rectangle {
        objectName: "dialog-background"
        radius: 20
        color: VelmoTheme.palette.surface
    }
    header: Text {
        visible: control.title.length > 0
        text: control.title
        color: VelmoTheme.palette.ink
        font.pixelSize: 20
        font.weight: Font.Bold
        wrapMode: Text.Wrap
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
    }
    T.Overlay.modal: Rectangle { color: VelmoTheme.withOpacity(VelmoTheme.palette.inverseSurface, 0.45) }
}
