import QtQuick
import QtQuick.Shapes
import Velmo

// A drawn page of two columns of text (24 × 24 at its default size): a rounded outline and four
// lines in each column, stroked in `color` (the palette's ink unless given).
Item {
    id: icon

    property color color: VelmoTheme.palette.ink
    property real size: 24
    readonly property real u: size / 24

    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            strokeColor: icon.color
            strokeWidth: 1.8 * icon.u
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            // The page: (4, 3) to (20, 21) with corners of radius 1.5.
            PathSvg {
                path: {
                    const u = icon.u
                    const r = 1.5 * u
                    return `M${5.5 * u} ${3 * u}H${18.5 * u}A${r} ${r} 0 0 1 ${20 * u} ${4.5 * u}`
                         + `V${19.5 * u}A${r} ${r} 0 0 1 ${18.5 * u} ${21 * u}H${5.5 * u}`
                         + `A${r} ${r} 0 0 1 ${4 * u} ${19.5 * u}V${4.5 * u}A${r} ${r} 0 0 1 ${5.5 * u} ${3 * u}Z`
                }
            }
        }
        ShapePath {
            strokeColor: icon.color
            strokeWidth: 1.4 * icon.u
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathSvg {
                path: {
                    const u = icon.u
                    let d = ""
                    for (const y of [7, 10, 13, 16])
                        d += `M${7 * u} ${y * u}L${11 * u} ${y * u}M${13 * u} ${y * u}L${17 * u} ${y * u}`
                    return d
                }
            }
        }
    }
}
