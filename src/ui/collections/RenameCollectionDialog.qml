import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velmo

// Renames a collection: one focused field with the current name. "Save" and Enter work only while
// the name, trimmed, is not empty; both answer renamed(text) with the text as typed. "Cancel" or
// any other way of closing answers nothing. Destroys itself once closed.
VelmoDialog {
    id: dialog

    property string currentName
    signal renamed(string name)

    function save() {
        if (field.text.trim().length === 0)
            return
        const text = field.text
        close()
        renamed(text)
    }

    objectName: "rename-collection-dialog"
    parent: T.Overlay.overlay
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    title: qsTr("Rename collection")
    focus: true
    onOpened: {
        field.forceActiveFocus()
        field.selectAll()
    }
    onClosed: destroy()

    contentItem: ColumnLayout {
        objectName: "rename-collection-dialog"
        spacing: 8
        Text {
            text: qsTr("Name")
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 12
        }
        InputField {
            id: field
            objectName: "rename-collection-field"
            Layout.fillWidth: true
            Layout.preferredWidth: 320
            text: dialog.currentName
            Accessible.name: qsTr("Name")
            onAccepted: dialog.save()
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 8
            Item { Layout.fillWidth: true }
            LinkButton {
                objectName: "rename-collection-cancel"
                text: qsTr("Cancel")
                onClicked: dialog.close()
            }
            FilledButton {
                objectName: "rename-collection-save"
                enabled: field.text.trim().length > 0
                text: qsTr("Save")
                onClicked: dialog.save()
            }
        }
    }
}
