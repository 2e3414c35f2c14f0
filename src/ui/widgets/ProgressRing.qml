import QtQuick
import QtQuick.Shapes
import Velmo

// A small spinning ring: three quarters of a circle turning once every 0.9 seconds.
Item {
    id: ring

    property color color: VelmoTheme.palette.primary
    property real strokeWidth: 2

    implicitWidth: 18
    implicitHeight: 18

    Shape {
        id: shape
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            strokeColor: ring.color
            strokeWidth: ring.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: Math.max(0, ring.width / 2 - ring.strokeWidth / 2)
                radiusY: Math.max(0, ring.height / 2 - ring.strokeWidth / 2)
                startAngle: -90
                sweepAngle: 270
            }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: ring.visible
        }
    }
}
