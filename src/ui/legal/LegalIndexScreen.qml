import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// Terms and privacy: the version the account accepted and when, the two documents (opened in the
// browser), a mail to the support address, and a word about the user's data.
Rectangle {
    id: screen

    signal back()

    objectName: "legal-index"
    color: VelmoTheme.palette.background

    LegalIndexModel { id: legal }

    // Flat top bar: back and the title.
    Item {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 64
        IconButton {
            objectName: "back-button"
            anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
            tip: qsTr("Back")
            onClicked: screen.back()
            GlyphIcon {
                anchors.centerIn: parent
                name: "arrow-back"
                color: VelmoTheme.palette.ink
            }
        }
        Text {
            anchors { left: parent.left; leftMargin: 64; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            text: qsTr("Terms and privacy")
            color: VelmoTheme.palette.ink
            font.pixelSize: 17
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
    }

    Flickable {
        id: flick
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentHeight: content.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: VelmoScrollBar { }
        Keys.onPressed: event => event.accepted = ScrollKeys.scroll(flick, event.key, event.modifiers)

        ColumnLayout {
            id: content
            x: Math.max(16, (flick.width - width) / 2)
            y: 8
            width: Math.min(flick.width - 32, 560)
            spacing: 12

            Text {
                objectName: "legal-intro"
                Layout.fillWidth: true
                text: qsTr("The texts open in your browser, at %1.").arg(legal.siteHost)
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }

            Rectangle {
                objectName: "legal-accepted-card"
                Layout.fillWidth: true
                implicitHeight: card.implicitHeight + 32
                radius: 16
                color: VelmoTheme.palette.surfaceMuted
                ColumnLayout {
                    id: card
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                    spacing: 4
                    Text {
                        text: qsTr("Accepted version")
                        color: VelmoTheme.palette.inkMuted
                        font.pixelSize: 12
                    }
                    Text {
                        objectName: "legal-accepted-version"
                        Layout.fillWidth: true
                        text: legal.acceptedVersion.length > 0 ? legal.acceptedVersion : qsTr("Not accepted yet")
                        color: VelmoTheme.palette.ink
                        font.pixelSize: 20
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                    }
                    Text {
                        objectName: "legal-accepted-at"
                        visible: legal.acceptedAt.length > 0
                        text: qsTr("Accepted on %1").arg(legal.acceptedAt)
                        color: VelmoTheme.palette.inkMuted
                        font.pixelSize: 13
                    }
                }
            }

            LegalDocRow {
                objectName: "legal-open-terms"
                Layout.fillWidth: true
                Layout.topMargin: 4
                title: qsTr("Terms of use")
                subtitle: qsTr("Version %1").arg(legal.documentVersion)
                onClicked: legal.openTerms()
            }
            LegalDocRow {
                objectName: "legal-open-privacy"
                Layout.fillWidth: true
                title: qsTr("Privacy policy")
                subtitle: qsTr("Version %1").arg(legal.documentVersion)
                onClicked: legal.openPrivacy()
            }
            LegalDocRow {
                objectName: "legal-contact"
                Layout.fillWidth: true
                title: qsTr("Contact and requests about your data")
                subtitle: legal.supportEmail
                onClicked: legal.openContact()
            }

            Text {
                Layout.fillWidth: true
                Layout.topMargin: 12
                text: qsTr("Your data")
                color: VelmoTheme.palette.ink
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("You can delete your account at any time. Copies in encrypted backups are gone within 6 months.")
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 14
                lineHeight: 1.3
                wrapMode: Text.Wrap
            }
        }
    }
}
