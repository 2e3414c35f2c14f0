import QtQuick
import Velmo

// The word mark: "Velmo" in ink, bold, followed on the same baseline by a full stop 1.25 times
// larger painted with a gradient from the brand teal to violet.
Item {
    id: brand

    property real size: 22

    objectName: "brand-title"
    implicitWidth: word.implicitWidth + dotText.implicitWidth
    implicitHeight: Math.max(word.implicitHeight, dotText.y + dotText.implicitHeight)
    Accessible.role: Accessible.StaticText
    Accessible.name: "Velmo."

    Text {
        id: word
        text: "Velmo"
        color: VelmoTheme.palette.ink
        font.family: VelmoTheme.fontFamily
        font.pixelSize: brand.size
        font.weight: Font.Bold
        font.letterSpacing: -0.2
    }

    // Lays the full stop out on the word's baseline; the canvas paints it.
    Text {
        id: dotText
        anchors { left: word.right; baseline: word.baseline }
        text: "."
        font.family: VelmoTheme.fontFamily
        font.pixelSize: brand.size * 1.25
        font.weight: Font.Bold
        visible: false
    }

    Canvas {
        id: dot
        x: dotText.x
        y: dotText.y
        width: Math.ceil(dotText.implicitWidth)
        height: Math.ceil(dotText.implicitHeight)

        readonly property color from: VelmoTheme.palette.primary
        readonly property color to: VelmoTheme.palette.violet
        onFromChanged: requestPaint()
        onToChanged: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.font = "bold " + dotText.font.pixelSize + "px '" + dotText.font.family + "'"
            ctx.textBaseline = "alphabetic"
            const baseline = dotText.baselineOffset
            // Across the glyph's own box, so both ends of the gradient show on so small a mark.
            const top = baseline - dotText.font.pixelSize * 0.2
            const gradient = ctx.createLinearGradient(0, top, width * 0.6, baseline)
            gradient.addColorStop(0, from)
            gradient.addColorStop(1, to)
            ctx.fillStyle = gradient
            ctx.fillText(".", 0, baseline)
        }
    }
}
