import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velmo

// A one-field prompt: a title, a text field (focused, with the initial text and an optional label,
// one line or up to maxLines), "Cancel" and "Save". ask() opens it; saved(text) follows "Save"
// (or Enter on a one-line field), with the text trimmed when `trim` is set; cancelled() follows
// "Cancel" or any other way of closing it.
VelmoDialog {
    id: dialog

    property string label
    property int maxLines: 1
    property bool trim: false
    property bool saving: false
    signal saved(string text)
    signal cancelled()

    function ask(initialText, titleText, labelText, lines, trimming) {
        title = titleText
        label = labelText || ""
        maxLines = Math.max(1, lines || 1)
        trim = !!trimming
        saving = false
        singleLine.text = initialText || ""
        multiLine.text = initialText || ""
        open()
    }

    function save() {
        const raw = maxLines > 1 ? multiLine.text : singleLine.text
        saving = true
        close()
        saved(trim ? raw.trim() : raw)
    }

    objectName: "text-prompt"
    parent: T.Overlay.overlay
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    focus: true
    onOpened: {
        const field = maxLines > 1 ? multiLine : singleLine
        field.forceActiveFocus()
        field.cursorPosition = field.text.length
    }
    onClosed: {
        if (!saving)
            cancelled()
    }

    contentItem: ColumnLayout {
        objectName: "text-prompt"
        spacing: 8

        Text {
            visible: dialog.label.length > 0
            text: dialog.label
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 12
        }
        InputField {
            id: singleLine
            objectName: "text-prompt-field"
            visible: dialog.maxLines === 1
            Layout.fillWidth: true
            onAccepted: dialog.save()
        }
        TextArea {
            id: multiLine
            objectName: "text-prompt-area"
            visible: dialog.maxLines > 1
            Layout.fillWidth: true
            Layout.preferredWidth: 200
            Layout.preferredHeight: Math.min(dialog.maxLines, 5) * 22 + 28
            wrapMode: TextEdit.Wrap
            font.pixelSize: 15
            color: VelmoTheme.palette.ink
            selectionColor: VelmoTheme.withOpacity(VelmoTheme.palette.primary, 0.30)
            selectedTextColor: VelmoTheme.palette.ink
            background: Rectangle {
                radius: 12
                color: VelmoTheme.palette.surfaceMuted
                border.width: multiLine.activeFocus ? 1.5 : 1
                border.color: multiLine.activeFocus ? VelmoTheme.palette.primary : VelmoTheme.palette.border
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 8
            Item { Layout.fillWidth: true }
            LinkButton {
                objectName: "text-prompt-cancel"
                text: qsTr("Cancel")
                onClicked: dialog.close()
            }
            FilledButton {
                objectName: "text-prompt-save"
                text: qsTr("Save")
                onClicked: dialog.save()
            }
        }
    }
}
