import QtQuick
import Velmo

// A citation style's label ("ABNT", "APA", "IEEE") on a violet pill.
Rectangle {
    id: tag

    property string label

    implicitWidth: labelText.implicitWidth + 16
    implicitHeight: 22
    radius: height / 2
    color: VelmoTheme.palette.violetSoft
    Accessible.role: Accessible.StaticText
    Accessible.name: label

    Text {
        id: labelText
        anchors.centerIn: parent
        text: tag.label
        color: VelmoTheme.palette.violet
        font.family: "Inter"
        font.pixelSize: 11
        font.weight: Font.DemiBold
    }
}
