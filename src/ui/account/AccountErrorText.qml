import QtQuick
import QtQuick.Layouts
import Velmo

// The error sentence of an account screen, in the error colour; takes no room while empty.
Text {
    Layout.fillWidth: true
    visible: text.length > 0
    color: VelmoTheme.palette.error
    font.pixelSize: 14
    wrapMode: Text.Wrap
}
