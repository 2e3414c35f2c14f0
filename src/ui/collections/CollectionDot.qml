import QtQuick
import Velmo

// A collection's colour as a dot 12 across.
Rectangle {
    // A colour name ("teal", ...).
    property string collectionColor: "teal"

    implicitWidth: 12
    implicitHeight: 12
    radius: width / 2
    color: VelmoTheme.collectionColor(collectionColor)
}
