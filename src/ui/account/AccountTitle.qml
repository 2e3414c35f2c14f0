import QtQuick
import QtQuick.Layouts
import Velmo

// A heading of the account screens: ink, weight 600.
Text {
    property int size: 22

    Layout.fillWidth: true
    color: VelmoTheme.palette.ink
    font.pixelSize: size
    font.weight: Font.DemiBold
    wrapMode: Text.Wrap
}
