import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Window
import Velmo

// One work: its name and style, the controls (style, comments in the export, Word and PDF export)
// and its excerpts in reading order with their citations and actions. Everything it shows and does
// goes through its WorkViewModel.
Rectangle {
    id: view

    property QtObject library: null
    property QtObject annotations: null
    property string workId
    // True when the view is a page of its own: a back button, and deleting the work closes it.
    property bool showBack: false
    readonly property alias model: workModel
    readonly property alias saveDialog: saveDialog
    readonly property bool windowWide: Window.window ? Window.window.width >= 1000 : width >= 1000
    signal back()
    // The work was deleted from this view.
    signal deleted()
    signal openAt(string articleId, int startBlock)

    objectName: "work-view"
    color: VelmoTheme.palette.background

    WorkViewModel {
        id: workModel
        library: view.library
        annotations: view.annotations
        workId: view.workId
        onExportReady: fileName => {
            saveDialog.currentFolder = workModel.saveFolder()
            saveDialog.selectedFile = workModel.suggestedFile(fileName)
            saveDialog.open()
        }
    }

    function editComment(excerptId) {
        prompt.excerptId = excerptId
        prompt.ask(workModel.commentOf(excerptId), qsTr("Comment"), "", 5, false)
    }
    function rename() {
        prompt.excerptId = ""
        prompt.ask(workModel.name, qsTr("Rename project"), "", 1, false)
    }
    function confirmDelete() {
        deletePrompt.ask(qsTr("Delete project?"),
                         "\"" + workModel.name + "\"" + qsTr(" and its saved excerpts will be deleted from all devices."),
                         qsTr("Delete"), true)
    }
    function editRecord(articleId) {
        const dialog = biblioComponent.createObject(T.Overlay.overlay, { library: view.library, articleId: articleId })
        dialog.open()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        anchors.topMargin: 12
        visible: workModel.live
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ActionChip {
                objectName: "work-back"
                visible: view.showBack
                iconOnly: true
                iconName: "arrow-back"
                implicitWidth: 40
                implicitHeight: 40
                text: qsTr("Back")
                onClicked: view.back()
            }
            Text {
                objectName: "work-name-title"
                Layout.fillWidth: true
                text: workModel.name
                textFormat: Text.PlainText
                color: VelmoTheme.palette.ink
                font.pixelSize: 24
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            FormatTag { label: workModel.styleLabel }
            ActionChip {
                id: optionsButton
                objectName: "work-options"
                iconOnly: true
                iconName: "more"
                implicitWidth: 40
                implicitHeight: 40
                text: qsTr("Project options")
                onClicked: optionsMenu.popup(optionsButton, optionsButton.width - optionsMenu.width, optionsButton.height)
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8

            ActionChip {
                id: styleChip
                objectName: "work-format"
                implicitHeight: 36
                iconName: "quote"
                text: qsTr("Format: ") + workModel.styleLabel + "  ▾"
                ToolTip.visible: hovered && TipGuard.clear
                ToolTip.delay: 600
                ToolTip.text: qsTr("Format")
                onClicked: styleMenu.popup(styleChip, 0, styleChip.height)
            }
            FilterChip {
                objectName: "work-include-comments"
                text: qsTr("Include my comments")
                checked: workModel.includeComments
                onToggled: workModel.includeComments = checked
            }
            ActionChip {
                objectName: "work-export-docx"
                implicitHeight: 36
                iconName: "document"
                text: qsTr("Export Word")
                enabled: !workModel.exporting
                onClicked: workModel.exportAs("docx")
            }
            ActionChip {
                objectName: "work-export-pdf"
                implicitHeight: 36
                iconName: "pdf"
                text: qsTr("Export PDF")
                enabled: !workModel.exporting
                onClicked: workModel.exportAs("pdf")
            }
            ActionChip {
                objectName: "work-export-markdown"
                implicitHeight: 36
                iconName: "document"
                text: qsTr("Export notes (Markdown)")
                enabled: !workModel.exporting
                onClicked: workModel.exportAs("md")
            }
            VelmoProgressBar {
                visible: workModel.exporting
                width: 120
                y: 16
                indeterminate: true
            }
        }

        Text {
            objectName: "work-empty"
            visible: workModel.excerpts.count === 0
            Layout.fillWidth: true
            Layout.topMargin: 12
            text: qsTr("No excerpts saved in this project yet.")
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }

        ListView {
            id: excerptList
            objectName: "work-excerpts"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 10
            model: workModel.excerpts
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: VelmoScrollBar { }
            activeFocusOnTab: true
            Keys.onPressed: event => event.accepted = ScrollKeys.scroll(excerptList, event.key, event.modifiers)
            footer: Item { height: 96 }

            delegate: ExcerptCard {
                id: card
                required property var model
                readonly property string key: model.key
                readonly property bool hasComment: model.hasComment
                readonly property bool incomplete: model.incomplete
                readonly property bool inLibrary: model.inLibrary
                readonly property string articleId: model.articleId
                readonly property int startBlock: model.startBlock

                objectName: "excerpt-" + key
                width: ListView.view.width - 12
                text: model.text
                citation: model.citation
                title: model.title
                comment: model.comment
                commentEditable: true
                onCommentClicked: view.editComment(key)

                ActionChip {
                    objectName: "excerpt-incomplete"
                    visible: card.incomplete
                    enabled: card.inLibrary
                    iconName: "warning"
                    tint: VelmoTheme.palette.warningInk
                    text: qsTr("incomplete data")
                    onClicked: view.editRecord(card.articleId)
                }
                ActionChip {
                    objectName: "excerpt-open"
                    visible: card.inLibrary
                    iconName: "open-in-new"
                    text: qsTr("open in article")
                    onClicked: view.openAt(card.articleId, card.startBlock)
                }
                ActionChip {
                    objectName: "excerpt-comment-action"
                    iconName: "comment"
                    text: card.hasComment ? qsTr("edit comment") : qsTr("comment")
                    onClicked: view.editComment(card.key)
                }
                ActionChip {
                    objectName: "excerpt-delete"
                    iconOnly: true
                    iconName: "delete"
                    tint: VelmoTheme.palette.error
                    text: qsTr("Delete excerpt")
                    onClicked: workModel.deleteExcerpt(card.key)
                }
            }
        }
    }

    VelmoMenu {
        id: optionsMenu
        objectName: "work-options-menu"
        margins: 8
        MenuRow {
            objectName: "work-rename"
            text: qsTr("Rename")
            onTriggered: view.rename()
        }
        MenuRow {
            objectName: "work-delete"
            text: qsTr("Delete project")
            destructive: true
            onTriggered: view.confirmDelete()
        }
    }

    VelmoMenu {
        id: styleMenu
        objectName: "work-format-menu"
        margins: 8
        MenuRow {
            objectName: "work-format-abnt"
            text: "ABNT"
            marked: workModel.styleIndex === 0
            onTriggered: workModel.setStyle(0)
        }
        MenuRow {
            objectName: "work-format-apa"
            text: "APA"
            marked: workModel.styleIndex === 1
            onTriggered: workModel.setStyle(1)
        }
        MenuRow {
            objectName: "work-format-ieee"
            text: "IEEE"
            marked: workModel.styleIndex === 2
            onTriggered: workModel.setStyle(2)
        }
    }

    // The comment of an excerpt (excerptId set) or the work's name.
    TextPromptDialog {
        id: prompt
        property string excerptId
        onSaved: text => {
            if (excerptId.length > 0)
                workModel.setComment(excerptId, text)
            else
                workModel.rename(text)
        }
    }
    ConfirmPrompt {
        id: deletePrompt
        wide: view.windowWide
        onAnswered: yes => {
            if (!yes)
                return
            workModel.deleteWork()
            view.deleted()
            if (view.showBack)
                view.back()
        }
    }

    FilePicker {
        id: saveDialog
        objectName: "export-save-dialog"
        title: qsTr("Save the exported document")
        acceptLabel: qsTr("Save")
        fileMode: FilePicker.SaveFile
        onAccepted: workModel.saveExport(selectedFile)
        onRejected: workModel.discardExport()
    }

    Component {
        id: biblioComponent
        BiblioDialog { }
    }
}
