import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// One article of the list: a small cover, the title, the source, the state tag with the progress,
// the topic chips, and the more-options menu.
Item {
    id: row

    required property int index
    required property string articleId
    required property string title
    required property string stateKey
    required property double percent
    required property string percentLabel
    required property string rowProgress
    required property string error // why its conversion failed, when it did
    required property string sourceLabel
    required property string byline
    required property var topics
    required property url coverUrl
    required property bool selected

    property LibraryScreenModel screen
    property bool current: false
    property bool divider: true

    objectName: "row-" + articleId
    implicitHeight: Math.max(94, content.implicitHeight + 24)
    Accessible.role: Accessible.ListItem
    Accessible.name: title
    Accessible.selected: selected

    Rectangle {
        anchors.fill: parent
        color: row.selected ? VelmoTheme.withOpacity(VelmoTheme.palette.primary, 0.08)
                            : hover.hovered || row.current ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.04) : "transparent"
    }
    HoverHandler { id: hover }
    MouseArea {
        objectName: "cover-" + row.articleId
        anchors.fill: parent
        onClicked: mouse => row.screen.activate(row.articleId, mouse.modifiers)
        onPressAndHold: row.screen.longPress(row.articleId)
    }

    Item {
        id: coverBox
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
        width: 52
        height: 70
        CoverImage {
            anchors.fill: parent
            compact: true
            source: row.coverUrl
            title: row.title
        }
        Rectangle {
            anchors { fill: parent; margins: -4 }
            radius: 8
            color: "transparent"
            border.width: 4
            border.color: VelmoTheme.palette.background
        }
        SelectionCheck {
            objectName: "select-" + row.articleId
            anchors { right: parent.right; top: parent.top; margins: 4 }
            visible: row.screen && row.screen.selecting
            selected: row.selected
        }
    }

    ColumnLayout {
        id: content
        anchors { left: coverBox.right; leftMargin: 14; right: more.left; rightMargin: 4; verticalCenter: parent.verticalCenter }
        spacing: 4

        Text {
            Layout.fillWidth: true
            text: row.title
            color: VelmoTheme.palette.ink
            font.pixelSize: 15
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            objectName: "row-byline-" + row.articleId
            visible: row.byline !== ""
            Layout.fillWidth: true
            text: row.byline
            color: VelmoTheme.palette.ink
            font.pixelSize: 13
            elide: Text.ElideRight
        }
        Text {
            Layout.fillWidth: true
            text: row.sourceLabel
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 12
            elide: Text.ElideRight
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            StateTag {
                objectName: "tag-" + row.articleId
                readingState: row.stateKey
                onChosen: state => row.screen.actions.setReadingState(row.articleId, state)
            }
            // The progress: a status sentence, or a bar in the state's colour with the percent.
            // A failure reads in the error colour, whole (over two lines when narrow).
            Text {
                objectName: "row-progress-" + row.articleId
                visible: row.rowProgress !== ""
                Layout.fillWidth: true
                text: row.rowProgress
                color: row.error !== "" ? VelmoTheme.palette.error : VelmoTheme.palette.inkMuted
                font.pixelSize: 12
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Rectangle {
                visible: row.rowProgress === ""
                Layout.preferredWidth: 80
                height: 4
                radius: 2
                color: VelmoTheme.palette.border
                Rectangle {
                    width: parent.width * Math.max(0, Math.min(1, row.percent))
                    height: parent.height
                    radius: 2
                    color: VelmoTheme.stateColor(row.stateKey)
                }
            }
            Text {
                visible: row.rowProgress === ""
                text: row.percentLabel
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            Item { Layout.fillWidth: row.rowProgress === "" }
        }
        Flow {
            visible: row.topics.length > 0
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: row.topics
                Rectangle {
                    required property string modelData
                    width: topicText.implicitWidth + 14
                    height: 20
                    radius: 10
                    color: VelmoTheme.withOpacity(VelmoTheme.topicColor(modelData), 0.15)
                    Text {
                        id: topicText
                        anchors.centerIn: parent
                        text: parent.modelData
                        color: VelmoTheme.topicColor(parent.modelData)
                        font.pixelSize: 11
                    }
                }
            }
        }
    }

    MoreMenu {
        id: more
        objectName: "more-" + row.articleId
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        articleId: row.articleId
        readingState: row.stateKey
        actions: row.screen ? row.screen.actions : null
    }

    Rectangle {
        visible: row.divider
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 16; rightMargin: 16 }
        height: 1
        color: VelmoTheme.palette.border
    }
}
