import QtQuick
import QtQuick.Layouts
import Velmo

// A sentence under a heading of the account screens, in muted ink.
Text {
    Layout.fillWidth: true
    color: VelmoTheme.palette.inkMuted
    font.pixelSize: 15
    lineHeight: 1.2
    wrapMode: Text.Wrap
}
