import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velmo

// The library tab: the synced shelf as a grid or a list, with its filters, the pending uploads,
// the offline and session banners, selection with its actions, and the import and save dialogs.
// Everything it shows comes from its view model; it only lays out and asks for dialogs.
Rectangle {
    id: libraryScreen

    // The signed-in library (its controllers).
    property LibraryRootModel root: null
    // A window at least 1000 wide: dialogs instead of bottom sheets.
    property bool wide: false
    // Room under the content for the shell's floating bar.
    property real bottomInset: 0
    readonly property alias model: libraryModel
    readonly property alias importDialog: importDialog
    readonly property alias saveDialog: saveDialog

    signal profile()
    signal search()
    signal openArticle(string articleId)
    // A passage found by the text search: the reader opens at its block.
    signal openAt(string articleId, int block, string findText)
    // A selection started (true) or ended (false).
    signal selectionActive(bool active)
    // A collection's page should open, with the article actions it shares.
    signal openCollection(string collectionId, ArticleActions actions)

    objectName: "library-screen"
    color: VelmoTheme.palette.background
    focus: true

    LibraryScreenModel {
        id: libraryModel
        root: libraryScreen.root
        onOpenRequested: id => libraryScreen.openArticle(id)
        onOpenAtRequested: (id, block, findText) => libraryScreen.openAt(id, block, findText)
        onSearchRequested: libraryScreen.search()
        // Opened once the menu that asked has closed, like the delete question.
        onEditRecordRequested: id => Qt.callLater(() => libraryScreen.editRecord(id))
        onSelectingChanged: selecting => libraryScreen.selectionActive(selecting)
        // Opened once the menu that asked has closed.
        onAddToCollectionRequested: id => Qt.callLater(() => libraryScreen.addToCollection(id))
        // Asked from a menu entry: the question opens once the menu has closed, or the click that
        // chose the entry would dismiss it at once.
        onConfirmDeleteRequested: (id, title, explanation) => Qt.callLater(() => {
            confirm.action = "delete"
            confirm.pending = id
            confirm.ask(title, explanation, qsTr("Delete"), true)
        })
        onImportRequested: folder => {
            importDialog.currentFolder = folder
            importDialog.open()
        }
        onConfirmReconvertRequested: (id, title, explanation) => Qt.callLater(() => {
            confirm.action = "reconvert"
            confirm.pending = id
            confirm.ask(title, explanation, qsTr("Reconvert"))
        })
        onSavePdfRequested: (id, folder, suggested) => {
            saveDialog.articleId = id
            saveDialog.currentFolder = folder
            saveDialog.selectedFile = suggested
            saveDialog.open()
        }
    }

    function importPdfs() { libraryModel.askImport() }
    // Ctrl+Shift+F: the search box opens on all text, over the shelf.
    function searchAllText() {
        if (libraryModel.selecting)
            libraryModel.clearSelection()
        if (libraryModel.viewMode === "collections")
            libraryModel.viewMode = "grid"
        if (libraryModel.fullText && bodyLoader.item && bodyLoader.item.focusSearch)
            bodyLoader.item.focusSearch()
        libraryModel.fullText = true
    }
    // The window's overlay is found from the screen (not from the model's handlers, whose object
    // is not an item and has no window).
    function editRecord(articleId) {
        if (libraryScreen.root)
            biblioComponent.createObject(T.Overlay.overlay, { library: libraryScreen.root.library, articleId: articleId }).open()
    }
    function addToCollection(articleId) {
        if (libraryScreen.root)
            addToCollectionComponent.createObject(T.Overlay.overlay, { root: libraryScreen.root }).start(articleId)
    }

    // Back or Escape ends a selection first; without one the key goes on.
    Keys.onPressed: event => {
        if ((event.key === Qt.Key_Escape || event.key === Qt.Key_Back) && libraryModel.back())
            event.accepted = true
    }
    Shortcut {
        sequences: ["Esc", StandardKey.Back]
        enabled: libraryModel.selecting && libraryScreen.visible
        onActivated: libraryModel.back()
    }
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        onActivated: libraryModel.refresh()
    }
    Shortcut {
        sequence: StandardKey.SelectAll
        enabled: libraryModel.hasArticles && libraryScreen.visible
        onActivated: libraryModel.selectAll()
    }
    Shortcut {
        sequence: "Ctrl+O"
        onActivated: libraryScreen.importPdfs()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The bar: brand bar with view mode, refresh and import, or the selection bar.
        Loader {
            Layout.fillWidth: true
            sourceComponent: libraryModel.selecting ? selectionBar : brandBar
        }
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 2
            VelmoProgressBar {
                objectName: "sync-progress"
                anchors.fill: parent
                visible: libraryModel.syncing
                indeterminate: true
                background: Item { }
            }
        }

        Rectangle {
            objectName: "offline-banner"
            visible: libraryModel.offline && libraryModel.viewMode !== "collections"
            Layout.fillWidth: true
            implicitHeight: offlineText.implicitHeight + 16
            color: VelmoTheme.palette.warningSoft
            Text {
                id: offlineText
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 16; rightMargin: 16 }
                text: qsTr("Offline · you can still read downloaded articles. Progress syncs when you're back online.")
                color: VelmoTheme.palette.warningInk
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
        Rectangle {
            objectName: "session-banner"
            visible: libraryModel.unauthorized && libraryModel.viewMode !== "collections"
            Layout.fillWidth: true
            implicitHeight: 36
            color: VelmoTheme.palette.violetSoft
            Text {
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                text: qsTr("Invalid token")
                color: VelmoTheme.palette.ink
                font.pixelSize: 13
            }
        }
        Rectangle {
            objectName: "account-banner"
            visible: libraryModel.otherAccount && libraryModel.viewMode !== "collections"
            Layout.fillWidth: true
            implicitHeight: accountText.implicitHeight + 16
            color: VelmoTheme.palette.violetSoft
            Text {
                id: accountText
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 16; rightMargin: 16 }
                text: qsTr("This library belongs to another account than the one signed in: nothing was sent. Sign out and sign in again.")
                color: VelmoTheme.palette.ink
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }

        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true

            Loader {
                id: bodyLoader
                anchors.fill: parent
                sourceComponent: libraryModel.viewMode === "collections" ? collectionsBody
                               : libraryModel.emptyShelf ? emptyBody
                               : libraryModel.fullText ? textBody
                               : libraryModel.viewMode === "list" ? listBody : gridBody
            }
        }
    }

    SelectionActionsBar {
        visible: libraryModel.selecting
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 16 }
        anchors.leftMargin: Math.max(16, (parent.width - 560) / 2)
        anchors.rightMargin: Math.max(16, (parent.width - 560) / 2)
        onChangeState: statePicker.open()
        onReconvert: {
            confirm.action = "reconvert"
            confirm.pending = ""
            confirm.ask(libraryModel.reconvertSelectedTitle(), qsTr("They will be converted again from their PDFs."), qsTr("Reconvert"))
        }
        onDownload: libraryModel.saveSelected()
        onDeleteSelected: {
            confirm.action = "delete"
            confirm.pending = ""
            confirm.ask(libraryModel.deleteSelectedTitle(), qsTr("They will be deleted from all devices."), qsTr("Delete"), true)
        }
    }

    // ---- Bars -----------------------------------------------------------------------------------

    Component {
        id: brandBar
        BrandAppBar {
            onProfile: libraryScreen.profile()
            ViewModeButton {
                mode: libraryModel.viewMode
                onChosen: mode => libraryModel.viewMode = mode
            }
            SortButton {
                visible: libraryModel.viewMode !== "collections"
                sort: libraryModel.sort
                onChosen: sort => libraryModel.sort = sort
            }
            IconButton {
                objectName: "refresh"
                iconName: "refresh"
                tip: qsTr("Refresh")
                enabled: !libraryModel.syncing
                onClicked: libraryModel.refresh()
            }
            IconButton {
                objectName: "import"
                iconName: "add"
                tip: qsTr("Import PDFs")
                onClicked: libraryScreen.importPdfs()
            }
        }
    }

    Component {
        id: selectionBar
        Rectangle {
            objectName: "selection-bar"
            implicitHeight: 64
            color: VelmoTheme.palette.background
            IconButton {
                id: exitButton
                objectName: "selection-exit"
                anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
                iconName: "close"
                tip: qsTr("Exit selection")
                onClicked: libraryModel.clearSelection()
            }
            Text {
                objectName: "selection-title"
                anchors { left: exitButton.right; leftMargin: 8; right: selectAll.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                text: libraryModel.selectionTitle
                color: VelmoTheme.palette.ink
                font.pixelSize: 18
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            LinkButton {
                id: selectAll
                objectName: "select-all"
                anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                text: qsTr("Select all")
                onClicked: libraryModel.selectAll()
            }
        }
    }

    // ---- Bodies ---------------------------------------------------------------------------------

    Component {
        id: emptyBody
        EmptyShelf {
            onImportPdf: libraryScreen.importPdfs()
            onSearchArticles: libraryScreen.search()
        }
    }

    Component {
        id: collectionsBody
        CollectionsView {
            root: libraryScreen.root
            bottomInset: libraryScreen.bottomInset
            onOpenCollection: id => libraryScreen.openCollection(id, libraryModel.actions)
        }
    }

    // Uploads, filters and the no-match line scroll with the articles, above them.
    component ShelfHeader: Column {
        id: header
        property LibraryScreenModel screenModel
        property real inset: 0
        property bool allTextOffered: true
        topPadding: 4
        bottomPadding: 12
        spacing: 10

        Repeater {
            model: header.screenModel.uploads
            UploadTile {
                required property int index
                required property string path
                objectName: "upload-" + index
                x: header.inset
                width: header.width - 2 * header.inset
                onDismiss: header.screenModel.dismissUpload(path)
            }
        }
        ShelfFilters {
            visible: header.screenModel.hasArticles
            allTextOffered: header.allTextOffered
            x: header.inset
            width: header.width - 2 * header.inset
            screen: header.screenModel
        }
        Text {
            objectName: "no-articles"
            visible: header.screenModel.noMatches
            width: header.width
            topPadding: 32
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("No articles found.")
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 15
        }
    }

    Component {
        id: gridBody
        ShelfGrid {
            id: grid
            model: libraryModel.shelf
            screen: libraryModel
            bottomInset: libraryScreen.bottomInset + (libraryModel.selecting ? 96 : 0)
            header: ShelfHeader { width: grid.available; screenModel: libraryModel }
            // Pull down past the top to refresh (touch and touchpads).
            onDragEnded: if (verticalOvershoot < -72) libraryModel.refresh()
        }
    }

    Component {
        id: textBody
        TextSearchResults {
            screen: libraryModel
            bottomInset: libraryScreen.bottomInset
        }
    }

    Component {
        id: listBody
        ShelfList {
            id: list
            model: libraryModel.shelf
            screen: libraryModel
            bottomInset: libraryScreen.bottomInset + (libraryModel.selecting ? 96 : 0)
            header: ShelfHeader { width: list.width; inset: 16; screenModel: libraryModel }
            onDragEnded: if (verticalOvershoot < -72) libraryModel.refresh()
        }
    }

    // ---- Dialogs --------------------------------------------------------------------------------

    ConfirmPrompt {
        id: confirm
        // "delete" or "reconvert", for the article `pending` or, when it is "", the selection.
        property string action
        property string pending
        wide: libraryScreen.wide
        onAnswered: yes => {
            if (!yes)
                return
            if (action === "reconvert") {
                if (pending === "")
                    libraryModel.reconvertSelected()
                else
                    libraryModel.reconvertConfirmed(pending)
            } else if (pending === "") {
                libraryModel.deleteSelectedConfirmed()
            } else {
                libraryModel.deleteConfirmed(pending)
            }
        }
    }

    ReadingStatePicker {
        id: statePicker
        onChosen: state => libraryModel.changeSelectedState(state)
    }

    FilePicker {
        id: importDialog
        objectName: "import-dialog"
        title: qsTr("Import PDFs")
        acceptLabel: qsTr("Import")
        fileMode: FilePicker.OpenFiles
        nameFilters: [qsTr("PDF files (*.pdf)")]
        onAccepted: libraryModel.importFiles(selectedFiles)
    }

    FilePicker {
        id: saveDialog
        property string articleId
        objectName: "save-pdf-dialog"
        title: qsTr("Save PDF")
        acceptLabel: qsTr("Save")
        fileMode: FilePicker.SaveFile
        defaultSuffix: "pdf"
        onAccepted: libraryModel.savePdfAnswered(articleId, selectedFile)
        onRejected: libraryModel.savePdfAnswered(articleId, "")
    }

    Component {
        id: biblioComponent
        BiblioDialog { }
    }

    Component {
        id: addToCollectionComponent
        AddToCollectionSheet { }
    }
}
