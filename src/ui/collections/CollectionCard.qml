import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A collection in the collections grid: a square mosaic of the first four covers with the article
// count in a badge of the collection's colour, the name, and "N articles · M read".
AbstractButton {
    id: card

    property string collectionId
    property string name
    property string colorName: "teal"
    property int count: 0
    property string subtitle
    // Up to four {url, title}.
    property var covers: []
    property int decodeWidth: 120

    objectName: "collection-card-" + collectionId
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: name + ", " + subtitle

    contentItem: Column {
        spacing: 0

        Rectangle {
            id: mosaic
            width: card.width
            height: card.width
            radius: 16
            color: VelmoTheme.palette.surfaceMuted
            FocusRing { control: card; radius: 19 }

            Grid {
                id: cells
                anchors { fill: parent; margins: 6 }
                columns: 2
                spacing: 4
                Repeater {
                    model: 4
                    Item {
                        required property int index
                        readonly property var cover: index < card.covers.length ? card.covers[index] : null
                        width: (cells.width - 4) / 2
                        height: (cells.height - 4) / 2
                        CoverImage {
                            anchors.fill: parent
                            visible: parent.cover !== null
                            compact: true
                            decodeWidth: card.decodeWidth
                            source: parent.cover ? parent.cover.url : ""
                            title: parent.cover ? parent.cover.title : ""
                        }
                        // Rounds the cover's corners (radius 8) by covering them in the mosaic's
                        // colour; the ring fills exactly the gap between the cells.
                        Rectangle {
                            anchors { fill: parent; margins: -4 }
                            visible: parent.cover !== null
                            radius: 12
                            color: "transparent"
                            border.width: 4
                            border.color: VelmoTheme.palette.surfaceMuted
                        }
                    }
                }
            }

            Rectangle {
                objectName: "collection-badge-" + card.collectionId
                anchors { top: parent.top; right: parent.right; margins: 8 }
                width: 28
                height: 28
                radius: 14
                color: VelmoTheme.collectionColor(card.colorName)
                Text {
                    anchors.centerIn: parent
                    text: card.count
                    color: VelmoTheme.onColorFor(parent.color)
                    font.pixelSize: 12
                    font.weight: Font.Bold
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 16
                color: VelmoTheme.withOpacity(VelmoTheme.palette.ink, card.down ? 0.08 : card.hovered ? 0.04 : 0)
            }
        }
        Text {
            objectName: "collection-name"
            width: card.width
            topPadding: 8
            text: card.name
            color: VelmoTheme.palette.ink
            font.pixelSize: 15
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            objectName: "collection-subtitle"
            width: card.width
            text: card.subtitle
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 12
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    background: Item { }
}
