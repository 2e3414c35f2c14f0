import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Velmo

// Creating an account: providers, name, e-mail, password with confirmation and the terms; once the
// account exists, a page saying that a confirmation link is on its way.
AccountShell {
    id: screen

    objectName: "register-screen"
    readonly property RegisterModel model: VelmoApp.newRegisterModel(screen)

    // Back to the sign-in screen.
    signal closeRequested()

    // The first field takes the keyboard as the screen opens.
    Component.onCompleted: firstField.forceInputFocus()

    footer: screen.model.sent ? null : signInFooter

    Component {
        id: signInFooter
        AbstractButton {
            id: signInLink
            objectName: "sign-in-link"
            hoverEnabled: true
            implicitHeight: 44
            Accessible.role: Accessible.Link
            Accessible.name: question.text + answer.text
            onClicked: screen.closeRequested()
            contentItem: Item {
                implicitHeight: footerRow.implicitHeight
                Row {
                    id: footerRow
                    anchors.centerIn: parent
                    Text {
                        id: question
                        text: qsTr("Already have an account? ")
                        color: VelmoTheme.palette.inkMuted
                        font.pixelSize: 15
                    }
                    Text {
                        id: answer
                        text: qsTr("Sign in")
                        color: VelmoTheme.palette.link
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        font.underline: signInLink.hovered
                    }
                }
            }
            FocusRing { radius: 6 }
            background: null
        }
    }

    // The form.
    ColumnLayout {
        objectName: "register-form"
        visible: !screen.model.sent
        Layout.fillWidth: true
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            spacing: 8
            AccountTitle {
                size: screen.wide ? 26 : 22
                horizontalAlignment: screen.wide ? Text.AlignLeft : Text.AlignHCenter
                text: qsTr("Create account")
            }
            AccountBodyText {
                horizontalAlignment: screen.wide ? Text.AlignLeft : Text.AlignHCenter
                text: qsTr("Keep your articles and sync between phone, tablet, and computer.")
            }
        }

        AccountOAuthBlock {
            busy: screen.model.busy
            onProviderPressed: provider => screen.model.continueWith(provider)
        }

        AccountField {
            id: firstField
            fieldKey: "register-name"
            label: qsTr("Name")
            keyAction: "next"
            error: screen.model.hasError
            onTextChanged: screen.model.name = text
        }

        AccountField {
            fieldKey: "register-email"
            label: qsTr("Email")
            inputHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            keyAction: "next"
            error: screen.model.hasError
            onTextChanged: screen.model.email = text
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            AccountField {
                fieldKey: "register-password"
                label: qsTr("Password")
                obscure: screen.model.obscure
                toggleObscure: () => screen.model.obscure = !screen.model.obscure
                keyAction: "next"
                error: screen.model.hasError
                onTextChanged: screen.model.password = text
            }
            Text {
                objectName: "password-hint"
                Layout.fillWidth: true
                // In line with the fields' labels.
                Layout.leftMargin: AccountKit.accountRadius(Window.width) > 20 ? 22 : 16
                text: qsTr("At least 8 characters.")
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }

        AccountField {
            fieldKey: "register-confirm"
            label: qsTr("Confirm password")
            obscure: screen.model.obscure
            keyAction: "done"
            submit: () => screen.model.submit()
            error: screen.model.hasError
            onTextChanged: screen.model.confirmation = text
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 4

            VelmoCheckBox {
                objectName: "register-terms"
                Layout.alignment: Qt.AlignTop
                padding: 2
                enabled: !screen.model.busy
                checked: screen.model.acceptedTerms
                onToggled: screen.model.acceptedTerms = checked
                Accessible.name: qsTr("I have read and accept the ") + qsTr("Terms of use") + qsTr(" and the ")
                                 + qsTr("Privacy policy") + "."
            }

            Flow {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 0

                Text {
                    text: qsTr("I have read and accept the ")
                    color: VelmoTheme.palette.ink
                    font.pixelSize: 14
                }
                AccountInlineLink {
                    objectName: "link-terms"
                    text: qsTr("Terms of use")
                    onClicked: screen.model.openTerms()
                }
                Text {
                    text: qsTr(" and the ")
                    color: VelmoTheme.palette.ink
                    font.pixelSize: 14
                }
                AccountInlineLink {
                    objectName: "link-privacy"
                    text: qsTr("Privacy policy")
                    onClicked: screen.model.openPrivacy()
                }
                Text {
                    text: "."
                    color: VelmoTheme.palette.ink
                    font.pixelSize: 14
                }
            }
        }

        AccountErrorText {
            objectName: "register-error"
            text: screen.model.error
        }

        AccountPrimaryButton {
            objectName: "register-submit"
            text: qsTr("Create account")
            busy: screen.model.busy
            pressAction: screen.model.acceptedTerms ? () => screen.model.submit() : null
        }
    }

    // The confirmation view.
    ColumnLayout {
        objectName: "register-sent"
        visible: screen.model.sent
        Layout.fillWidth: true
        spacing: 16

        // A server that verifies accounts at once sent no link: the account signs in now.
        AccountTitle {
            objectName: "register-sent-title"
            size: screen.wide ? 26 : 22
            horizontalAlignment: screen.wide ? Text.AlignLeft : Text.AlignHCenter
            text: screen.model.verified ? qsTr("Your account is ready") : qsTr("Confirm your email")
        }
        AccountBodyText {
            objectName: "register-sent-text"
            horizontalAlignment: screen.wide ? Text.AlignLeft : Text.AlignHCenter
            text: screen.model.verified
                  ? qsTr("The account for %1 is active. Sign in to start.").arg(screen.model.sentEmail)
                  : qsTr("We sent a link to %1. Open it to activate your account, then sign in.").arg(screen.model.sentEmail)
        }
        AccountPrimaryButton {
            objectName: "register-back"
            Layout.topMargin: 8
            text: screen.model.verified ? qsTr("Sign in") : qsTr("Back to sign in")
            pressAction: () => screen.closeRequested()
        }
    }
}
