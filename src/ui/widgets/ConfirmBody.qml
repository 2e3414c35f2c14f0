import QtQuick
import QtQuick.Layouts
import Velmo

// The content of a confirmation: a title, an explanation, the filled confirming button and
// "Cancel".
ColumnLayout {
    id: body

    property string title
    property string explanation
    property string confirmLabel
    property bool destructive: false
    signal confirmed()
    signal cancelled()

    spacing: 12

    Text {
        objectName: "confirm-title"
        Layout.fillWidth: true
        text: body.title
        color: VelmoTheme.palette.ink
        font.pixelSize: 20
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
    }
    Text {
        objectName: "confirm-explanation"
        Layout.fillWidth: true
        text: body.explanation
        color: VelmoTheme.palette.inkMuted
        font.pixelSize: 14
        lineHeight: 1.3
        wrapMode: Text.Wrap
    }
    FilledButton {
        objectName: "confirm-yes"
        Layout.fillWidth: true
        Layout.topMargin: 8
        text: body.confirmLabel
        destructive: body.destructive
        onClicked: body.confirmed()
    }
    OutlinedButton {
        objectName: "confirm-no"
        Layout.fillWidth: true
        text: qsTr("Cancel")
        onClicked: body.cancelled()
    }
}
