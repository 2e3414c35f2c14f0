import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velmo

// Saves a passage as an excerpt: the quote with its translation and citation, the work to save
// into (or a new one), an optional comment, and Save, enabled once a work is chosen. Made with
// createObject for one passage; saved(excerptId) follows a save, and it destroys itself once closed.
BottomSheet {
    id: sheet

    property QtObject library: null
    property QtObject annotations: null
    property string articleId
    property var passage: ({})
    signal saved(string excerptId)

    objectName: "save-sheet"
    focus: true
    height: Math.min(implicitHeight, parent ? parent.height : implicitHeight)
    onClosed: destroy()
    // Without works the next step is a new project; otherwise the comment.
    onOpened: sheetModel.works.count > 0 ? comment.forceActiveFocus() : newWork.forceActiveFocus()
    // The comment field stays above an on-screen keyboard.
    bottomPadding: 20 + Qt.inputMethod.keyboardRectangle.height

    SaveSheetModel {
        id: sheetModel
        library: sheet.library
        annotations: sheet.annotations
        articleId: sheet.articleId
        passage: sheet.passage
    }

    function save() {
        const id = sheetModel.save(comment.text)
        if (id.length === 0)
            return
        sheet.saved(id)
        sheet.close()
    }

    contentItem: Flickable {
        id: saveFlick
        implicitHeight: content.implicitHeight
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: VelmoScrollBar { }
        Keys.onPressed: event => event.accepted = ScrollKeys.scroll(saveFlick, event.key, event.modifiers)

        ColumnLayout {
            id: content
            width: parent.width
            spacing: 12

            Text {
                text: qsTr("Save reference")
                color: VelmoTheme.palette.ink
                font.family: "Inter"
                font.pixelSize: 20
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            QuoteBox {
                objectName: "save-quote"
                Layout.fillWidth: true
                quote: sheetModel.quote
                translation: sheetModel.translated
                citation: sheetModel.citation
            }
            Text {
                Layout.topMargin: 4
                text: qsTr("Which project?")
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Repeater {
                model: sheetModel.works
                Option {
                    required property string key
                    required property string name
                    required property string styleLabel
                    objectName: "save-work-" + key
                    Layout.fillWidth: true
                    selected: sheetModel.selectedWorkId === key
                    Accessible.name: name
                    onClicked: sheetModel.selectedWorkId = key
                    Text {
                        Layout.fillWidth: true
                        text: name
                        elide: Text.ElideRight
                        color: VelmoTheme.palette.ink
                        font.pixelSize: 15
                    }
                    FormatTag { label: styleLabel }
                }
            }
            AbstractButton {
                id: newWork
                objectName: "save-new-work"
                Layout.fillWidth: true
                implicitHeight: 44
                focusPolicy: Qt.StrongFocus
                text: qsTr("New project")
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: newWorkDialog.open()
                background: Rectangle {
                    FocusRing { control: newWork; radius: parent.radius + 3 }
                    radius: 10
                    color: newWork.hovered ? VelmoTheme.palette.surfaceMuted : "transparent"
                    border.width: newWork.visualFocus ? 1.5 : 0
                    border.color: VelmoTheme.palette.primary
                }
                contentItem: RowLayout {
                    spacing: 12
                    VelmoIcon {
                        Layout.leftMargin: 8
                        name: "add"
                        color: VelmoTheme.palette.link
                    }
                    Text {
                        Layout.fillWidth: true
                        text: newWork.text
                        color: VelmoTheme.palette.link
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                }
            }
            TextArea {
                id: comment
                objectName: "comment"
                Layout.fillWidth: true
                Layout.topMargin: 4
                // One to four lines high.
                Layout.preferredHeight: Math.min(Math.max(contentHeight, 20), 4 * 20) + topPadding + bottomPadding
                placeholderText: qsTr("Comment (optional)")
                Accessible.name: qsTr("Comment (optional)")
                wrapMode: TextEdit.Wrap
                font.pixelSize: 15
                color: VelmoTheme.palette.ink
                placeholderTextColor: VelmoTheme.palette.inkMuted
                selectionColor: VelmoTheme.withOpacity(VelmoTheme.palette.primary, 0.30)
                selectedTextColor: VelmoTheme.palette.ink
                topPadding: 12
                bottomPadding: 12
                leftPadding: 14
                rightPadding: 14
                KeyNavigation.priority: KeyNavigation.BeforeItem
                KeyNavigation.tab: saveButton
                // Enter breaks the line; Ctrl+Enter saves.
                Keys.onPressed: event => {
                    if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && (event.modifiers & Qt.ControlModifier)) {
                        event.accepted = true
                        if (sheetModel.canSave)
                            sheet.save()
                    }
                }
                background: Rectangle {
                    radius: 12
                    color: VelmoTheme.palette.surfaceMuted
                    border.width: comment.activeFocus ? 1.5 : 1
                    border.color: comment.activeFocus ? VelmoTheme.palette.primary : VelmoTheme.palette.border
                }
            }
            FilledButton {
                id: saveButton
                objectName: "save-excerpt"
                Layout.fillWidth: true
                Layout.topMargin: 4
                implicitHeight: 48
                text: qsTr("Save")
                enabled: sheetModel.canSave
                onClicked: sheet.save()
            }
        }
    }

    NewWorkDialog {
        id: newWorkDialog
        annotations: sheet.annotations
        onCreated: workId => sheetModel.selectedWorkId = workId
    }
}
