import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Velmo

// Shown in place of the whole application until the account accepts the terms in force: the
// first acceptance (with the account's name and e-mail) or a new version (with what changed).
// The documents open in the browser; acceptance is recorded on the server by TermsAcceptModel.
AccountShell {
    id: screen

    // The library root whose profile asked for acceptance.
    property LibraryRootModel root: null
    readonly property alias model: terms
    // The server recorded the acceptance: the library may show.
    signal accepted()
    signal signOut()

    objectName: "terms-screen"

    TermsAcceptModel {
        id: terms
        root: screen.root
        onTermsAccepted: screen.accepted()
    }

    component InfoBox: Rectangle {
        property string label
        property string value
        Layout.fillWidth: true
        implicitHeight: infoColumn.implicitHeight + 24
        radius: AccountKit.accountRadius(Window.width)
        color: VelmoTheme.palette.surfaceMuted
        ColumnLayout {
            id: infoColumn
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 18; rightMargin: 18 }
            spacing: 2
            Text {
                text: parent.parent.label
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 12
            }
            Text {
                Layout.fillWidth: true
                text: parent.parent.value
                color: VelmoTheme.palette.ink
                font.pixelSize: 16
                elide: Text.ElideRight
            }
        }
    }

    Text {
        objectName: "terms-title"
        Layout.fillWidth: true
        text: terms.firstAcceptance ? qsTr("Almost there") : qsTr("We updated our terms")
        color: VelmoTheme.palette.ink
        font.pixelSize: 28
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
    }
    Text {
        objectName: "terms-explanation"
        Layout.fillWidth: true
        Layout.topMargin: -8
        text: terms.firstAcceptance
              ? qsTr("To create your Velmo account, read and accept the terms.")
              : qsTr("To keep using Velmo, read what changed and accept the new version (%1).").arg(terms.version)
        color: VelmoTheme.palette.inkMuted
        font.pixelSize: 14
        lineHeight: 1.3
        wrapMode: Text.Wrap
    }

    InfoBox {
        objectName: "terms-name"
        visible: terms.firstAcceptance
        label: qsTr("Name")
        value: terms.name
    }
    InfoBox {
        objectName: "terms-email"
        visible: terms.firstAcceptance
        Layout.topMargin: -8
        label: qsTr("Email")
        value: terms.email
    }

    // What changed: these lines exist in Portuguese only and show as they are in both languages.
    Rectangle {
        objectName: "terms-changes"
        visible: !terms.firstAcceptance
        Layout.fillWidth: true
        implicitHeight: changes.implicitHeight + 32
        radius: 16
        color: VelmoTheme.palette.surfaceMuted
        ColumnLayout {
            id: changes
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
            spacing: 8
            Text {
                text: qsTr("What changed")
                color: VelmoTheme.palette.ink
                font.pixelSize: 14
                font.weight: Font.Bold
            }
            Repeater {
                model: [
                    "Limites da beta: 100 MB por PDF, 2 GB por conta e um teto mensal de tradução.",
                    "O texto enviado para tradução vai ao DeepL; não traduza conteúdo confidencial.",
                    "Backups cifrados guardam cópias por até 6 meses."
                ]
                delegate: Text {
                    required property string modelData
                    Layout.fillWidth: true
                    text: "•  " + modelData
                    color: VelmoTheme.palette.ink
                    font.pixelSize: 14
                    lineHeight: 1.25
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    LegalDocRow {
        objectName: "terms-open-terms"
        Layout.fillWidth: true
        title: qsTr("Terms of use")
        subtitle: qsTr("Version %1").arg(terms.version)
        onClicked: terms.openTerms()
    }
    LegalDocRow {
        objectName: "terms-open-privacy"
        Layout.fillWidth: true
        Layout.topMargin: -8
        title: qsTr("Privacy policy")
        subtitle: qsTr("Version %1").arg(terms.version)
        onClicked: terms.openPrivacy()
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 4
        VelmoCheckBox {
            objectName: "terms-accept-check"
            Layout.alignment: Qt.AlignTop
            checked: terms.accepted
            enabled: !terms.busy
            Accessible.name: qsTr("I have read and accept the terms")
            onToggled: {
                terms.accepted = checked
                checked = Qt.binding(() => terms.accepted)
            }
        }
        Text {
            objectName: "terms-accept-text"
            Layout.fillWidth: true
            Layout.topMargin: 9
            textFormat: Text.StyledText
            linkColor: VelmoTheme.palette.link
            text: qsTr("I have read and accept the %1 and the %2.")
                      .arg("<a href=\"terms\"><b>" + qsTr("Terms of use") + "</b></a>")
                      .arg("<a href=\"privacy\"><b>" + qsTr("Privacy policy") + "</b></a>")
            color: VelmoTheme.palette.ink
            font.pixelSize: 14
            lineHeight: 1.25
            wrapMode: Text.Wrap
            onLinkActivated: link => link === "terms" ? terms.openTerms() : terms.openPrivacy()
            HoverHandler {
                cursorShape: parent.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }
    }

    AccountErrorText {
        objectName: "terms-error"
        text: terms.error
    }

    AccountPrimaryButton {
        objectName: "terms-accept"
        text: qsTr("Accept and continue")
        busy: terms.busy
        pressAction: terms.canAccept ? function() { terms.requestAccept() } : null
    }
    AccountTextButton {
        objectName: "terms-sign-out"
        Layout.topMargin: -8
        text: terms.firstAcceptance ? qsTr("Cancel and sign out") : qsTr("Sign out")
        pressAction: terms.busy ? null : function() { screen.signOut() }
    }
}
