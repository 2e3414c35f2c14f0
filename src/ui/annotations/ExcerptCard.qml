import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A saved excerpt: the quoted passage in the reading face, its short citation (with the article's
// title when given), the user's comment, and a row of actions. `flash` tints it green for a moment
// after saving; `compact` is the side panel's smaller variant.
Rectangle {
    id: card

    property string text
    property string citation
    property string title
    property string comment
    property bool flash: false
    property bool compact: false
    property bool commentEditable: false
    // The colours to draw with: the interface's palette unless a host gives its own.
    property velmoPalette colors: VelmoTheme.palette
    // Action views, laid out in a wrapping row under the text.
    default property alias actions: actionRow.data
    signal commentClicked()

    implicitHeight: column.implicitHeight + (compact ? 20 : 28)
    radius: 12
    color: flash ? Qt.tint(card.colors.surface, VelmoTheme.withOpacity(card.colors.success, 0.12))
                 : card.colors.surface
    border.width: 1
    border.color: flash ? card.colors.success : card.colors.border
    Behavior on color { ColorAnimation { duration: 250 } }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: card.compact ? 10 : 14 }
        spacing: card.compact ? 6 : 8

        Text {
            objectName: "excerpt-text"
            width: parent.width
            text: "“" + card.text + "”"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: card.colors.ink
            font.family: "Literata"
            font.pixelSize: card.compact ? 13 : 15
            lineHeight: 1.25
        }
        Text {
            objectName: "excerpt-citation"
            width: parent.width
            text: card.title.length > 0 ? card.citation + " · " + card.title : card.citation
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: card.colors.inkMuted
            font.family: "Inter"
            font.pixelSize: card.compact ? 11 : 12
        }
        Text {
            objectName: "excerpt-comment"
            visible: card.comment.length > 0
            width: parent.width
            text: card.comment
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: card.colors.link
            font.family: "Inter"
            font.italic: true
            font.pixelSize: card.compact ? 11 : 12
            MouseArea {
                anchors.fill: parent
                enabled: card.commentEditable
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: card.commentClicked()
            }
        }
        Flow {
            id: actionRow
            visible: children.length > 0
            width: parent.width
            spacing: 6
            // Laid out again at once when the card gets its width, not a frame later: a card whose
            // height changes after a list placed it makes the list place it again, and near the
            // list's end it was made and dropped at every frame without end.
            onWidthChanged: forceLayout()
        }
    }
}
