import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Velmo

// The page every account screen (sign-in, registration, password recovery, terms) is built on.
//
// The kit's API (all pieces are stateless; the screens hold the state in their view models):
//   AccountKit.accountWide(Window.width)    true from a window width of 1000 on
//   AccountKit.accountRadius(Window.width)  corner radius of fields and buttons: 12 wide, 28 narrow
//   AccountShell        the page. Its children form the content column (at most 400 wide, centred,
//                       scrollable; give them Layout.fillWidth). `footer`: optional Component shown
//                       under the content (pinned at the bottom on a narrow window). `wide`: the
//                       layout in use (read only). Wide windows get the brand panel on the left.
//   AccountField        label, text, obscure, toggleObscure (function or null: shows Show/Hide),
//                       inputHints (keyboard hints), keyAction ("next" moves focus on, "done" calls submit),
//                       submit (function or null), error (bool), fieldKey (objectName of the input).
//                       input: the TextInput inside; forceInputFocus() focuses it.
//   AccountPrimaryButton  text, pressAction (function, or null = disabled), busy (disabled, shows a ring)
//   AccountTextButton   text, pressAction (function, or null = disabled), pixelSize (15), color (link)
//   AccountOrDivider    the "or with email" row
//   AccountOAuthBlock   busy; signal providerPressed(string provider); google, apple, orcid buttons
//                       and the divider
//   AccountOAuthButton  provider, busy; signal pressedProvider(string provider); key "oauth-<provider>"
//   AccountOAuthLogo    provider, size (20); key "oauth-logo-<provider>"
//   AccountErrorText    text (hidden when empty), in the error colour at size 14
Rectangle {
    id: shell

    default property alias content: column.data
    property Component footer: null
    readonly property bool wide: AccountKit.accountWide(Window.width)
    // The width the content column gets.
    readonly property real columnWidth: Math.min(400, Math.max(0, scrollArea.width - 48))

    color: VelmoTheme.palette.background

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // The brand panel of the wide layout.
        Rectangle {
            objectName: "account-brand-panel"
            visible: shell.wide
            Layout.preferredWidth: 560
            Layout.fillHeight: true
            color: VelmoTheme.palette.surface

            ColumnLayout {
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 64
                anchors.rightMargin: 64
                spacing: 0

                BrandTitle { size: 48 }

                Text {
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    text: qsTr("Read research papers at your pace, mark what matters, and cite without rework.")
                    color: VelmoTheme.palette.inkMuted
                    font.pixelSize: 18
                    lineHeight: 1.25
                    wrapMode: Text.Wrap
                }

                Repeater {
                    model: [
                        qsTr("Clean, comfortable PDF text to read"),
                        qsTr("Saved excerpts become ABNT, APA, or IEEE citations"),
                        qsTr("Full-article translation, offline too"),
                        qsTr("Everything synced on phone, tablet, and computer")
                    ]
                    delegate: RowLayout {
                        required property string modelData
                        required property int index
                        Layout.fillWidth: true
                        Layout.topMargin: index === 0 ? 36 : 14
                        spacing: 12
                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 7
                            width: 6
                            height: 6
                            radius: 3
                            color: VelmoTheme.palette.primary
                        }
                        Text {
                            Layout.fillWidth: true
                            text: modelData
                            color: VelmoTheme.palette.ink
                            font.pixelSize: 15
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Flickable {
                id: scrollArea
                objectName: "account-scroll"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentWidth: width
                contentHeight: Math.max(height, stack.implicitHeight + 64)
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: VelmoScrollBar { }
                Keys.onPressed: event => event.accepted = ScrollKeys.scroll(scrollArea, event.key, event.modifiers)

                // The content, centred in the visible area while it fits.
                Column {
                    id: stack
                    x: (scrollArea.width - width) / 2
                    y: Math.max(32, (scrollArea.height - implicitHeight) / 2)
                    width: shell.columnWidth
                    spacing: 24

                    ColumnLayout {
                        id: column
                        objectName: "account-content"
                        width: parent.width
                        spacing: 16
                    }

                    Loader {
                        objectName: "account-footer-inline"
                        width: parent.width
                        active: shell.wide && shell.footer !== null
                        visible: active
                        sourceComponent: shell.footer
                    }
                }
            }

            // The footer of the narrow layout stays in view while the content scrolls.
            Loader {
                objectName: "account-footer-pinned"
                Layout.fillWidth: true
                Layout.maximumWidth: 400
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.bottomMargin: 16
                active: !shell.wide && shell.footer !== null
                visible: active
                sourceComponent: shell.footer
            }
        }
    }
}
