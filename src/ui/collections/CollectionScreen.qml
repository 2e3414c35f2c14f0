import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velmo

// One collection's page: its colour and name with a menu (rename, delete), the description, the
// read progress of the whole collection, "+ Add articles", and its articles through the shelf's
// filters and grid (always the grid; no multiple selection). When the collection goes away (deleted
// here or by a sync), the page shows an empty bar and closes itself, once.
Rectangle {
    id: collectionScreen

    property LibraryRootModel root: null
    property string collectionId
    // The library screen's article actions (this page copies them without `select`).
    property ArticleActions actions: null
    property bool wide: false
    property real bottomInset: 0
    readonly property alias model: screenModel
    // The collection went away while another page covered this one: it leaves when uncovered.
    property bool leaveWhenShown: false

    // Emitted when the page wants to close and has no navigator (shown on its own).
    signal closed()

    objectName: "collection-screen"
    color: VelmoTheme.palette.background

    CollectionScreenModel {
        id: screenModel
        root: collectionScreen.root
        collectionId: collectionScreen.collectionId
        sourceActions: collectionScreen.actions
        // After the current frame: a page is not taken off its stack while it is being built.
        onCloseRequested: Qt.callLater(collectionScreen.closeGone)
    }

    function closeGone() {
        const navigator = collectionScreen.StackView.view
        if (!navigator) {
            collectionScreen.closed()
            return
        }
        if (collectionScreen.StackView.index < 0)
            return // already off the stack
        if (navigator.currentItem === collectionScreen)
            navigator.pop()
        else
            leaveWhenShown = true
    }
    // Qt 6.4's StackView cannot take a page out from under another: a covered page whose collection
    // went away leaves as soon as it is uncovered, without a transition.
    StackView.onActivating: if (leaveWhenShown) Qt.callLater(() => {
        if (collectionScreen.StackView.view && collectionScreen.StackView.view.currentItem === collectionScreen)
            collectionScreen.StackView.view.pop(StackView.Immediate)
    })

    function rename() {
        const dialog = renameComponent.createObject(T.Overlay.overlay, { currentName: screenModel.name })
        dialog.renamed.connect(name => screenModel.rename(name))
        dialog.open()
    }
    function addArticles() {
        const sheet = newSheetComponent.createObject(T.Overlay.overlay, {
            library: screenModel.libraryController,
            annotations: screenModel.annotationsController
        })
        sheet.start(screenModel.collectionId, screenModel.articleIds)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The bar: back, dot and name, options. Empty once the collection is gone.
        Item {
            Layout.fillWidth: true
            implicitHeight: 64
            IconButton {
                id: backButton
                objectName: "collection-back"
                anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
                iconName: "arrow-back"
                tip: qsTr("Back")
                visible: screenModel.exists
                onClicked: {
                    const navigator = collectionScreen.StackView.view
                    if (navigator && navigator.currentItem === collectionScreen)
                        navigator.pop()
                    else
                        collectionScreen.closed()
                }
            }
            CollectionDot {
                id: dot
                visible: screenModel.exists
                anchors { left: backButton.right; leftMargin: 8; verticalCenter: parent.verticalCenter }
                collectionColor: screenModel.color
            }
            Text {
                objectName: "collection-title"
                visible: screenModel.exists
                anchors { left: dot.right; leftMargin: 10; right: menuButton.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                text: screenModel.name
                color: VelmoTheme.palette.ink
                font.pixelSize: 20
                font.weight: Font.Bold
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.Heading
            }
            IconButton {
                id: menuButton
                objectName: "collection-menu"
                visible: screenModel.exists
                anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                iconName: "more-horiz"
                tip: qsTr("Collection options")
                // Made when opened and gone when closed.
                onClicked: {
                    const menu = optionsComponent.createObject(menuButton)
                    menu.closed.connect(() => menu.destroy())
                    menu.popup(menuButton, menuButton.width - menu.width, menuButton.height)
                }
            }
        }

        ShelfGrid {
            id: grid
            visible: screenModel.exists
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: screenModel.shelf
            screen: screenModel
            bottomInset: collectionScreen.bottomInset
            flickableDirection: Flickable.VerticalFlick
            header: Column {
                width: grid.available
                spacing: 12
                bottomPadding: 12

                Text {
                    objectName: "collection-description"
                    visible: screenModel.description !== ""
                    width: parent.width
                    text: screenModel.description
                    color: VelmoTheme.palette.inkMuted
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "collection-read-line"
                    width: parent.width
                    text: screenModel.readLine
                    color: VelmoTheme.palette.ink
                    font.pixelSize: 15
                    font.weight: Font.Medium
                }
                Rectangle {
                    objectName: "collection-read-bar"
                    width: parent.width
                    height: 6
                    radius: 3
                    color: VelmoTheme.palette.surfaceMuted
                    Rectangle {
                        objectName: "collection-read-fill"
                        width: parent.width * screenModel.readFraction
                        height: parent.height
                        radius: 3
                        color: VelmoTheme.collectionColor(screenModel.color)
                    }
                }
                OutlinedButton {
                    objectName: "collection-add-articles"
                    text: qsTr("+ Add articles")
                    onClicked: collectionScreen.addArticles()
                }
                ShelfFilters {
                    visible: !screenModel.collectionEmpty
                    width: parent.width
                    screen: screenModel
                }
                Text {
                    objectName: screenModel.collectionEmpty ? "collection-empty" : "collection-no-matches"
                    visible: screenModel.collectionEmpty || screenModel.filteredEmpty
                    width: parent.width
                    topPadding: 32
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: screenModel.collectionEmpty ? qsTr("No articles in this collection.") : qsTr("No articles found.")
                    color: VelmoTheme.palette.inkMuted
                    font.pixelSize: 15
                }
            }
        }
    }

    ConfirmPrompt {
        id: confirm
        wide: collectionScreen.wide
        // Only while the page is still shown.
        onAnswered: yes => {
            if (yes && screenModel.exists)
                screenModel.deleteConfirmed()
        }
    }

    Component {
        id: optionsComponent
        VelmoMenu {
            objectName: "collection-options"
            VelmoMenuItem {
                objectName: "collection-rename"
                text: qsTr("Rename")
                // Once the menu has closed, or the click would dismiss the dialog at once.
                onTriggered: Qt.callLater(collectionScreen.rename)
            }
            VelmoMenuItem {
                objectName: "collection-delete"
                text: qsTr("Delete collection")
                destructive: true
                onTriggered: Qt.callLater(() => confirm.ask(screenModel.deleteTitle(), screenModel.deleteExplanation(), qsTr("Delete"), true))
            }
        }
    }
    Component {
        id: renameComponent
        RenameCollectionDialog { }
    }
    Component {
        id: newSheetComponent
        NewCollectionSheet { }
    }
}
