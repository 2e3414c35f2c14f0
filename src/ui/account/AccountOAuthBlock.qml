import QtQuick
import QtQuick.Layouts
import Velmo

// The three provider buttons in their fixed order, then "or with email". Every button is always
// shown: whether the server offers a provider is checked by the screen when it is pressed.
ColumnLayout {
    id: block

    property bool busy: false
    signal providerPressed(string provider)

    Layout.fillWidth: true
    spacing: 10

    Repeater {
        model: ["google", "apple", "orcid"]
        delegate: AccountOAuthButton {
            required property string modelData
            provider: modelData
            busy: block.busy
            onPressedProvider: key => block.providerPressed(key)
        }
    }

    AccountOrDivider {
        Layout.topMargin: 8
    }
}
