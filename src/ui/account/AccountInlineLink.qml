import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A word or two in a sentence that acts as a link: link colour, weight 600.
AbstractButton {
    id: control

    property int pixelSize: 14

    hoverEnabled: true
    padding: 0
    font.pixelSize: pixelSize
    font.weight: Font.DemiBold
    font.underline: hovered
    Accessible.role: Accessible.Link
    Accessible.name: text
    opacity: enabled ? 1 : 0.5

    contentItem: Text {
        text: control.text
        font: control.font
        color: VelmoTheme.palette.link
    }
    FocusRing { radius: 6 }
    background: null

    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
