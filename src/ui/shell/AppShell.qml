import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The main window of a signed-in user: five top-level tabs with a side rail on wide windows and a
// floating translucent bar on narrow ones. Each tab's screen is built fresh when it is selected.
// The reader and other full pages are pushed on top of the tabs.
Item {
    id: shell

    objectName: "app-shell"
    // The signed-in library this shell shows (its controllers, sign-out and the end of a deleted
    // account); null only where a test shows the shell on its own.
    property LibraryRootModel root: null
    readonly property alias model: shellModel
    readonly property alias navigator: navigator

    // Index, key, label and icons of the five destinations, in order.
    readonly property var destinations: [
        { key: "home", label: qsTr("Home"), icon: "home", selectedIcon: "home-filled" },
        { key: "search", label: qsTr("Search"), icon: "document-add", selectedIcon: "document-add" },
        { key: "library", label: qsTr("Library"), icon: "page", selectedIcon: "page" },
        { key: "references", label: qsTr("References"), icon: "list-bulleted", selectedIcon: "list-bulleted" },
        { key: "profile", label: qsTr("Profile"), icon: "person-circle", selectedIcon: "person-circle" }
    ]

    // The screen shown, as the shortcuts sheet names it: the page on top (its route name), else the
    // destination.
    readonly property string currentScreen: navigator.depth > 1 && navigator.currentItem
                                            ? navigator.currentItem.objectName
                                            : destinations[shellModel.selectedIndex].key

    function select(index) { shellModel.select(index) }
    // Shows a destination, closing the pages over the tabs first.
    function goTo(index) {
        if (navigator.depth > 1)
            navigator.pop(null, StackView.Immediate)
        shellModel.select(index)
    }

    // Ctrl+1 ... Ctrl+5 go to the five destinations, in their order.
    component DestinationKey: Shortcut {
        required property int tab
        enabled: shell.visible
        onActivated: shell.goTo(tab)
    }
    DestinationKey { sequence: "Ctrl+1"; tab: AppShellModel.Home }
    DestinationKey { sequence: "Ctrl+2"; tab: AppShellModel.Search }
    DestinationKey { sequence: "Ctrl+3"; tab: AppShellModel.Library }
    DestinationKey { sequence: "Ctrl+4"; tab: AppShellModel.References }
    DestinationKey { sequence: "Ctrl+5"; tab: AppShellModel.Profile }
    function openAt(articleId, startBlock) { shellModel.openAt(articleId, startBlock) }
    // A search result: the reader opens at the block and finds the searched words.
    function openAtFinding(articleId, startBlock, findText) { shellModel.openAt(articleId, startBlock, findText) }
    // Ctrl+Shift+F, from any destination or page: the library's search of all text.
    signal searchAllTextRequested()
    // Home's "Import PDF": the library's import dialog.
    signal importRequested()
    Shortcut {
        sequence: "Ctrl+Shift+F"
        enabled: shell.visible
        onActivated: {
            shell.goTo(AppShellModel.Library)
            shell.searchAllTextRequested()
        }
    }

    AppShellModel {
        id: shellModel
        availableWidth: shell.width
        onOpenReaderRequested: (articleId, startBlock, findText) => navigator.push(readerPage, {
            objectName: "reader",
            articleId: articleId,
            startBlock: startBlock,
            findText: findText
        })
    }

    StackView {
        id: navigator
        anchors.fill: parent
        initialItem: tabsPage
    }

    // "Open" on a message about a file already in the library.
    Connections {
        target: shell.root
        function onOpenArticleRequested(articleId) { shell.openAt(articleId, -1) }
        function onShowLibraryRequested() { shellModel.select(AppShellModel.Library) }
    }

    Component {
        id: tabsPage

        Item {
            Loader {
                id: rail
                active: shellModel.wide
                anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
                width: active ? 88 : 0
                sourceComponent: NavRail {
                    destinations: shell.destinations
                    selectedIndex: shellModel.selectedIndex
                    onActivated: index => shellModel.select(index)
                }
            }

            Rectangle {
                id: divider
                visible: shellModel.wide
                anchors { left: rail.right; top: parent.top; bottom: parent.bottom }
                width: visible ? 1 : 0
                color: VelmoTheme.palette.border
            }

            // On narrow windows the screen extends under the floating bar.
            Item {
                id: content
                anchors { left: divider.right; right: parent.right; top: parent.top; bottom: parent.bottom }

                Loader {
                    id: tabLoader
                    anchors.fill: parent
                    sourceComponent: [homeTab, searchTab, libraryTab, referencesTab, profileTab][shellModel.selectedIndex]
                }
            }

            Loader {
                active: !shellModel.wide
                visible: shellModel.barVisible
                anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 12 }
                width: Math.min(parent.width - 24, 560)
                height: 72
                sourceComponent: FloatingNavBar {
                    destinations: shell.destinations
                    selectedIndex: shellModel.selectedIndex
                    backdrop: content
                    onActivated: index => shellModel.select(index)
                }
            }
        }
    }

    Component {
        id: homeTab
        HomePage {
            root: shell.root
            bottomInset: shellModel.wide ? 0 : 96
            onProfile: shellModel.select(AppShellModel.Profile)
            onOpenAt: (articleId, block) => shell.openAt(articleId, block)
            onSearchArticles: shellModel.select(AppShellModel.Search)
            onImportPdf: {
                shellModel.select(AppShellModel.Library)
                shell.importRequested()
            }
        }
    }
    Component {
        id: searchTab
        SearchScreen {
            root: shell.root
            navigator: shell.navigator
            // Room for the floating bar that narrow windows show over the screen.
            bottomInset: shellModel.wide ? 0 : 96
            onProfile: shellModel.select(AppShellModel.Profile)
        }
    }
    Component {
        id: libraryTab
        LibraryScreen {
            id: libraryTabScreen
            root: shell.root
            wide: shellModel.wide
            // Room for the floating bar that narrow windows show over the screen.
            bottomInset: shellModel.wide ? 0 : 96
            onProfile: shellModel.select(AppShellModel.Profile)
            onSearch: shellModel.select(AppShellModel.Search)
            // -1: no block given, the reader restores the stored position.
            onOpenArticle: articleId => shell.openAt(articleId, -1)
            onOpenAt: (articleId, block, findText) => shell.openAtFinding(articleId, block, findText)
            Connections {
                target: shell
                function onSearchAllTextRequested() { libraryTabScreen.searchAllText() }
                function onImportRequested() { libraryTabScreen.importPdfs() }
            }
            onSelectionActive: active => shellModel.hideNavigation = active
            onOpenCollection: (collectionId, actions) => navigator.push(collectionPage, {
                objectName: "collection",
                collectionId: collectionId,
                actions: actions
            })
        }
    }
    Component {
        id: referencesTab
        ReferencesScreen {
            root: shell.root
            navigator: shell.navigator
            bottomInset: shellModel.wide ? 0 : 96
            onProfile: shellModel.select(AppShellModel.Profile)
            onOpenAt: (articleId, startBlock) => shell.openAt(articleId, startBlock)
        }
    }
    Component {
        id: profileTab
        ProfileScreen {
            root: shell.root
            navigator: shell.navigator
            // Room for the floating bar that narrow windows show over the screen.
            bottomInset: shellModel.wide ? 0 : 96
        }
    }

    // A collection's page, pushed by the library's collections view.
    Component {
        id: collectionPage
        CollectionScreen {
            root: shell.root
            wide: shellModel.wide
        }
    }

    // The reader, pushed by open-at and by the library.
    Component {
        id: readerPage
        ReaderScreen {
            root: shell.root
            navigator: shell.navigator
        }
    }
}
