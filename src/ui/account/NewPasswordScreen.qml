import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// Choosing a new password for the token of a reset link. Saving does not sign in: the window
// returns to its first page (the sign-in screen, or the library of a signed-in user).
AccountShell {
    id: screen

    objectName: "new-password-screen"
    required property string token
    readonly property NewPasswordModel model: VelmoApp.newNewPasswordModel(screen, screen.token)

    // The first field takes the keyboard as the screen opens.
    Component.onCompleted: firstField.forceInputFocus()

    signal saved()

    Connections {
        target: screen.model
        function onSaved() { screen.saved() }
    }

    AccountTitle {
        size: 22
        text: qsTr("Create new password")
    }

    AccountBodyText {
        text: qsTr("Choose a password with at least 8 characters. Then sign in on the login screen.")
    }

    AccountField {
        id: firstField
        fieldKey: "new-password"
        label: qsTr("New password")
        obscure: screen.model.obscure
        toggleObscure: () => screen.model.obscure = !screen.model.obscure
        keyAction: "next"
        error: screen.model.hasError
        onTextChanged: screen.model.password = text
    }

    AccountField {
        fieldKey: "confirm-password"
        label: qsTr("Confirm password")
        obscure: screen.model.obscure
        keyAction: "done"
        submit: () => screen.model.submit()
        error: screen.model.hasError
        onTextChanged: screen.model.confirmation = text
    }

    AccountErrorText {
        objectName: "new-password-error"
        text: screen.model.error
    }

    AccountPrimaryButton {
        objectName: "new-password-submit"
        text: qsTr("Save and sign in")
        busy: screen.model.busy
        pressAction: () => screen.model.submit()
    }
}
