import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A row of joined segments of which one is chosen, stretched to its width. `options` lists
// { value, label, family } (family: the typeface the label is written in, or none).
Item {
    id: choice

    property var options: []
    property string value
    property string keyPrefix
    signal chosen(string value)

    readonly property int count: options.length
    readonly property real segmentWidth: width / Math.max(1, count)

    implicitHeight: 40

    Row {
        anchors.fill: parent
        Repeater {
            model: choice.options
            delegate: AbstractButton {
                id: segment
                required property var modelData
                required property int index
                readonly property bool selected: choice.value === modelData.value
                readonly property bool first: index === 0
                readonly property bool last: index === choice.count - 1
                readonly property color fill: selected ? VelmoTheme.withOpacity(VelmoTheme.palette.primary, 0.16)
                                            : hovered || visualFocus ? VelmoTheme.palette.surfaceMuted : "transparent"

                objectName: choice.keyPrefix + modelData.value
                width: choice.segmentWidth
                height: choice.height
                hoverEnabled: true
                checkable: true
                checked: selected
                text: modelData.label
                Accessible.role: Accessible.RadioButton
                Accessible.name: text
                Accessible.checked: selected
                onClicked: choice.chosen(modelData.value)

                // The ends are round on their outer side only.
                background: Item {
                    FocusRing { control: segment; inset: 2; radius: 8 }
                    Rectangle {
                        anchors.fill: parent
                        radius: segment.first || segment.last ? height / 2 : 0
                        color: segment.fill
                    }
                    Rectangle {
                        visible: (segment.first || segment.last) && choice.count > 1
                        width: parent.width / 2
                        height: parent.height
                        x: segment.first ? parent.width / 2 : 0
                        color: segment.fill
                    }
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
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
    }

    // The frame and the lines between segments, over the fills.
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: VelmoTheme.palette.border
    }
    Repeater {
        model: Math.max(0, choice.count - 1)
        delegate: Rectangle {
            required property int index
            x: Math.round(choice.segmentWidth * (index + 1))
            width: 1
            height: choice.height
            color: VelmoTheme.palette.border
        }
    }
}
