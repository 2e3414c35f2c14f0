import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The topic or source picker: a bottom sheet at most 70 % of the window tall with headed groups of
// compact rows (a topic's colour dot, the name, the count). Choosing a row emits chosen(kind, value)
// and closes the sheet; dismissing it changes nothing.
BottomSheet {
    id: sheet

    property PickerOptionsModel options
    // Shown in upper case above the rows (the topic picker's "Topic"); empty for none.
    property string heading
    // Shown in place of the rows when there are none (no article has a topic yet).
    property string emptyText
    signal chosen(string kind, string value)

    leftPadding: 0
    rightPadding: 0
    topPadding: 24
    bottomPadding: 12

    contentItem: Column {
        SheetHeader {
            visible: sheet.heading !== ""
            width: parent.width
            heading: sheet.heading
        }
        Text {
            objectName: "picker-empty"
            visible: sheet.emptyText !== "" && sheet.options !== null && sheet.options.count === 0
            width: parent.width
            leftPadding: 16
            rightPadding: 16
            topPadding: 8
            bottomPadding: 16
            text: sheet.emptyText
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        ListView {
            id: rows
            objectName: "picker-rows"
            width: parent.width
            height: Math.min(contentHeight, (sheet.parent ? sheet.parent.height * 0.7 : 480) - 40)
            clip: true
            model: sheet.options
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: VelmoScrollBar { }
            activeFocusOnTab: true
            Keys.onPressed: event => event.accepted = ScrollKeys.scroll(rows, event.key, event.modifiers)
            delegate: Loader {
                id: entry
                required property string kind
                required property string label
                required property int count
                required property string value
                width: ListView.view.width
                sourceComponent: entry.kind === "heading" ? headingRow : choiceRow

                Component {
                    id: headingRow
                    SheetHeader { heading: entry.label }
                }
                Component {
                    id: choiceRow
                    ItemDelegate {
                        id: choice
                        objectName: (entry.kind === "topic" ? "topic-" : "source-") + (entry.kind === "noJournal" ? "none" : entry.value)
                        height: 44
                        hoverEnabled: true
                        Accessible.name: entry.label
                        onClicked: {
                            sheet.chosen(entry.kind, entry.value)
                            sheet.close()
                        }
                        background: Rectangle {
                            FocusRing { control: choice; inset: 2; radius: 6 }
                            color: choice.hovered || choice.visualFocus ? VelmoTheme.palette.surfaceMuted : "transparent"
                        }
                        contentItem: Item {
                            Rectangle {
                                id: dot
                                objectName: "topic-dot-" + entry.value
                                visible: entry.kind === "topic"
                                anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
                                width: visible ? 10 : 0
                                height: 10
                                radius: 5
                                color: VelmoTheme.topicColor(entry.value)
                            }
                            Text {
                                anchors { left: dot.right; leftMargin: dot.visible ? 12 : 8; right: countText.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
                                text: entry.label
                                color: VelmoTheme.palette.ink
                                font.pixelSize: 14
                                elide: Text.ElideRight
                            }
                            Text {
                                id: countText
                                anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                                text: entry.count
                                color: VelmoTheme.palette.inkMuted
                                font.pixelSize: 13
                            }
                        }
                    }
                }
            }
        }
    }
}
