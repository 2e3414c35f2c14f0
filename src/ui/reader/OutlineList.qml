import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The article's outline: its headings indented by level, the section being read marked. A click,
// or Enter on the entry in focus, reports the heading's block. Up and Down move between entries.
// Without headings it says so.
Item {
    id: outline

    property OutlineModel model: null
    property velmoPalette colors: VelmoTheme.palette
    readonly property alias view: entries
    signal chosen(int block)

    objectName: "outline"
    implicitHeight: entries.count > 0 ? entries.contentHeight : empty.implicitHeight

    // Takes the keyboard with the current section as the entry in focus.
    function takeFocus() {
        if (entries.count === 0)
            return
        entries.currentIndex = Math.max(0, model.currentRow)
        entries.positionViewAtIndex(entries.currentIndex, ListView.Contain)
        entries.forceActiveFocus()
    }

    Text {
        id: empty
        objectName: "outline-empty"
        visible: entries.count === 0
        width: parent.width
        topPadding: 8
        leftPadding: 8
        rightPadding: 8
        text: qsTr("This article has no headings.")
        wrapMode: Text.Wrap
        color: outline.colors.inkMuted
        font.pixelSize: 14
    }

    ListView {
        id: entries
        objectName: "outline-list"
        anchors.fill: parent
        visible: count > 0
        clip: true
        model: outline.model
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: true
        highlightMoveDuration: 0
        activeFocusOnTab: true
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Outline")
        // The section being read stays in view as the reading moves on.
        Connections {
            target: outline.model
            function onCurrentRowChanged() {
                if (outline.model.currentRow >= 0 && !entries.activeFocus)
                    entries.positionViewAtIndex(outline.model.currentRow, ListView.Contain)
            }
        }
        Keys.onPressed: event => {
            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && currentIndex >= 0) {
                outline.chosen(outline.model.blockAt(currentIndex))
                event.accepted = true
            }
        }
        ScrollBar.vertical: VelmoScrollBar { }

        delegate: Item {
            id: entry
            required property int index
            required property int block
            required property string text
            required property int depth
            required property bool current

            objectName: "outline-entry-" + block
            width: ListView.view.width
            implicitHeight: label.implicitHeight + 14
            Accessible.role: Accessible.ListItem
            Accessible.name: text
            Accessible.description: current ? qsTr("Section being read") : ""
            Accessible.selected: current

            Rectangle {
                anchors { fill: parent; leftMargin: 2; rightMargin: 2 }
                radius: 8
                color: entry.current ? VelmoTheme.withOpacity(outline.colors.primary, 0.12)
                     : tap.containsMouse ? outline.colors.surfaceMuted : "transparent"
                // The entry in focus when the list has the keyboard.
                border.width: entry.ListView.isCurrentItem && entries.activeFocus ? 2 : 0
                border.color: outline.colors.focusRing
            }
            Rectangle {
                visible: entry.current
                x: 2
                anchors.verticalCenter: parent.verticalCenter
                width: 3
                height: parent.height - 12
                radius: 1.5
                color: outline.colors.primary
            }
            Text {
                id: label
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
                anchors.leftMargin: 12 + entry.depth * 16
                anchors.rightMargin: 8
                text: entry.text
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                color: entry.current ? outline.colors.primary : entry.depth === 0 ? outline.colors.ink : outline.colors.inkMuted
                font.pixelSize: entry.depth === 0 ? 14 : 13
                font.weight: entry.current || entry.depth === 0 ? Font.DemiBold : Font.Normal
            }
            MouseArea {
                id: tap
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    entries.currentIndex = entry.index
                    outline.chosen(entry.block)
                }
            }
        }
    }
}
