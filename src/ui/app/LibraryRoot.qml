import QtQuick
import Velmo

// The signed-in library of one server address. It shows the shell; the session check, the
// controllers and the background work join here as they are built.
Item {
    id: libraryRoot

    objectName: "library-root"
    required property string serverKey
    readonly property alias shell: appShell

    AppShell {
        id: appShell
        anchors.fill: parent
    }
}
