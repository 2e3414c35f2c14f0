import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// Creates a collection or edits one: name, description, colour, and the articles it holds, chosen
// from the whole library (a lazy list). Nothing is written before "Create collection" / "Save".
// Made with createObject and set up with start(); it opens itself, reports finished(id) ("" when
// dismissed) and destroys itself once closed.
BottomSheet {
    id: sheet

    property alias root: sheetModel.root
    property alias library: sheetModel.library
    property alias annotations: sheetModel.annotations
    readonly property alias model: sheetModel
    property string result

    signal finished(string collectionId)

    function start(editingId, initialIds) {
        sheetModel.start(editingId, initialIds)
        open()
    }

    objectName: "new-collection-sheet"
    // Takes the keys while open: Escape closes it, whatever field has the focus.
    focus: true
    implicitHeight: Math.min(body.implicitHeight + topPadding + bottomPadding, (parent ? parent.height : 800) * 0.85)
    onOpened: if (!sheetModel.editing) nameField.forceActiveFocus()
    onClosed: {
        finished(result)
        destroy()
    }

    function save() {
        if (!sheetModel.canSave)
            return
        result = sheetModel.save()
        close()
    }

    NewCollectionSheetModel { id: sheetModel }

    contentItem: ColumnLayout {
        id: body
        objectName: "new-collection-sheet"
        spacing: 12

        Text {
            objectName: "collection-sheet-title"
            Layout.fillWidth: true
            text: sheetModel.editing ? qsTr("Edit collection") : qsTr("New collection")
            color: VelmoTheme.palette.ink
            font.pixelSize: 20
            font.weight: Font.Bold
            Accessible.role: Accessible.Heading
        }
        Text {
            objectName: "collection-gone"
            visible: sheetModel.editingGone
            Layout.fillWidth: true
            text: qsTr("This collection was deleted on another device. Saving creates it again with your changes.")
            color: VelmoTheme.palette.warningInk
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Text {
            Layout.bottomMargin: -6
            text: qsTr("Name")
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 12
        }
        InputField {
            id: nameField
            objectName: "collection-name"
            Layout.fillWidth: true
            Accessible.name: qsTr("Name")
            text: sheetModel.name
            onTextEdited: sheetModel.name = text
            onAccepted: sheet.save()
            KeyNavigation.tab: descriptionField
        }
        Text {
            Layout.bottomMargin: -6
            text: qsTr("Description (optional)")
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 12
        }
        InputField {
            id: descriptionField
            objectName: "collection-description"
            Layout.fillWidth: true
            Accessible.name: qsTr("Description (optional)")
            text: sheetModel.description
            onTextEdited: sheetModel.description = text
            onAccepted: sheet.save()
        }
        Row {
            objectName: "collection-colors"
            spacing: 12
            Repeater {
                model: sheetModel.colors
                ColorSwatch {
                    required property string modelData
                    colorName: modelData
                    chosen: sheetModel.color === modelData
                    onClicked: sheetModel.color = modelData
                }
            }
        }
        Text {
            objectName: "collection-chosen"
            Layout.fillWidth: true
            text: sheetModel.chosenLabel
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 13
        }
        ListView {
            id: articleList
            objectName: "collection-articles"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: Math.min(contentHeight, 120)
            Layout.preferredHeight: contentHeight
            model: sheetModel.articles
            clip: true
            reuseItems: true
            activeFocusOnTab: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: VelmoScrollBar { }
            Keys.onPressed: event => event.accepted = ScrollKeys.scroll(articleList, event.key, event.modifiers)
            Accessible.role: Accessible.List
            delegate: VelmoCheckBox {
                id: row
                required property var model
                objectName: "collection-article-" + model.articleId
                width: articleList.width
                checked: model.checked
                text: model.title
                font.pixelSize: 14
                contentItem: Text {
                    leftPadding: row.indicator.width + row.spacing
                    text: row.text
                    font: row.font
                    color: VelmoTheme.palette.ink
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                onToggled: {
                    sheetModel.toggle(row.model.articleId)
                    checked = Qt.binding(() => row.model.checked)
                }
            }
        }
        FilledButton {
            objectName: "collection-save"
            Layout.fillWidth: true
            enabled: sheetModel.canSave
            text: sheetModel.editing ? qsTr("Save") : qsTr("Create collection")
            onClicked: sheet.save()
        }
    }
}
