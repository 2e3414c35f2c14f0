import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The application window. Its home is the sign-in flow without a session and the signed-in library
// with one; the library is keyed by the server address, so a new address builds a fresh one.
ThemedWindow {
    id: root

    objectName: "velmo-window"
    title: VelmoApp.title
    width: 1280
    height: 820
    minimumWidth: 360
    minimumHeight: 480
    visible: true

    readonly property string homeKey: VelmoApp.configured ? "library:" + VelmoApp.serverKey : "sign-in"
    readonly property alias home: homeLoader.item

    // The key the current home was built for: the change handler can run during creation too, and
    // a home must be built once per key.
    property string builtKey

    function rebuildHome() {
        if (homeKey === builtKey && homeLoader.item)
            return
        builtKey = homeKey
        homeLoader.sourceComponent = null
        homeLoader.sourceComponent = VelmoApp.configured ? libraryRoot : signIn
    }

    onHomeKeyChanged: rebuildHome()
    Component.onCompleted: rebuildHome()

    Loader {
        id: homeLoader
        anchors.fill: parent
    }

    // The window's transient messages, from any screen or view model (Messages.show).
    SnackBar {
        id: snackBar
        objectName: "window-snack-bar"
    }

    Connections {
        target: Messages
        function onShown(text) { snackBar.show(text) }
    }

    Component {
        id: signIn
        SignInPlaceholder {}
    }

    Component {
        id: libraryRoot
        LibraryRoot {
            serverKey: VelmoApp.serverKey
        }
    }
}
