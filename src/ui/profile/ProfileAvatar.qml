import QtQuick
import QtQuick.Shapes
import Velmo

// The account's picture in a circle of radius 26: a muted circle with a small ring while the screen
// loads and the picture is not there yet, then the fetched picture or the packaged one. The corners
// are covered with `backdrop` (the colour of the card it sits on) so that the picture shows round.
Item {
    id: avatar

    property url source
    property bool loaded: false
    property bool loading: false
    property color backdrop: VelmoTheme.palette.surface

    objectName: "profile-avatar"
    implicitWidth: 52
    implicitHeight: 52

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: VelmoTheme.palette.surfaceMuted
    }
    ProgressRing {
        objectName: "profile-avatar-progress"
        anchors.centerIn: parent
        visible: !avatar.loaded && avatar.loading
    }
    Image {
        objectName: "profile-avatar-image"
        anchors.fill: parent
        visible: avatar.loaded || !avatar.loading
        source: avatar.loaded || !avatar.loading ? avatar.source : ""
        sourceSize: Qt.size(104, 104)
        fillMode: Image.PreserveAspectCrop
        smooth: true
        mipmap: true
        asynchronous: false
    }
    // The square minus the circle, in the card's colour.
    Shape {
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            fillColor: avatar.backdrop
            strokeColor: "transparent"
            fillRule: ShapePath.OddEvenFill
            startX: 0; startY: 0
            PathLine { x: avatar.width; y: 0 }
            PathLine { x: avatar.width; y: avatar.height }
            PathLine { x: 0; y: avatar.height }
            PathLine { x: 0; y: 0 }
            PathMove { x: avatar.width; y: avatar.height / 2 }
            PathArc { x: 0; y: avatar.height / 2; radiusX: avatar.width / 2; radiusY: avatar.height / 2 }
            PathArc { x: avatar.width; y: avatar.height / 2; radiusX: avatar.width / 2; radiusY: avatar.height / 2 }
        }
    }
}
