import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A PDF waiting to be uploaded: its name and "Waiting to upload", or, once the server refused it,
// the reason as stored and a button to dismiss it.
Rectangle {
    id: tile

    // Filled from the uploads model's roles of the same names.
    required property string filename
    required property string error
    required property bool hasError
    signal dismiss()

    implicitHeight: 64
    radius: 12
    color: VelmoTheme.palette.surface
    border.width: 1
    border.color: hasError ? VelmoTheme.withOpacity(VelmoTheme.palette.error, 0.5) : VelmoTheme.palette.border
    Accessible.role: Accessible.ListItem
    Accessible.name: filename
    Accessible.description: subtitle.text

    VelmoIcon {
        id: icon
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
        name: tile.hasError ? "error-outline" : "cloud-upload"
        color: tile.hasError ? VelmoTheme.palette.error : VelmoTheme.palette.inkMuted
    }
    Column {
        anchors { left: icon.right; leftMargin: 14; right: dismissButton.visible ? dismissButton.left : parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
        spacing: 2
        Text {
            width: parent.width
            text: tile.filename
            color: VelmoTheme.palette.ink
            font.pixelSize: 14
            font.weight: Font.DemiBold
            elide: Text.ElideMiddle
        }
        Text {
            id: subtitle
            objectName: "upload-subtitle"
            width: parent.width
            text: tile.hasError ? tile.error : qsTr("Waiting to upload")
            color: tile.hasError ? VelmoTheme.palette.error : VelmoTheme.palette.inkMuted
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }
    LinkButton {
        id: dismissButton
        objectName: "upload-dismiss"
        visible: tile.hasError
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        text: qsTr("Dismiss")
        onClicked: tile.dismiss()
    }
}
