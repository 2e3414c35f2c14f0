import QtQuick
import Velmo

// A flat card: the surface colour, radius 12, a border outline and no shadow.
Rectangle {
    radius: 12
    color: VelmoTheme.palette.surface
    border.width: 1
    border.color: VelmoTheme.palette.border
}
