import QtQuick
import Velmo

// A card of profile rows. Rows after the first set `divider` to draw a thin line inset 16 on both
// sides above themselves.
Rectangle {
    id: group

    default property alias rows: column.data

    radius: 12
    color: VelmoTheme.palette.surface
    implicitHeight: column.implicitHeight
    clip: true

    Column {
        id: column
        width: parent.width
    }
}
