import QtQuick
import QtQuick.Shapes

// The account screens' own monochrome icons, drawn from 24 × 24 paths at any size and colour.
Item {
    id: icon

    property string name
    property color color
    property real size: 24

    implicitWidth: size
    implicitHeight: size

    readonly property var paths: ({
        "chevron-left": "M15.41 7.41L14 6l-6 6 6 6 1.41-1.41L10.83 12z",
        "mail-outline": "M20 4H4c-1.1 0-1.99.9-1.99 2L2 18c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V6c0-1.1-.9-2-2-2zm0 14H4V8l8 5 8-5v10zm-8-7L4 6h16l-8 5z"
    })

    Shape {
        width: 24
        height: 24
        scale: icon.size / 24
        transformOrigin: Item.TopLeft
        antialiasing: true
        ShapePath {
            fillColor: icon.color
            strokeColor: "transparent"
            PathSvg { path: icon.paths[icon.name] || "" }
        }
    }
}
