import QtQuick
import Velmo

// A citation style's label ("ABNT", "APA", "IEEE") on a violet pill.
Rectangle {
    id: tag

    property string label
    // The colours to draw with: the interface's palette unless a host gives its own.
    property velmoPalette colors: VelmoTheme.palette

    implicitWidth: labelText.implicitWidth + 16
    implicitHeight: 22
    radius: height / 2
    color: tag.colors.violetSoft
    Accessible.role: Accessible.StaticText
    Accessible.name: label

    Text {
        id: labelText
        anchors.centerIn: parent
        text: tag.label
        color: tag.colors.violet
        font.family: "Inter"
        font.pixelSize: 11
        font.weight: Font.DemiBold
    }
}
