import QtQuick
import QtQuick.Window
import Velmo

// The signed-in library of one server address: progress while it opens, the terms screen when
// the account must accept new terms, then the shell. Sync runs while the window is active.
Item {
    id: libraryRoot

    objectName: "library-root"
    required property string serverKey
    // Made once, when the root is complete (a binding could be re-evaluated and make another).
    property LibraryRootModel model: null

    Binding {
        target: libraryRoot.model
        when: libraryRoot.model !== null && libraryRoot.Window.window !== null
        property: "windowActive"
        value: libraryRoot.Window.active
    }

    Component.onCompleted: {
        model = VelmoApp.newLibraryRoot(libraryRoot)
        model.start()
    }

    // The navigator of the signed-in shell, where the reader and other pages are pushed; null
    // while the shell is not shown.
    readonly property var shellNavigator: rootLoader.item && rootLoader.item.navigator !== undefined
                                          ? rootLoader.item.navigator : null

    // The screen shown, as the shortcuts sheet names it.
    readonly property string currentScreen: !model || !model.ready ? "loading"
                                          : model.termsRequired ? "terms"
                                          : rootLoader.item && rootLoader.item.currentScreen !== undefined
                                            ? rootLoader.item.currentScreen : "loading"

    Loader {
        id: rootLoader
        anchors.fill: parent
        sourceComponent: !libraryRoot.model || !libraryRoot.model.ready ? progressPage
                       : libraryRoot.model.termsRequired ? termsPage : shellPage
    }

    Component {
        id: progressPage
        Rectangle {
            objectName: "library-opening"
            color: VelmoTheme.palette.background
            VelmoProgressBar {
                anchors.centerIn: parent
                width: Math.min(parent.width - 64, 240)
                indeterminate: true
            }
        }
    }

    Component {
        id: termsPage
        TermsAcceptScreen {
            root: libraryRoot.model
            onAccepted: libraryRoot.model.acceptTerms()
            onSignOut: libraryRoot.model.requestSignOut()
        }
    }

    Component {
        id: shellPage
        AppShell {
            id: shell
            root: libraryRoot.model
            // A "velmo://article/..." link (from exported notes) opens its article at the passage.
            function takeOpenLink() {
                const link = VelmoApp.takeOpenLink()
                if (link.articleId !== undefined)
                    shell.openAt(link.articleId, link.block)
            }
            Component.onCompleted: takeOpenLink()
            Connections {
                target: VelmoApp
                function onOpenLinkArrived() { shell.takeOpenLink() }
            }
        }
    }
}
