import QtQuick
import Velmo

// The title over a group of the profile: muted, small, semibold.
Text {
    color: VelmoTheme.palette.inkMuted
    font.pixelSize: 13
    font.weight: Font.DemiBold
    leftPadding: 4
}
