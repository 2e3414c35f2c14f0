import QtQuick
import Velmo

// The small upper-case heading of the shelf's bottom sheets.
Text {
    property string heading

    text: heading.toUpperCase()
    leftPadding: 16
    rightPadding: 16
    topPadding: 16
    bottomPadding: 4
    color: VelmoTheme.palette.inkMuted
    font.pixelSize: 12
    font.weight: Font.DemiBold
    font.letterSpacing: 0.6
    elide: Text.ElideRight
    Accessible.role: Accessible.Heading
}
