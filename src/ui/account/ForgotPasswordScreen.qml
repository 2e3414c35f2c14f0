import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// Asks for a reset link by e-mail. Starts with the e-mail typed on the sign-in screen.
AccountShell {
    id: screen

    objectName: "forgot-password-screen"
    required property string initialEmail
    readonly property ForgotPasswordModel model: VelmoApp.newForgotPasswordModel(screen, screen.initialEmail)

    // The first field takes the keyboard as the screen opens.
    Component.onCompleted: firstField.forceInputFocus()

    signal closeRequested()
    // The link is on its way: the window replaces this screen by the e-mail-sent page.
    signal linkSent(string email)

    Connections {
        target: screen.model
        function onLinkSent(email) { screen.linkSent(email) }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: -12
        spacing: 4

        AccountBackButton {
            objectName: "forgot-back"
            tip: qsTr("Back")
            onClicked: screen.closeRequested()
        }
        AccountTitle {
            objectName: "forgot-title"
            Layout.fillWidth: true
            size: 22
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            text: qsTr("Recover password")
        }
    }

    AccountBodyText {
        text: qsTr("Enter your account email. We'll send a link to create a new password.")
    }

    AccountField {
        id: firstField
        fieldKey: "forgot-email"
        label: qsTr("Email")
        text: screen.initialEmail
        inputHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        keyAction: "done"
        submit: () => screen.model.submit()
        error: screen.model.hasError
        onTextChanged: screen.model.email = text
    }

    AccountErrorText {
        objectName: "forgot-error"
        text: screen.model.error
    }

    AccountPrimaryButton {
        objectName: "forgot-submit"
        text: qsTr("Send link")
        busy: screen.model.busy
        pressAction: () => screen.model.submit()
    }

    AccountTextButton {
        objectName: "forgot-back-to-sign-in"
        Layout.topMargin: -8
        text: qsTr("Back to sign in")
        pressAction: () => screen.closeRequested()
    }
}
