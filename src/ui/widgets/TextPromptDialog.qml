import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velmo

// A one-field prompt: a title, a text field (focused, with the initial text and an optional label,
// one line or up to maxLines), "Cancel" and "Save". ask() opens it; saved(text) follows "Save"
// (or Enter on a one-line field), with the text trimmed when `trim` is set; cancelled() follows
// "Cancel" or any other way of closing it.
//
// With `confirmsSave` the prompt stays open after "Save", busy, until its owner answers: finish()
// closes it, fail(message) shows the message under the field and keeps the typed text for another
// try (a save that needs the server, say).
VelmoDialog {
    id: dialog

    property string label
    property int maxLines: 1
    property bool trim: false
    property bool saving: false
    property bool confirmsSave: false
    // Waiting for the owner's answer to "Save".
    property bool busy: false
    // Why the last save failed; shown under the field until the next save.
    property string errorText
    signal saved(string text)
    signal cancelled()

    // The owner's answers to a save with `confirmsSave`.
    function finish() {
        if (!busy)
            return
        busy = false
        saving = true
        close()
    }
    function fail(message) {
        if (!busy)
            return
        busy = false
        errorText = message
        const field = maxLines > 1 ? multiLine : singleLine
        field.forceActiveFocus()
    }

    function ask(initialText, titleText, labelText, lines, trimming) {
        title = titleText
        label = labelText || ""
        maxLines = Math.max(1, lines || 1)
        trim = !!trimming
        saving = false
        busy = false
        errorText = ""
        singleLine.text = initialText || ""
        multiLine.text = initialText || ""
        open()
    }

    function save() {
        if (busy)
            return
        const raw = maxLines > 1 ? multiLine.text : singleLine.text
        if (confirmsSave) {
            errorText = ""
            busy = true
            saved(trim ? raw.trim() : raw)
            return
        }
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
        busy = false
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
            // Enter breaks the line; Ctrl+Enter saves.
            Keys.onPressed: event => {
                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && (event.modifiers & Qt.ControlModifier)) {
                    event.accepted = true
                    dialog.save()
                }
            }
            background: Rectangle {
                radius: 12
                color: VelmoTheme.palette.surfaceMuted
                border.width: multiLine.activeFocus ? 1.5 : 1
                border.color: multiLine.activeFocus ? VelmoTheme.palette.primary : VelmoTheme.palette.border
            }
        }
        Text {
            objectName: "text-prompt-error"
            visible: dialog.errorText.length > 0
            Layout.fillWidth: true
            text: dialog.errorText
            color: VelmoTheme.palette.error
            font.pixelSize: 14
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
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
                enabled: !dialog.busy
                text: qsTr("Save")
                onClicked: dialog.save()
            }
        }
    }
}
