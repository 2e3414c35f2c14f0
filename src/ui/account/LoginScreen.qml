import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// The sign-in screen: providers, e-mail and password, the recovery link and the way to create an
// account. The window opens the routes it asks for.
AccountShell {
    id: screen

    objectName: "sign-in"
    readonly property LoginModel model: VelmoApp.newLoginModel(screen)

    // The first field takes the keyboard as the screen opens.
    Component.onCompleted: firstField.forceInputFocus()

    // Shown again after the pages over it closed: clean, with the e-mail it was given (the one
    // just registered or recovered) filled in and the keyboard in the field that needs typing.
    function reenter(email) {
        model.reenter(email || "")
        firstField.text = model.email
        passwordField.text = ""
        if (model.email.trim().length > 0)
            passwordField.forceInputFocus()
        else
            firstField.forceInputFocus()
    }

    signal registerRequested()
    signal forgotPasswordRequested(string email)

    footer: Component {
        AbstractButton {
            id: registerLink
            objectName: "register-link"
            hoverEnabled: true
            implicitHeight: 44
            Accessible.role: Accessible.Link
            Accessible.name: question.text + answer.text
            onClicked: screen.registerRequested()
            contentItem: Item {
                implicitHeight: footerRow.implicitHeight
                Row {
                    id: footerRow
                    anchors.centerIn: parent
                    Text {
                        id: question
                        text: qsTr("Don't have an account? ")
                        color: VelmoTheme.palette.inkMuted
                        font.pixelSize: 15
                    }
                    Text {
                        id: answer
                        text: qsTr("Create account")
                        color: VelmoTheme.palette.link
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        font.underline: registerLink.hovered
                    }
                }
            }
            FocusRing { radius: 6 }
            background: null
        }
    }

    // Heading: the title on a wide window, the word mark on a narrow one.
    ColumnLayout {
        Layout.fillWidth: true
        Layout.bottomMargin: 8
        spacing: 8

        AccountTitle {
            objectName: "login-title"
            visible: screen.wide
            size: 26
            text: qsTr("Sign in to Velmo")
        }
        BrandTitle {
            visible: !screen.wide
            Layout.alignment: Qt.AlignHCenter
            size: 34
        }
        AccountBodyText {
            objectName: "login-subtitle"
            horizontalAlignment: screen.wide ? Text.AlignLeft : Text.AlignHCenter
            text: qsTr("Your articles, highlights, and references on all your devices.")
        }
    }

    AccountOAuthBlock {
        busy: screen.model.busy
        onProviderPressed: provider => screen.model.continueWith(provider)
    }

    AccountField {
        id: firstField
        fieldKey: "login-email"
        label: qsTr("Email")
        inputHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        keyAction: "next"
        error: screen.model.hasError
        onTextChanged: screen.model.email = text
    }

    AccountField {
        id: passwordField
        fieldKey: "login-password"
        label: qsTr("Password")
        obscure: screen.model.obscure
        toggleObscure: () => screen.model.obscure = !screen.model.obscure
        keyAction: "done"
        submit: () => screen.model.submit()
        error: screen.model.hasError
        onTextChanged: screen.model.password = text
    }

    AccountErrorText {
        objectName: "login-error"
        text: screen.model.error
    }

    LinkButton {
        objectName: "forgot-link"
        Layout.alignment: Qt.AlignRight
        Layout.topMargin: -8
        // The label, not the button's padding, lines up with the fields' edge.
        Layout.rightMargin: -rightPadding
        enabled: !screen.model.busy
        text: qsTr("Forgot my password")
        onClicked: screen.forgotPasswordRequested(screen.model.trimmedEmail())
    }

    AccountPrimaryButton {
        objectName: "login-submit"
        text: qsTr("Sign in")
        busy: screen.model.busy
        pressAction: () => screen.model.submit()
    }
}
