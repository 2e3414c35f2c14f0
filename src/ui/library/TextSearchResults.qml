import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The results of the search of all text, below the shelf's search box: one entry per article
// (cover, title, authors and year) with up to three passages, the matched words in bold. A click on
// a passage (or Enter on it) opens the reader there; on the title, at the article's first passage.
ListView {
    id: results

    property LibraryScreenModel screen
    property real bottomInset: 0
    readonly property TextSearchModel search: screen ? screen.textSearch : null

    objectName: "text-results"
    model: search ? search.results : null
    bottomMargin: 24 + bottomInset
    clip: true
    spacing: 4
    currentIndex: -1
    boundsBehavior: Flickable.DragOverBounds
    ScrollBar.vertical: VelmoScrollBar { }
    Accessible.role: Accessible.List
    Keys.onPressed: event => event.accepted = ScrollKeys.scroll(results, event.key, event.modifiers)

    // The keyboard to the search box (Ctrl+Shift+F again).
    function focusSearch() {
        if (headerItem)
            headerItem.filters.openSearch()
    }

    header: Column {
        readonly property alias filters: filters
        width: results.width
        bottomPadding: 8
        ShelfFilters {
            id: filters
            x: 16
            width: parent.width - 32
            screen: results.screen
            allTextOffered: true
            focusOnOpen: true
            searching: true
        }
        Text {
            objectName: "text-results-count"
            x: 16
            width: parent.width - 32
            topPadding: 4
            visible: results.search && results.search.done
            text: !results.search ? ""
                  : results.search.total === 0 ? qsTr("No text matches “%1”.").arg(results.search.query.trim())
                  : results.search.total === 1 ? qsTr("1 article")
                  : qsTr("%1 articles").arg(results.search.total)
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }

    delegate: Item {
        id: entry

        required property int index
        required property string key
        required property string title
        required property string authors
        required property string year
        required property url coverUrl
        required property var snippets

        objectName: "text-result-" + key
        width: results.width
        implicitHeight: Math.max(94, body.implicitHeight + 24)
        Accessible.role: Accessible.ListItem
        Accessible.name: title

        Item {
            id: coverBox
            anchors { left: parent.left; leftMargin: 16; top: parent.top; topMargin: 12 }
            width: 52
            height: 70
            CoverImage {
                anchors.fill: parent
                compact: true
                source: entry.coverUrl
                title: entry.title
            }
        }

        Column {
            id: body
            anchors { left: coverBox.right; leftMargin: 14; right: parent.right; rightMargin: 16; top: parent.top; topMargin: 12 }
            spacing: 4

            AbstractButton {
                id: titleButton
                objectName: "text-result-title-" + entry.key
                width: parent.width
                implicitHeight: titleText.implicitHeight
                hoverEnabled: true
                Accessible.name: entry.title
                onClicked: results.screen.textSearch.open(entry.key, entry.snippets.length > 0 ? entry.snippets[0].block : -1)
                background: FocusRing { control: titleButton; radius: 4 }
                contentItem: Text {
                    id: titleText
                    text: entry.title
                    color: titleButton.hovered ? VelmoTheme.palette.primary : VelmoTheme.palette.ink
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            Text {
                objectName: "text-result-byline-" + entry.key
                width: parent.width
                visible: text !== ""
                text: [entry.authors, entry.year].filter(part => part !== "").join(" · ")
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 13
                elide: Text.ElideRight
            }
            Repeater {
                model: entry.snippets
                AbstractButton {
                    id: passage
                    required property int index
                    required property var modelData
                    objectName: "snippet-" + entry.key + "-" + index
                    width: body.width
                    implicitHeight: passageText.implicitHeight + 12
                    hoverEnabled: true
                    Accessible.name: passageText.text.replace(/<[^>]*>/g, "")
                    onClicked: results.screen.textSearch.open(entry.key, modelData.block)
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    background: Rectangle {
                        FocusRing { control: passage; radius: parent.radius + 3 }
                        radius: 8
                        color: passage.hovered ? VelmoTheme.palette.surfaceMuted : VelmoTheme.withOpacity(VelmoTheme.palette.surfaceMuted, 0.5)
                    }
                    contentItem: Text {
                        id: passageText
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 6
                        bottomPadding: 6
                        textFormat: Text.StyledText
                        text: (passage.modelData.kind === "highlight" ? qsTr("Highlight: ")
                               : passage.modelData.kind === "excerpt" ? qsTr("Excerpt: ") : "") + passage.modelData.text
                        color: VelmoTheme.palette.ink
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
