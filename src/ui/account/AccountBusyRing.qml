import QtQuick
import QtQuick.Shapes

// An 18 × 18 spinning progress ring with a stroke of 2.
Item {
    id: ring

    property color color

    implicitWidth: 18
    implicitHeight: 18

    Shape {
        anchors.fill: parent
        antialiasing: true
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: ring.visible
        }
        ShapePath {
            strokeColor: ring.color
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: ring.width / 2 - 1
                radiusY: ring.height / 2 - 1
                startAngle: -90
                sweepAngle: 270
            }
        }
    }
}
