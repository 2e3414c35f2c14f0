import QtQuick
import Velmo

// One block of the article in the reader's list. Text blocks are read-only plain-text editors
// whose line height, code layout and marks BlockFormatter paints from C++, so character positions
// in the view are the offsets positions and anchors store; each shows its slice of the reader's
// selection. The list model gives each text block its style (sizes, face, opacity).
// Media blocks show their image (equations tinted by the page theme and scaled with the font,
// figures and tables at the column's width) or the missing-asset text.
Item {
    id: view

    required property int index
    required property string kind
    required property string text
    required property int level
    required property string imageSource
    required property size imageSize
    required property var marks
    required property bool hasMarks
    // The find bar's matches in this block, painted over the marks.
    required property var found
    required property blockStyle textStyle
    required property string lead
    required property string language
    required property ReaderModel reader

    // The block this view shows, read by the reader when it measures what is on screen.
    readonly property int blockIndex: index
    readonly property real fontSize: reader.fontSize
    readonly property bool isMedia: kind === "equation" || kind === "figure" || kind === "table"
    readonly property bool tappableMedia: (kind === "figure" || kind === "table") && imageSource.length > 0
    readonly property point slice: {
        reader.selection.revision
        return reader.selection.sliceFor(index)
    }

    width: ListView.view ? ListView.view.width : 600
    implicitHeight: body.height + fontSize * 0.7
    height: implicitHeight

    // The character under (x, y) of this view; 0 for media.
    function offsetAt(x, y) {
        if (!textEdit.visible)
            return 0
        const p = mapToItem(textEdit, x, y)
        return textEdit.positionAt(p.x, p.y)
    }
    // The highlight painted at `offset`, or "".
    function highlightAt(offset) {
        return hasMarks ? formatter.highlightAt(offset) : ""
    }
    // Where the character at `offset` starts, in this view's coordinates.
    function pointAt(offset) {
        if (!textEdit.visible)
            return Qt.point(0, 0)
        const r = textEdit.positionToRectangle(offset)
        return mapFromItem(textEdit, r.x, r.y)
    }

    onSliceChanged: showSlice()
    Component.onCompleted: showSlice()
    function showSlice() {
        if (textEdit.visible)
            textEdit.select(slice.x, slice.y)
    }

    Item {
        id: body
        readonly property real column: Math.min(view.width, 680)
        x: (view.width - column) / 2 + 16
        width: column - 32
        readonly property real codePadding: view.fontSize * 0.75
        height: view.isMedia ? media.height
              : textEdit.text.length === 0 && !lead.visible ? 0
              : view.textStyle.code ? textEdit.height + codePadding * 1.2 : textEdit.height

        // Program code sits on a box a shade off the page.
        Rectangle {
            id: codeBox
            objectName: "block-code-box"
            visible: view.textStyle.code
            anchors.fill: parent
            radius: 6
            color: view.reader.codeColor
        }

        // A list item's bullet or a footnote's marker: beside the text, not part of it.
        Text {
            id: lead
            objectName: "block-lead"
            visible: view.lead.length > 0
            x: view.kind === "list_item" ? view.fontSize * 0.5 : 0
            text: view.lead
            color: textEdit.color
            font.family: textEdit.font.family
            font.pixelSize: textEdit.font.pixelSize
            lineHeightMode: Text.FixedHeight
            lineHeight: textEdit.font.pixelSize * view.textStyle.lineHeight
            Accessible.ignored: true
        }

        TextEdit {
            id: textEdit
            objectName: "block-text"
            visible: !view.isMedia
            x: view.textStyle.code ? body.codePadding : lead.visible ? lead.x + lead.implicitWidth : 0
            y: view.textStyle.code ? body.codePadding * 0.6 : 0
            width: body.width - x - (view.textStyle.code ? body.codePadding : 0)
            text: view.isMedia ? "" : view.text
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: false
            activeFocusOnPress: false
            persistentSelection: true
            // Code keeps its lines; one too long for the column breaks at a space where it can.
            wrapMode: view.textStyle.code ? TextEdit.WrapAtWordBoundaryOrAnywhere : TextEdit.Wrap
            color: VelmoTheme.withOpacity(view.reader.textColor, view.textStyle.opacity)
            selectionColor: view.reader.theme === "dark" ? "#3D5A80" : "#B4D5FE"
            selectedTextColor: color
            font.family: view.textStyle.code ? VelmoTheme.codeFontFamily : view.reader.fontFamily
            font.pixelSize: view.fontSize * view.textStyle.fontScale
            font.weight: view.textStyle.bold ? Font.Bold : Font.Normal
            font.italic: view.textStyle.italic
            Accessible.role: view.kind === "heading" ? Accessible.Heading : Accessible.StaticText
            Accessible.name: text
            Accessible.description: view.kind === "code" ? view.language : ""
        }

        BlockFormatter {
            id: formatter
            document: textEdit.visible ? textEdit.textDocument : null
            marks: view.marks
            found: view.found
            lineHeight: view.textStyle.lineHeight
            fontPixelSize: textEdit.font.pixelSize
            preformatted: view.textStyle.code
        }

        Item {
            id: media
            visible: view.isMedia
            width: body.width
            height: !visible ? 0 : view.imageSource.length === 0 ? missing.height + 16 : image.height

            // Equations: one image pixel per logical pixel at font size 20, growing with the font,
            // shrunk to the column when wider. Figures and tables: the column's width.
            readonly property real naturalWidth: view.kind === "equation"
                ? view.imageSize.width * view.fontSize / 20 : body.width
            readonly property real shownWidth: Math.min(naturalWidth, body.width)
            readonly property real aspect: view.imageSize.width > 0 ? view.imageSize.height / view.imageSize.width : 0

            Image {
                id: image
                objectName: "block-image"
                visible: view.imageSource.length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                width: media.shownWidth
                height: visible ? width * media.aspect : 0
                source: view.imageSource
                sourceSize.width: Math.max(1, Math.ceil(media.shownWidth))
                asynchronous: true
                fillMode: Image.PreserveAspectFit
                Accessible.role: Accessible.Graphic
                Accessible.name: view.kind === "equation" ? qsTr("Equation") : view.kind === "table" ? qsTr("Table") : qsTr("Figure")
            }
            Text {
                id: missing
                objectName: "block-missing"
                visible: view.imageSource.length === 0
                y: 8
                width: parent.width
                text: qsTr("[image unavailable]")
                wrapMode: Text.Wrap
                color: VelmoTheme.withOpacity(view.reader.textColor, 0.6)
                font.family: view.reader.fontFamily
                font.pixelSize: view.fontSize
                lineHeightMode: Text.FixedHeight
                lineHeight: view.fontSize * 1.6
            }
        }
    }
}
