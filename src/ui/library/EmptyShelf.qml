import QtQuick
import QtQuick.Layouts
import Velmo

// What an empty library shows: a book, a sentence, and the two ways to fill it.
Item {
    id: empty

    signal importPdf()
    signal searchArticles()

    objectName: "shelf-empty"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 12

        VelmoIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "book"
            size: 56
            color: VelmoTheme.palette.inkMuted
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Your library is empty")
            color: VelmoTheme.palette.ink
            font.pixelSize: 20
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Import PDFs you already have or find articles online.")
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            spacing: 12
            FilledButton {
                objectName: "empty-import"
                text: qsTr("Import PDF")
                onClicked: empty.importPdf()
            }
            OutlinedButton {
                objectName: "empty-search"
                text: qsTr("Search articles")
                onClicked: empty.searchArticles()
            }
        }
    }
}
