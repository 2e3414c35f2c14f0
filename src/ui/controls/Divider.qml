import QtQuick
import Velmo

// A 1-pixel rule in the border colour.
Rectangle {
    implicitHeight: 1
    implicitWidth: 1
    color: VelmoTheme.palette.border
}
