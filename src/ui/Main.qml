import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The application window. Its home is the sign-in screen without a session and the signed-in
// library with one; the library is keyed by the server address, so a new address builds a fresh
// one. Pages opened over the home (registration, password recovery, the new password of a reset
// link) go onto the window's navigator, so a reset link can open its page over whatever shows,
// signed in or not, and "back to the start" always means the home.
ThemedWindow {
    id: root

    objectName: "velmo-window"
    title: VelmoApp.title
    // The application places the window itself (the last run's size and position, or one that
    // fits the screen) and shows it then; elsewhere it opens at once at this size.
    width: 1280
    height: 820
    minimumWidth: 360
    minimumHeight: 480
    visible: !WindowPlacement.active

    readonly property string homeKey: VelmoApp.configured ? "library:" + VelmoApp.serverKey : "sign-in"
    readonly property alias home: homeLoader.item
    readonly property alias navigator: navigator

    // The key the current home was built for: the change handler can run during creation too, and
    // a home must be built once per key.
    property string builtKey
    // A reset token is waiting for the next frame to be opened.
    property bool resetPending: false

    function rebuildHome() {
        if (homeKey === builtKey && homeLoader.item)
            return
        builtKey = homeKey
        // Pages of the previous home (a registration left open while an OAuth sign-in completed,
        // a new-password page when the session ended) go with it.
        if (navigator.depth > 1)
            navigator.pop(null, StackView.Immediate)
        homeLoader.sourceComponent = null
        homeLoader.sourceComponent = VelmoApp.configured ? libraryRoot : signIn
    }

    // Opens the new-password page for a waiting reset token after the next frame, once.
    function openResetWhenReady() {
        if (VelmoApp.resetToken.length === 0)
            return
        resetPending = true
        root.update()
    }

    // Closes every page over the home; a sign-in screen there shows again clean, with `email`
    // (the address just registered or recovered) filled in.
    function backToSignIn(email) {
        navigator.pop(null)
        if (homeLoader.item && typeof homeLoader.item.reenter === "function")
            homeLoader.item.reenter(email || "")
    }

    // The navigator whose top page the keyboard closes: a page over the home first (registration,
    // recovery, a reset link's page), else a page pushed in the signed-in shell (the reader, the
    // legal documents...). Null while no page is pushed, so the keys do nothing on a home.
    readonly property var pageNavigator: navigator.depth > 1 ? navigator
                                       : homeLoader.item && homeLoader.item.shellNavigator
                                         && homeLoader.item.shellNavigator.depth > 1
                                         ? homeLoader.item.shellNavigator : null
    // A text field has the keyboard: Backspace edits it and does not go back.
    readonly property bool editingText: activeFocusItem !== null && activeFocusItem.cursorPosition !== undefined
                                        && !activeFocusItem.readOnly

    // Closes the page on top, as its back button does.
    function goBack() {
        const pages = pageNavigator
        if (!pages || pages.busy)
            return
        if (pages === navigator && navigator.depth === 2)
            backToSignIn("")
        else
            pages.pop()
    }

    // Ctrl+Q (Cmd+Q on macOS) quits. The keys that go back are handled by the navigator below.
    Shortcut {
        objectName: "quit-shortcut"
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: root.close()
    }

    // F1 and Ctrl+/ list the keys of the screen shown (never while a dialog is open).
    Shortcut {
        objectName: "shortcuts-shortcut"
        sequences: ["F1", "Ctrl+/"]
        onActivated: root.showShortcuts()
    }

    // The screen the keyboard works on, as the shortcuts sheet names it.
    function currentScreen() {
        if (navigator.depth > 1)
            return "account"
        const home = homeLoader.item
        if (home && home.currentScreen !== undefined)
            return home.currentScreen
        return "sign-in"
    }

    property var shortcutsSheet: null
    function showShortcuts() {
        if (shortcutsSheet)
            return
        shortcutsSheet = shortcutsComponent.createObject(navigator, { screen: currentScreen() })
        shortcutsSheet.open()
    }

    Component {
        id: shortcutsComponent
        ShortcutsSheet {
            onClosed: {
                root.shortcutsSheet = null
                destroy()
            }
        }
    }

    onHomeKeyChanged: rebuildHome()
    Component.onCompleted: {
        rebuildHome()
        openResetWhenReady()
    }

    Connections {
        target: VelmoApp
        function onResetTokenChanged() { root.openResetWhenReady() }
    }

    Connections {
        target: root
        enabled: root.resetPending
        function onFrameSwapped() {
            root.resetPending = false
            const token = VelmoApp.takeResetToken()
            if (token.length > 0)
                navigator.push(newPasswordRoute, { token: token })
        }
    }

    StackView {
        id: navigator
        objectName: "window-navigator"
        anchors.fill: parent
        initialItem: homeLoader

        // Ctrl+W (Cmd+W) closes a pushed page, Alt+Left and Backspace go back, for every page
        // pushed here or in the shell. Keys arrive here only when the page (and a text field in
        // it, which keeps its Backspace) left them alone, and never while a dialog is open.
        Keys.onPressed: event => {
            if (root.pageNavigator === null)
                return
            const back = (event.key === Qt.Key_W && event.modifiers === Qt.ControlModifier)
                       || (event.key === Qt.Key_Left && event.modifiers === Qt.AltModifier)
                       || (event.key === Qt.Key_Backspace && event.modifiers === Qt.NoModifier && !root.editingText)
            if (back) {
                event.accepted = true
                root.goBack()
            }
        }
    }

    Loader {
        id: homeLoader
        objectName: "home"
    }

    // PDF files dropped anywhere on the window go to the library's inbox (a hint shows while they
    // are dragged over it).
    FileDropArea {
        anchors.fill: parent
    }

    // The window's transient messages, from any screen or view model (Messages.show).
    SnackBar {
        id: snackBar
        objectName: "window-snack-bar"
        onAction: Messages.triggerAction()
    }

    Connections {
        target: Messages
        function onShown(text) { snackBar.show(text, Messages.actionText) }
    }

    Component {
        id: signIn
        LoginScreen {
            onRegisterRequested: navigator.push(registerRoute)
            onForgotPasswordRequested: email => navigator.push(forgotPasswordRoute, { initialEmail: email })
        }
    }

    Component {
        id: libraryRoot
        LibraryRoot {
            serverKey: VelmoApp.serverKey
        }
    }

    // Route "register".
    Component {
        id: registerRoute
        RegisterScreen {
            onCloseRequested: root.backToSignIn(model.sent ? model.sentEmail : "")
        }
    }

    // Route "forgot-password".
    Component {
        id: forgotPasswordRoute
        ForgotPasswordScreen {
            onCloseRequested: root.backToSignIn("")
            // Going back from the e-mail-sent page leads to sign-in, not to this page.
            onLinkSent: email => navigator.replace(emailSentRoute, { email: email })
        }
    }

    // Route "email-sent".
    Component {
        id: emailSentRoute
        EmailSentScreen {
            onBackToSignInRequested: root.backToSignIn(email)
            onTokenEntered: token => navigator.push(newPasswordRoute, { token: token })
        }
    }

    // Route "new-password".
    Component {
        id: newPasswordRoute
        NewPasswordScreen {
            onSaved: root.backToSignIn("")
        }
    }
}
