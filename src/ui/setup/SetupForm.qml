import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// The server form: the address and (optionally, when signed out) a token, checked against the
// server before anything is stored. done() follows a stored connection.
ColumnLayout {
    id: form

    readonly property alias model: setup
    signal done()

    objectName: "setup-form"
    spacing: 8

    SetupModel {
        id: setup
        onDone: form.done()
    }

    BrandTitle {
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 12
        size: 34
    }

    Text {
        text: qsTr("Server address")
        color: VelmoTheme.palette.inkMuted
        font.pixelSize: 13
        font.weight: Font.Medium
    }
    InputField {
        id: urlField
        objectName: "url"
        Layout.fillWidth: true
        text: setup.address
        enabled: !setup.busy
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        onTextEdited: setup.address = text
        onAccepted: tokenField.forceActiveFocus()
    }

    Text {
        Layout.topMargin: 8
        text: qsTr("Token")
        color: VelmoTheme.palette.inkMuted
        font.pixelSize: 13
        font.weight: Font.Medium
    }
    InputField {
        id: tokenField
        objectName: "token"
        Layout.fillWidth: true
        text: setup.token
        enabled: !setup.busy
        echoMode: TextInput.Password
        passwordCharacter: "•"
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        onTextEdited: setup.token = text
        onAccepted: setup.requestConnect()
    }
    Text {
        objectName: "token-help"
        visible: setup.tokenOptional
        Layout.fillWidth: true
        text: qsTr("Optional: leave blank to only change the server and sign in with email and password.")
        color: VelmoTheme.palette.inkMuted
        font.pixelSize: 12
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }

    Text {
        objectName: "setup-error"
        visible: setup.error.length > 0
        Layout.fillWidth: true
        Layout.topMargin: 4
        text: setup.error
        color: VelmoTheme.palette.error
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }

    FilledButton {
        objectName: "setup-connect"
        Layout.fillWidth: true
        Layout.topMargin: 12
        implicitHeight: 48
        enabled: !setup.busy
        opacity: 1
        text: setup.busy ? "" : qsTr("Connect")
        onClicked: setup.requestConnect()
        ProgressRing {
            anchors.centerIn: parent
            visible: setup.busy
            color: VelmoTheme.palette.onPrimary
        }
    }

    Text {
        objectName: "setup-version"
        Layout.fillWidth: true
        Layout.topMargin: 8
        horizontalAlignment: Text.AlignHCenter
        text: setup.versionText
        color: VelmoTheme.palette.inkMuted
        font.pixelSize: 12
    }
}
