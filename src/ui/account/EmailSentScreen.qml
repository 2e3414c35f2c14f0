import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// The reset link is on its way: back to sign-in, send it again, or paste the token by hand.
AccountShell {
    id: screen

    objectName: "email-sent-screen"
    required property string email
    readonly property EmailSentModel model: VelmoApp.newEmailSentModel(screen, screen.email)

    // Back to the first page (the sign-in screen).
    signal backToSignInRequested()
    // A token typed into the token dialog: the window opens the new-password page for it.
    signal tokenEntered(string token)

    Rectangle {
        objectName: "email-sent-badge"
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 72
        implicitHeight: 72
        radius: 36
        color: VelmoTheme.palette.surfaceMuted
        AccountIcon {
            anchors.centerIn: parent
            name: "mail-outline"
            size: 32
            color: VelmoTheme.palette.link
        }
    }

    AccountTitle {
        horizontalAlignment: Text.AlignHCenter
        size: 22
        text: qsTr("Check your email")
    }

    AccountBodyText {
        objectName: "email-sent-text"
        horizontalAlignment: Text.AlignHCenter
        text: qsTr("If an account exists for %1, you'll receive a link in a few minutes. The link is valid for 1 hour.")
              .arg(screen.email)
    }

    AccountErrorText {
        objectName: "email-sent-error"
        horizontalAlignment: Text.AlignHCenter
        text: screen.model.error
    }

    AccountPrimaryButton {
        objectName: "email-sent-back"
        Layout.topMargin: 8
        text: qsTr("Back to sign in")
        pressAction: () => screen.backToSignInRequested()
    }

    AccountTextButton {
        objectName: "resend-link"
        Layout.topMargin: -8
        text: qsTr("Resend link")
        pressAction: screen.model.busy ? null : () => screen.model.submitResend()
    }

    AccountTextButton {
        objectName: "have-token"
        Layout.topMargin: -12
        text: qsTr("I already have the link")
        pixelSize: 13
        color: VelmoTheme.palette.inkMuted
        pressAction: () => tokenDialog.open()
    }

    VelmoDialog {
        id: tokenDialog
        objectName: "token-dialog"
        title: qsTr("Email code")
        onOpened: {
            tokenInput.text = ""
            tokenInput.forceActiveFocus()
        }

        contentItem: ColumnLayout {
            spacing: 8
            Text {
                Layout.fillWidth: true
                text: qsTr("Paste the token from the reset link")
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            InputField {
                id: tokenInput
                objectName: "token"
                Layout.fillWidth: true
                Accessible.name: qsTr("Paste the token from the reset link")
                onAccepted: tokenDialog.continueWithToken()
            }
        }

        footer: Item {
            implicitHeight: 64
            RowLayout {
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.top: parent.top
                spacing: 4
                LinkButton {
                    id: cancelButton
                    objectName: "token-cancel"
                    text: qsTr("Cancel")
                    contentItem: Text {
                        text: cancelButton.text
                        font: cancelButton.font
                        color: VelmoTheme.palette.inkMuted
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: tokenDialog.close()
                }
                LinkButton {
                    objectName: "token-continue"
                    text: qsTr("Continue")
                    onClicked: tokenDialog.continueWithToken()
                }
            }
        }

        function continueWithToken() {
            const token = screen.model.tokenFromInput(tokenInput.text)
            close()
            if (token.length > 0)
                screen.tokenEntered(token)
        }
    }
}
