import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velmo

// Asks for the account's password before deleting it: a hidden input with the focus, "Cancel" and
// "Continue" (Enter continues too). submitted(password) follows "Continue"; cancelled() any other
// way of closing it.
VelmoDialog {
    id: dialog

    property bool submitting: false
    signal submitted(string password)
    signal cancelled()

    function ask() {
        submitting = false
        field.text = ""
        open()
    }

    function submit() {
        submitting = true
        const password = field.text
        field.text = ""
        close()
        submitted(password)
    }

    objectName: "password-dialog"
    parent: T.Overlay.overlay
    title: qsTr("Confirm with password")
    onOpened: field.forceActiveFocus()
    onClosed: {
        field.text = ""
        if (!submitting)
            cancelled()
    }

    contentItem: ColumnLayout {
        objectName: "password-dialog"
        spacing: 8
        Text {
            text: qsTr("Password")
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 12
        }
        InputField {
            id: field
            objectName: "delete-password"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            onAccepted: dialog.submit()
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 8
            Item { Layout.fillWidth: true }
            LinkButton {
                objectName: "password-cancel"
                text: qsTr("Cancel")
                onClicked: dialog.close()
            }
            FilledButton {
                objectName: "password-continue"
                text: qsTr("Continue")
                onClicked: dialog.submit()
            }
        }
    }
}
