import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A row of joined segments of which one is chosen, stretched to its width. `options` lists
// { value, label, family } (family: the typeface the label is written in, or none).
Row {
    id: choice

    property var options: []
    property string value
    property string keyPrefix
    signal chosen(string value)

    height: 40

    Repeater {
        model: choice.options
        delegate: AbstractButton {
            id: segment
            required property var modelData
            required property int index
            readonly property bool selected: choice.value === modelData.value

            objectName: choice.keyPrefix + modelData.value
            width: choice.width / Math.max(1, choice.options.length)
            height: choice.height
            hoverEnabled: true
            checkable: true
            checked: selected
            text: modelData.label
            Accessible.role: Accessible.RadioButton
            Accessible.name: text
            Accessible.checked: selected
            onClicked: choice.chosen(modelData.value)

            background: Rectangle {
                color: segment.selected ? VelmoTheme.withOpacity(VelmoTheme.palette.primary, 0.16)
                     : segment.hovered || segment.visualFocus ? VelmoTheme.palette.surfaceMuted : "transparent"
                border.width: 1
                border.color: VelmoTheme.palette.border
                // Only the outer corners are round: each end overlaps a square half.
                radius: segment.index === 0 || segment.index === choice.options.length - 1 ? 20 : 0
                Rectangle {
                    visible: choice.options.length > 1
                    width: parent.width / 2
                    height: parent.height
                    x: segment.index === 0 ? parent.width / 2 : 0
                    color: parent.color
                    border.width: 1
                    border.color: VelmoTheme.palette.border
                    opacity: segment.index === 0 || segment.index === choice.options.length - 1 ? 1 : 0
                }
            }
            contentItem: Row {
                spacing: 6
                leftPadding: (segment.width - implicitWidth) / 2
                VelmoIcon {
                    visible: segment.selected
                    name: "check"
                    size: 18
                    color: VelmoTheme.palette.ink
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: segment.text
                    color: VelmoTheme.palette.ink
                    font.pixelSize: 15
                    font.family: segment.modelData.family || VelmoTheme.fontFamily
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
