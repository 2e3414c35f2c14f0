import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velmo

// The sources screen as a dialog: 560 wide, 80 % of the window's height, on the surface colour,
// its content clipped to the dialog's rounded shape.
Popup {
    id: dialog

    objectName: "sources-dialog"
    parent: T.Overlay.overlay
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(560, parent ? parent.width - 48 : 560)
    height: parent ? parent.height * 0.8 : 600
    padding: 0

    // The screen paints itself with the dialog's rounded corners, and its list is clipped inside
    // its bar and bottom margin, so nothing shows past the rounded shape.
    contentItem: SourcesScreen {
        objectName: "sources-dialog"
        asDialog: true
        radius: 20
        onBack: dialog.close()
    }
    background: Rectangle {
        radius: 20
        color: VelmoTheme.palette.surface
    }
    T.Overlay.modal: Rectangle { color: VelmoTheme.withOpacity(VelmoTheme.palette.inverseSurface, 0.45) }
}
