import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velmo

// Edits an article's bibliographic record: authors (one per line, "family, given"), year, title,
// journal or venue, type, volume, issue, pages, publisher, DOI and link, and whether to discard the
// other automatically gathered data. The title opens scrolled to its start. "Save" replaces
// the record on the server; a failure shows under the form and can be retried. finished(saved)
// follows closing: true after a save, false after "Cancel", Escape or a click outside.
//
// Open it from anywhere for an article:
//     const dialog = biblioComponent.createObject(T.Overlay.overlay, { library: lib, articleId: id })
//     dialog.open()
// It destroys itself once closed when `destroyOnClose` is set (the default).
VelmoDialog {
    id: dialog

    property QtObject library: null
    property string articleId
    property bool destroyOnClose: true
    readonly property alias model: biblio
    property bool savedRecord: false
    signal finished(bool saved)

    objectName: "biblio-dialog"
    title: qsTr("Edit reference data")
    parent: T.Overlay.overlay
    width: Math.min(parent ? parent.width - 48 : 420, 420)
    height: Math.min(implicitHeight, parent ? parent.height - 48 : implicitHeight)
    focus: true
    onAboutToShow: {
        savedRecord = false
        biblio.load()
    }
    onOpened: {
        titleField.cursorPosition = 0
        authorsField.forceActiveFocus()
    }
    onClosed: {
        finished(savedRecord)
        if (destroyOnClose)
            destroy()
    }

    BiblioDialogModel {
        id: biblio
        library: dialog.library
        articleId: dialog.articleId
        onSaved: {
            dialog.savedRecord = true
            dialog.close()
        }
    }

    contentItem: ColumnLayout {
        spacing: 12

        ScrollView {
            id: scroller
            objectName: "biblio-form"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: form.implicitHeight
            contentWidth: availableWidth
            clip: true
            // A scroll view's own bar is placed by the view; a replacement places itself.
            ScrollBar.vertical: VelmoScrollBar {
                parent: scroller
                x: scroller.mirrored ? 0 : scroller.width - width
                y: scroller.topPadding
                height: scroller.availableHeight
            }

            ColumnLayout {
                id: form
                width: scroller.availableWidth
                spacing: 6

                Text { text: qsTr("Authors"); color: VelmoTheme.palette.inkMuted; font.pixelSize: 12 }
                TextArea {
                    id: authorsField
                    objectName: "biblio-authors"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.max(2, Math.min(6, lineCount)) * 21 + 24
                    text: biblio.authors
                    onTextChanged: biblio.authors = text
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 15
                    color: VelmoTheme.palette.ink
                    selectionColor: VelmoTheme.withOpacity(VelmoTheme.palette.primary, 0.30)
                    selectedTextColor: VelmoTheme.palette.ink
                    KeyNavigation.priority: KeyNavigation.BeforeItem
                    KeyNavigation.tab: yearField
                    Accessible.name: qsTr("Authors")
                    background: Rectangle {
                        radius: 12
                        color: VelmoTheme.palette.surfaceMuted
                        border.width: authorsField.activeFocus ? 1.5 : 1
                        border.color: authorsField.activeFocus ? VelmoTheme.palette.primary : VelmoTheme.palette.border
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("One author per line, or separated by commas/semicolons")
                    color: VelmoTheme.palette.inkMuted
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
                Text { Layout.topMargin: 6; text: qsTr("Year"); color: VelmoTheme.palette.inkMuted; font.pixelSize: 12 }
                InputField {
                    id: yearField
                    objectName: "biblio-year"
                    Layout.fillWidth: true
                    text: biblio.year
                    onTextChanged: biblio.year = text
                    inputMethodHints: Qt.ImhDigitsOnly
                    Accessible.name: qsTr("Year")
                }
                Text { Layout.topMargin: 6; text: qsTr("Title"); color: VelmoTheme.palette.inkMuted; font.pixelSize: 12 }
                InputField {
                    id: titleField
                    objectName: "biblio-title"
                    Layout.fillWidth: true
                    text: biblio.title
                    onTextChanged: biblio.title = text
                    Accessible.name: qsTr("Title")
                }
                Text { Layout.topMargin: 6; text: qsTr("Journal / venue"); color: VelmoTheme.palette.inkMuted; font.pixelSize: 12 }
                InputField {
                    objectName: "biblio-venue"
                    Layout.fillWidth: true
                    text: biblio.venue
                    onTextChanged: biblio.venue = text
                    Accessible.name: qsTr("Journal / venue")
                }
                Text { Layout.topMargin: 6; text: qsTr("Type"); color: VelmoTheme.palette.inkMuted; font.pixelSize: 12 }
                ComboBox {
                    id: typeChoice
                    objectName: "biblio-type"
                    Layout.fillWidth: true
                    // In the order of BiblioDialogModel::typeValues.
                    model: [qsTr("Other"), qsTr("Journal article"), qsTr("Conference paper"), qsTr("Book chapter"),
                        qsTr("Book"), qsTr("Report"), qsTr("Thesis"), qsTr("Preprint")]
                    currentIndex: biblio.typeIndex
                    onActivated: index => biblio.typeIndex = index
                    Accessible.name: qsTr("Type")
                    font.pixelSize: 15
                    background: Rectangle {
                        FocusRing { control: typeChoice; radius: parent.radius + 3 }
                        implicitHeight: 48
                        radius: 12
                        color: VelmoTheme.palette.surfaceMuted
                        border.width: typeChoice.visualFocus ? 1.5 : 1
                        border.color: typeChoice.visualFocus ? VelmoTheme.palette.primary : VelmoTheme.palette.border
                    }
                    contentItem: Text {
                        leftPadding: 14
                        rightPadding: typeChoice.indicator.width + 4
                        text: typeChoice.displayText
                        font: typeChoice.font
                        color: VelmoTheme.palette.ink
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                    indicator: VelmoIcon {
                        x: typeChoice.width - width - 10
                        y: (typeChoice.height - height) / 2
                        name: "arrow-drop-down"
                        color: VelmoTheme.palette.inkMuted
                    }
                    delegate: ItemDelegate {
                        required property int index
                        required property string modelData
                        width: typeChoice.width
                        highlighted: typeChoice.highlightedIndex === index
                        contentItem: Text {
                            text: modelData
                            color: VelmoTheme.palette.ink
                            font.pixelSize: 15
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            color: parent.highlighted ? VelmoTheme.palette.surfaceMuted : VelmoTheme.palette.surface
                        }
                    }
                    popup.background: Rectangle {
                        radius: 10
                        color: VelmoTheme.palette.surface
                        border.color: VelmoTheme.palette.border
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    spacing: 8
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        spacing: 6
                        Text { text: qsTr("Volume"); color: VelmoTheme.palette.inkMuted; font.pixelSize: 12 }
                        InputField {
                            objectName: "biblio-volume"
                            Layout.fillWidth: true
                            text: biblio.volume
                            onTextChanged: biblio.volume = text
                            Accessible.name: qsTr("Volume")
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        spacing: 6
                        Text { text: qsTr("Issue"); color: VelmoTheme.palette.inkMuted; font.pixelSize: 12 }
                        InputField {
                            objectName: "biblio-issue"
                            Layout.fillWidth: true
                            text: biblio.issue
                            onTextChanged: biblio.issue = text
                            Accessible.name: qsTr("Issue")
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1.4
                        spacing: 6
                        Text { text: qsTr("Pages"); color: VelmoTheme.palette.inkMuted; font.pixelSize: 12 }
                        InputField {
                            objectName: "biblio-pages"
                            Layout.fillWidth: true
                            text: biblio.pages
                            onTextChanged: biblio.pages = text
                            Accessible.name: qsTr("Pages")
                        }
                    }
                }
                Text { Layout.topMargin: 6; text: qsTr("Publisher"); color: VelmoTheme.palette.inkMuted; font.pixelSize: 12 }
                InputField {
                    objectName: "biblio-publisher"
                    Layout.fillWidth: true
                    text: biblio.publisher
                    onTextChanged: biblio.publisher = text
                    Accessible.name: qsTr("Publisher")
                }
                Text { Layout.topMargin: 6; text: qsTr("DOI"); color: VelmoTheme.palette.inkMuted; font.pixelSize: 12 }
                InputField {
                    objectName: "biblio-doi"
                    Layout.fillWidth: true
                    text: biblio.doi
                    onTextChanged: biblio.doi = text
                    placeholderText: "10.1000/xyz123"
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                    Accessible.name: qsTr("DOI")
                }
                Text { Layout.topMargin: 6; text: qsTr("Link"); color: VelmoTheme.palette.inkMuted; font.pixelSize: 12 }
                InputField {
                    objectName: "biblio-url"
                    Layout.fillWidth: true
                    text: biblio.url
                    onTextChanged: biblio.url = text
                    placeholderText: "https://"
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                    Accessible.name: qsTr("Link")
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    spacing: 4
                    VelmoCheckBox {
                        id: replaceBox
                        objectName: "biblio-replace"
                        Layout.alignment: Qt.AlignTop
                        checked: biblio.replace
                        onToggled: biblio.replace = checked
                        Accessible.name: replaceLabel.text
                        Accessible.description: replaceHint.text
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        spacing: 2
                        Text {
                            id: replaceLabel
                            Layout.fillWidth: true
                            text: qsTr("Discard other automatic data (DOI, pages, journal)")
                            color: VelmoTheme.palette.ink
                            font.pixelSize: 14
                            wrapMode: Text.Wrap
                        }
                        Text {
                            id: replaceHint
                            Layout.fillWidth: true
                            text: qsTr("Check if the automatic data was for a different article")
                            color: VelmoTheme.palette.inkMuted
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                        TapHandler { onTapped: replaceBox.toggle() }
                    }
                }
                Text {
                    objectName: "biblio-error"
                    visible: biblio.error.length > 0
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    text: biblio.error
                    color: VelmoTheme.palette.error
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 8
            Item { Layout.fillWidth: true }
            LinkButton {
                objectName: "biblio-cancel"
                text: qsTr("Cancel")
                onClicked: dialog.close()
            }
            FilledButton {
                objectName: "biblio-save"
                text: qsTr("Save")
                enabled: !biblio.saving
                onClicked: biblio.save()
            }
        }
    }
}
