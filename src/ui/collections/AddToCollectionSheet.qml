import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velmo

// Chooses the collections one article belongs to. "Save" adds it to the chosen ones and takes it
// out of the others; dismissing changes nothing (a collection made here with "+ New collection"
// stays, holding the article). Made with createObject, set up with start(articleId); it destroys
// itself once closed.
BottomSheet {
    id: sheet

    property alias root: sheetModel.root
    property alias library: sheetModel.library
    property alias annotations: sheetModel.annotations
    readonly property alias model: sheetModel
    // The new-collection sheet opened from here, while it is open.
    property var newSheet: null

    function start(articleId) {
        sheetModel.start(articleId)
        open()
    }

    objectName: "add-to-collection-sheet"
    // Takes the keys while open: Escape closes it, whatever field has the focus.
    focus: true
    implicitHeight: Math.min(body.implicitHeight + topPadding + bottomPadding, (parent ? parent.height : 800) * 0.85)
    onClosed: {
        if (newSheet)
            newSheet.close()
        destroy()
    }

    function newCollection() {
        newSheet = newSheetComponent.createObject(T.Overlay.overlay,
                                                  { library: sheetModel.library, annotations: sheetModel.annotations })
        newSheet.finished.connect(id => {
            sheet.newSheet = null
            if (id !== "")
                sheetModel.addCreated(id)
        })
        newSheet.start("", [sheetModel.articleId])
    }

    AddToCollectionModel { id: sheetModel }

    contentItem: ColumnLayout {
        id: body
        objectName: "add-to-collection-sheet"
        spacing: 8

        Text {
            Layout.fillWidth: true
            text: qsTr("Add to collection")
            color: VelmoTheme.palette.ink
            font.pixelSize: 20
            font.weight: Font.Bold
            Accessible.role: Accessible.Heading
        }
        Text {
            objectName: "add-to-collection-article"
            Layout.fillWidth: true
            text: sheetModel.articleTitle
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 14
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        ListView {
            id: list
            objectName: "add-to-collection-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            Layout.topMargin: 4
            model: sheetModel.collections
            clip: true
            activeFocusOnTab: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: VelmoScrollBar { }
            Keys.onPressed: event => event.accepted = ScrollKeys.scroll(list, event.key, event.modifiers)
            Accessible.role: Accessible.List
            delegate: Item {
                id: row
                required property var model
                width: list.width
                height: 44
                VelmoCheckBox {
                    id: box
                    objectName: "collection-choice-" + row.model.key
                    anchors { left: parent.left; right: dot.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    checked: row.model.checked
                    text: row.model.name
                    font.pixelSize: 15
                    Accessible.name: row.model.name
                    onToggled: {
                        sheetModel.toggle(row.model.key)
                        checked = Qt.binding(() => row.model.checked)
                    }
                }
                CollectionDot {
                    id: dot
                    anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    collectionColor: row.model.color
                }
            }
        }
        LinkButton {
            objectName: "add-to-collection-new"
            text: qsTr("+ New collection")
            onClicked: sheet.newCollection()
        }
        FilledButton {
            objectName: "add-to-collection-save"
            Layout.fillWidth: true
            text: qsTr("Save")
            onClicked: {
                sheetModel.save()
                sheet.close()
            }
        }
    }

    Component {
        id: newSheetComponent
        NewCollectionSheet { }
    }
}
