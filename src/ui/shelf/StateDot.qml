import QtQuick
import QtQuick.Controls.Basic
import Velmo

// One reading state of the filter row: a coloured dot that grows into a pill with its label when
// expanded. The pill's colour fades in over the first 200 ms of the 450 ms animation, then the label
// fades in while the width follows the content. The dot sits in the middle of a slot as wide as
// the row's widest pill, and grows from there, so choosing a state moves no dot.
AbstractButton {
    id: control

    // A state key, or "" for All.
    property string readingState
    property bool expanded: false
    // 0 collapsed .. 1 expanded.
    property real progress: expanded ? 1 : 0
    Behavior on progress { NumberAnimation { duration: VelmoTheme.animationDuration > 0 ? 450 : 0 } }

    readonly property real split: 4 / 9
    readonly property color dotColor: readingState === "" ? VelmoTheme.palette.primary : VelmoTheme.stateColor(readingState)
    readonly property color textColor: readingState === "" ? VelmoTheme.palette.onPrimary : VelmoTheme.onStateColor(readingState)
    readonly property bool showsLabel: progress >= split

    // The width every dot of a row reserves (the widest label's pill), so that a dot that opens
    // into its pill moves none of the others; 0 keeps the dot's own width.
    property real slotWidth: 0
    // The width of the body when it shows the label.
    readonly property real expandedWidth: labelText.implicitWidth + 22

    padding: 8
    implicitWidth: Math.max(slotWidth, body.implicitWidth) + leftPadding + rightPadding
    implicitHeight: body.implicitHeight + topPadding + bottomPadding
    hoverEnabled: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: labelText.text
    Accessible.checked: expanded
    ToolTip.visible: hovered && !expanded && TipGuard.clear
    ToolTip.delay: 600
    ToolTip.text: labelText.text

    // The slot: the body grows from its centre, so the dot keeps its place.
    contentItem: Item {
        FocusRing { control: control; anchors.fill: body; radius: 13 }
        Rectangle {
            id: body
            objectName: "state-dot-body"
            x: (parent.width - width) / 2
            anchors.verticalCenter: parent.verticalCenter
            width: implicitWidth
            height: implicitHeight
            implicitWidth: control.showsLabel ? control.expandedWidth : 32
            implicitHeight: 32
            radius: 10
            color: {
                const t = Math.min(1, control.progress / control.split)
                const eased = 1 - (1 - t) * (1 - t) // ease out
                return Qt.rgba(VelmoTheme.palette.neutral.r + (control.dotColor.r - VelmoTheme.palette.neutral.r) * eased,
                               VelmoTheme.palette.neutral.g + (control.dotColor.g - VelmoTheme.palette.neutral.g) * eased,
                               VelmoTheme.palette.neutral.b + (control.dotColor.b - VelmoTheme.palette.neutral.b) * eased, 1)
            }
            Behavior on implicitWidth { NumberAnimation { duration: VelmoTheme.animationDuration > 0 ? 250 : 0; easing.type: Easing.InOutQuad } }
            clip: true

            Rectangle {
                visible: !control.showsLabel
                anchors.centerIn: parent
                width: 18
                height: 18
                radius: 9
                color: control.dotColor
            }
            Text {
                id: labelText
                visible: control.showsLabel
                anchors { left: parent.left; leftMargin: 11; verticalCenter: parent.verticalCenter }
                text: ReadingStateL10n.label(control.readingState)
                color: control.textColor
                font.family: VelmoTheme.fontFamily
                font.pixelSize: 15
                font.weight: Font.Bold
                wrapMode: Text.NoWrap
                opacity: {
                    const t = Math.max(0, (control.progress - control.split) / (1 - control.split))
                    return t < 0.5 ? 2 * t * t : 1 - Math.pow(-2 * t + 2, 2) / 2 // ease in and out
                }
            }
        }
    }
    background: Item { }
}
