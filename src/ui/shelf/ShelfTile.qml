import QtQuick
import QtQuick.Controls.Basic
import Velmo

// One article of the cover grid: the cover card (cover, veil, selection mark, state tag, topic
// strip) over a status row (status word or percent, and the more-options menu).
Item {
    id: tile

    required property int index
    required property string articleId
    required property string title
    // The title with the first author and the year, for the tooltip and screen readers.
    required property string tileName
    required property string stateKey
    required property string shortStatus
    required property string percentLabel
    required property string veil
    required property string error
    required property var topics
    required property url coverUrl
    required property bool selected

    // The screen's model (activate, longPress, selecting, actions).
    property LibraryScreenModel screen
    property int decodeWidth: 360
    property bool current: false

    objectName: "tile-" + articleId
    Accessible.role: Accessible.ListItem
    Accessible.name: tileName
    Accessible.selected: selected

    Item {
        id: card
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: statusRow.top }
        // The cover may show no title at all: hovering it names the article.
        HoverHandler { id: cardHover }
        ToolTip.visible: cardHover.hovered
        ToolTip.delay: 600
        ToolTip.text: tile.tileName

        CoverImage {
            anchors.fill: parent
            source: tile.coverUrl
            title: tile.title
            decodeWidth: tile.decodeWidth
        }
        CoverVeil {
            objectName: "cover-veil-" + tile.articleId
            anchors.fill: parent
            visible: tile.veil !== ""
            veil: tile.veil
        }
        TopicStrip {
            objectName: "topic-strip-" + tile.articleId
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            visible: tile.topics.length > 0
            topics: tile.topics
        }
        // Rounds the card's corners by covering them in the page's colour, and draws its edge.
        Rectangle {
            anchors { fill: parent; margins: -6 }
            radius: 12
            color: "transparent"
            border.width: 6
            border.color: VelmoTheme.palette.background
        }
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: "transparent"
            border.width: tile.current || tile.selected ? 2 : 1
            border.color: tile.current || tile.selected ? VelmoTheme.palette.primary : VelmoTheme.palette.border
        }

        MouseArea {
            objectName: "cover-" + tile.articleId
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            cursorShape: tile.screen && (tile.screen.selecting || tile.veil === "" || tile.veil === "error")
                         ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: mouse => tile.screen.activate(tile.articleId, mouse.modifiers)
            onPressAndHold: tile.screen.longPress(tile.articleId)
        }

        StateTag {
            objectName: "tag-" + tile.articleId
            anchors { left: parent.left; top: parent.top; margins: 6 }
            readingState: tile.stateKey
            onChosen: state => tile.screen.actions.setReadingState(tile.articleId, state)
        }
        SelectionCheck {
            objectName: "select-" + tile.articleId
            anchors { right: parent.right; top: parent.top; margins: 6 }
            visible: tile.screen && tile.screen.selecting
            selected: tile.selected
        }
    }

    Item {
        id: statusRow
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 40

        Rectangle {
            id: pill
            objectName: "status-" + tile.articleId
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            width: Math.min(pillText.implicitWidth + 16, parent.width - more.width - 4)
            height: 22
            radius: 11
            color: VelmoTheme.palette.surfaceMuted
            Text {
                id: pillText
                anchors.centerIn: parent
                width: Math.min(implicitWidth, pill.width - 12)
                text: tile.shortStatus !== "" ? tile.shortStatus : tile.percentLabel
                color: VelmoTheme.palette.ink
                font.pixelSize: 12
                font.weight: tile.shortStatus !== "" ? Font.Normal : Font.DemiBold
                elide: Text.ElideRight
            }
            HoverHandler { id: pillHover }
            ToolTip.visible: pillHover.hovered && tile.error !== "" && TipGuard.clear
            ToolTip.text: tile.error
        }
        MoreMenu {
            id: more
            objectName: "more-" + tile.articleId
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            articleId: tile.articleId
            readingState: tile.stateKey
            actions: tile.screen ? tile.screen.actions : null
        }
    }
}
