import QtQuick
import QtQuick.Layouts
import Velmo

// The dark bar of actions over a text selection: Highlight, Reference and Copy, each an icon over
// its label. It sits above the selection (its bottom 8 over the selection's start) unless that
// comes within 60 of the top, then below it (its top 20 under the selection's end), centred on
// that point and kept 8 inside the area it is laid out in. The buttons take Tab and Space/Enter;
// Shift held while choosing is reported with the choice.
Rectangle {
    id: bar

    // The selection's start and end in this item's parent's coordinates.
    property point primary
    property point secondary
    property bool hasSecondary: false
    // The system's top padding, added to the top inset.
    property real topPadding: 0
    signal highlight(bool shift)
    signal reference(bool shift)
    signal copy(bool shift)
    signal dismissed()

    readonly property real inset: 8
    readonly property real minimumClearance: 60
    readonly property point above: Qt.point(primary.x, primary.y - 8)
    readonly property point below: hasSecondary ? Qt.point(secondary.x, secondary.y + 20) : Qt.point(primary.x, primary.y + 20)
    readonly property bool placedAbove: above.y >= inset + topPadding + minimumClearance
    readonly property real availableWidth: parent ? parent.width - 2 * inset : implicitWidth

    function focusFirst() { highlightButton.forceActiveFocus(Qt.TabFocusReason) }

    objectName: "selection-bar"
    implicitWidth: buttons.implicitWidth + 12
    implicitHeight: 64
    width: implicitWidth
    height: implicitHeight
    scale: Math.min(1, availableWidth / implicitWidth)
    transformOrigin: placedAbove ? Item.Bottom : Item.Top
    radius: 14
    color: VelmoTheme.palette.inverseSurface
    // A faint edge keeps the bar apart from a dark page.
    border.width: 1
    border.color: VelmoTheme.withOpacity(VelmoTheme.palette.onInverseSurface, 0.12)
    x: {
        const point = placedAbove ? above : below
        const left = point.x - width / 2
        const low = inset - (width - width * scale) / 2
        const high = (parent ? parent.width : width) - inset - width + (width - width * scale) / 2
        return Math.max(low, Math.min(left, high))
    }
    y: placedAbove ? above.y - height : below.y
    Accessible.role: Accessible.ToolBar

    // A soft shadow under the raised bar.
    Rectangle {
        z: -1
        anchors { fill: parent; topMargin: 3; bottomMargin: -3 }
        radius: parent.radius
        color: VelmoTheme.withOpacity("black", 0.18)
    }

    Keys.onEscapePressed: bar.dismissed()

    RowLayout {
        id: buttons
        anchors.centerIn: parent
        spacing: 0

        SelectionBarButton {
            id: highlightButton
            objectName: "selection-highlight"
            iconName: "marker"
            label: qsTr("Highlight")
            onTriggered: shift => bar.highlight(shift)
        }
        SelectionBarButton {
            objectName: "selection-reference"
            iconName: "quote"
            label: qsTr("Reference")
            onTriggered: shift => bar.reference(shift)
        }
        SelectionBarButton {
            objectName: "selection-copy"
            iconName: "copy"
            label: qsTr("Copy")
            onTriggered: shift => bar.copy(shift)
        }
    }
}
