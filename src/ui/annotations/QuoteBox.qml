import QtQuick
import Velmo

// The passage about to be saved: a muted box with a primary bar on its left, the quote in the
// reading face (at most 6 lines), the translation beside it in smaller italics when there is one,
// and the citation.
Rectangle {
    id: box

    property string quote
    property string translation
    property string citation

    implicitHeight: column.implicitHeight + 28
    radius: 10
    color: VelmoTheme.palette.surfaceMuted
    clip: true

    Rectangle {
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: 4
        color: VelmoTheme.palette.primary
    }
    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 18; rightMargin: 14; topMargin: 14 }
        spacing: 8

        Text {
            objectName: "quote-text"
            width: parent.width
            text: "“" + box.quote + "”"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 6
            elide: Text.ElideRight
            color: VelmoTheme.palette.ink
            font.family: "Literata"
            font.pixelSize: 15
            lineHeight: 1.25
        }
        Text {
            objectName: "quote-translation"
            visible: box.translation.length > 0
            width: parent.width
            text: box.translation
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 6
            elide: Text.ElideRight
            color: VelmoTheme.palette.inkMuted
            font.family: "Literata"
            font.italic: true
            font.pixelSize: 13
            lineHeight: 1.2
        }
        Text {
            objectName: "quote-citation"
            width: parent.width
            text: box.citation
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: VelmoTheme.palette.inkMuted
            font.family: "Inter"
            font.pixelSize: 12
        }
    }
}
