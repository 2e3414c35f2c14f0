import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Window
import Velmo

// The profile destination: the account, the plan, appearance and preferences, the legal pages,
// sign-out and account deletion, the version, and the server form. Two columns when the screen is
// at least 1000 wide, one otherwise. The state and every action live in ProfileModel.
Rectangle {
    id: screen

    // The signed-in library (sign-out and the end of a deleted account); null in isolation.
    property LibraryRootModel root: null
    // Where pages are pushed ("setup", "sources", the legal index); null in isolation.
    property StackView navigator: null
    // Room left at the bottom for the floating navigation bar of narrow windows.
    property real bottomInset: 0
    readonly property alias model: profileModel
    readonly property bool wide: width >= 1000
    readonly property bool windowWide: Window.window ? Window.window.width >= 1000 : wide
    signal openSources()

    objectName: "profile-screen"
    color: VelmoTheme.palette.background

    ProfileModel {
        id: profileModel
        root: screen.root
    }
    Component.onCompleted: profileModel.start()

    // The sources screen, unless whoever shows this screen handles openSources itself.
    onOpenSources: sourcesOpener.open()
    SourcesOpener {
        id: sourcesOpener
        navigator: screen.navigator
    }

    function openServerForm() {
        if (windowWide || !navigator) {
            const dialog = serverDialogComponent.createObject(screen)
            dialog.closed.connect(() => dialog.destroy())
            dialog.open()
        } else {
            navigator.push(setupPage, { objectName: "setup" })
        }
    }

    function openLegal() {
        if (navigator)
            navigator.push(legalPage, { objectName: "legal-index" })
        else
            legalPopup.open()
    }

    function editName() {
        const name = profileModel.nameToEdit()
        if (name.length === 0)
            return
        namePrompt.ask(name, qsTr("Edit profile"), qsTr("Name"), 1, true)
    }

    function confirmSignOut() {
        pendingAction = "sign-out"
        confirm.wide = windowWide
        confirm.ask(qsTr("Sign out?"),
                    qsTr("Your articles, highlights, and references stay saved in your account. The copy downloaded on this device is removed, and anything that couldn't upload before sign-out is lost."),
                    qsTr("Sign out"), true)
    }

    function confirmDeletion() {
        pendingAction = "delete"
        confirm.wide = windowWide
        confirm.ask(qsTr("Delete account?"),
                    qsTr("This permanently deletes your account, articles, and references on the server. The copy on this device is removed too. This cannot be undone."),
                    qsTr("Delete"), true)
    }

    property string pendingAction

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.implicitHeight + 32 + screen.bottomInset
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: VelmoScrollBar { }
        Keys.onPressed: event => event.accepted = ScrollKeys.scroll(flick, event.key, event.modifiers)

        GridLayout {
            id: page
            x: Math.max(16, (flick.width - width) / 2)
            y: 16
            width: screen.wide ? 640 + 24 + 360 : Math.min(flick.width - 32, 640)
            columns: screen.wide ? 2 : 1
            columnSpacing: 24
            rowSpacing: 0

            // Left (or only) column: heading, account, plan, appearance, preferences.
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: screen.wide ? 640 : page.width
                Layout.maximumWidth: 640
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 4
                    Text {
                        Layout.fillWidth: true
                        text: qsTr("Profile")
                        color: VelmoTheme.palette.ink
                        font.pixelSize: 28
                        font.weight: Font.Bold
                    }
                    IconButton {
                        objectName: "profile-server"
                        tip: qsTr("Server")
                        onClicked: screen.openServerForm()
                        GlyphIcon {
                            anchors.centerIn: parent
                            name: "server"
                            color: VelmoTheme.palette.ink
                        }
                    }
                }

                // Account card.
                Rectangle {
                    objectName: "profile-account"
                    Layout.fillWidth: true
                    implicitHeight: 84
                    radius: 12
                    color: VelmoTheme.palette.surface

                    RowLayout {
                        anchors { fill: parent; leftMargin: 16; rightMargin: 8 }
                        spacing: 14
                        ProfileAvatar {
                            source: profileModel.avatarSource
                            loaded: profileModel.avatarLoaded
                            loading: profileModel.loading
                            backdrop: VelmoTheme.palette.surface
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                objectName: "profile-name"
                                Layout.fillWidth: true
                                text: profileModel.displayName
                                color: VelmoTheme.palette.ink
                                font.pixelSize: 17
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                            }
                            Text {
                                objectName: "profile-email"
                                Layout.fillWidth: true
                                visible: text.length > 0
                                text: profileModel.email
                                color: VelmoTheme.palette.inkMuted
                                font.pixelSize: 13
                                elide: Text.ElideRight
                            }
                        }
                        LinkButton {
                            objectName: "profile-edit"
                            visible: profileModel.canEditName
                            text: qsTr("Edit")
                            onClicked: screen.editName()
                        }
                    }
                }

                PlanCard {
                    Layout.fillWidth: true
                    visible: profileModel.showPlan
                    model: profileModel
                }

                SectionTitle {
                    Layout.topMargin: 12
                    text: qsTr("Appearance")
                }
                ThemeToggle {
                    objectName: "profile-theme"
                    Layout.fillWidth: true
                    mode: profileModel.themeMode
                    onChosen: mode => profileModel.setTheme(mode)
                }

                SectionTitle {
                    Layout.topMargin: 12
                    text: qsTr("Preferences")
                }
                ProfileGroup {
                    Layout.fillWidth: true
                    ProfileListItem {
                        objectName: "profile-language"
                        width: parent.width
                        label: qsTr("App language")
                        value: profileModel.languageValue
                        chevron: true
                        onClicked: {
                            languageSheet.current = profileModel.languagePreference
                            languageSheet.open()
                        }
                    }
                    ProfileListItem {
                        objectName: "profile-translate-to"
                        width: parent.width
                        divider: true
                        label: qsTr("Translate articles to")
                        value: qsTr("Portuguese (BR)")
                        chevron: true
                        actionable: false
                    }
                    ProfileListItem {
                        objectName: "profile-reference-format"
                        width: parent.width
                        divider: true
                        label: qsTr("Reference format")
                        value: profileModel.referenceFormat
                        chevron: true
                        actionable: false
                    }
                    ProfileListItem {
                        objectName: "profile-sources"
                        width: parent.width
                        divider: true
                        label: qsTr("Article sources")
                        value: profileModel.sourcesValue
                        chevron: true
                        onClicked: screen.openSources()
                    }
                }

                // Narrow: the account group and the version follow in the same column.
                ColumnLayout {
                    visible: !screen.wide
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    spacing: 12
                    Loader {
                        Layout.fillWidth: true
                        active: !screen.wide
                        sourceComponent: accountGroup
                    }
                    Text {
                        objectName: "profile-version"
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        horizontalAlignment: Text.AlignHCenter
                        text: profileModel.versionText
                        color: VelmoTheme.palette.inkMuted
                        font.pixelSize: 12
                    }
                }
            }

            // Right column (wide only): account actions and about.
            ColumnLayout {
                visible: screen.wide
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 360
                Layout.topMargin: 64
                spacing: 12

                SectionTitle { text: qsTr("Account") }
                Loader {
                    Layout.fillWidth: true
                    active: screen.wide
                    sourceComponent: accountGroup
                }
                SectionTitle {
                    Layout.topMargin: 12
                    text: qsTr("About")
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 56
                    radius: 12
                    color: VelmoTheme.palette.surface
                    Text {
                        objectName: "profile-version-card"
                        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                        text: profileModel.versionText
                        color: VelmoTheme.palette.ink
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }

    Component {
        id: accountGroup
        ProfileGroup {
            ProfileListItem {
                objectName: "profile-legal"
                width: parent.width
                label: qsTr("Terms and privacy")
                chevron: true
                onClicked: screen.openLegal()
            }
            ProfileListItem {
                objectName: "profile-sign-out"
                width: parent.width
                divider: true
                label: qsTr("Sign out")
                // Signing out removes this device's copy and what had not uploaded yet.
                destructive: true
                onClicked: screen.confirmSignOut()
            }
            ProfileListItem {
                objectName: "profile-delete"
                width: parent.width
                divider: true
                label: qsTr("Delete account")
                destructive: true
                onClicked: screen.confirmDeletion()
            }
        }
    }

    LanguageSheet {
        id: languageSheet
        onChosen: code => profileModel.requestLanguage(code)
    }

    // Stays open until the server took the name; a failure shows in it, with the typed name kept.
    TextPromptDialog {
        id: namePrompt
        confirmsSave: true
        onSaved: text => profileModel.requestEditName(text)
    }

    Connections {
        target: profileModel
        function onNameEditFinished(error) {
            if (error.length > 0)
                namePrompt.fail(error)
            else
                namePrompt.finish()
        }
    }

    ConfirmPrompt {
        id: confirm
        onAnswered: yes => {
            if (!yes)
                return
            if (screen.pendingAction === "sign-out")
                profileModel.requestSignOut()
            else if (profileModel.needsPassword)
                passwordDialog.ask()
            else
                profileModel.requestDeleteAccount("")
        }
    }

    PasswordDialog {
        id: passwordDialog
        onSubmitted: password => {
            screen.forceActiveFocus()
            profileModel.requestDeleteAccount(password)
        }
    }

    WorkingDialog {
        text: profileModel.workingText
        visible: profileModel.working
    }

    Component {
        id: serverDialogComponent
        ServerFormDialog {}
    }

    // Without a navigator (the screen shown on its own) the legal index opens over the screen.
    Popup {
        id: legalPopup
        parent: T.Overlay.overlay
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        contentItem: Loader {
            active: legalPopup.visible
            sourceComponent: LegalIndexScreen { onBack: legalPopup.close() }
        }
    }

    Component {
        id: setupPage
        SetupScreen { onBack: screen.navigator.pop() }
    }

    Component {
        id: legalPage
        LegalIndexScreen { onBack: screen.navigator.pop() }
    }
}
