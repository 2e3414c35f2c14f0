import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// The search tab: the header with the search box, then what the phase calls for (recent searches,
// a loading skeleton, the results with "Load more", or a message), and on wide windows a side panel
// with the sources and a tip. Enter searches, Escape clears, Ctrl+F and "/" go to the search box.
Rectangle {
    id: screen

    property LibraryRootModel root: null
    property StackView navigator: null
    // Room for the floating bar that narrow windows show over the screen.
    property real bottomInset: 0
    readonly property alias model: searchModel
    readonly property bool wide: searchModel.isWide(width)
    signal profile()

    objectName: "search-screen"
    color: VelmoTheme.palette.background

    function focusSearch() {
        searchField.forceActiveFocus()
        searchField.selectAll()
    }

    SearchScreenModel {
        id: searchModel
        root: screen.root
    }

    SourcesOpener {
        id: sourcesOpener
        navigator: screen.navigator
    }

    Shortcut {
        sequences: [StandardKey.Find, "/"]
        enabled: screen.visible
        onActivated: screen.focusSearch()
    }

    Keys.onEscapePressed: searchModel.clear()

    component SectionTitle: Text {
        color: VelmoTheme.palette.ink
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }

    // The sources block: the heading with "Manage", then a chip per enabled source.
    component SourcesBlock: ColumnLayout {
        objectName: "search-sources"
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            SectionTitle { text: qsTr("Your sources"); Layout.fillWidth: true }
            LinkButton {
                objectName: "search-manage-sources"
                text: qsTr("Manage")
                onClicked: sourcesOpener.open()
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: searchModel.sourceNames
                Rectangle {
                    objectName: "source-chip"
                    width: chipText.implicitWidth + 24
                    height: chipText.implicitHeight + 12
                    radius: height / 2
                    color: VelmoTheme.palette.surface
                    border.width: 1
                    border.color: VelmoTheme.palette.border
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: modelData
                        color: VelmoTheme.palette.ink
                        font.pixelSize: 13
                        font.weight: Font.Medium
                    }
                }
            }
        }
    }

    // A centred message: icon, title, text and one button.
    component MessageBlock: Item {
        id: message
        property string icon
        property string title
        property string text
        property string buttonText
        signal activated()
        ColumnLayout {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 440)
            spacing: 12
            VelmoIcon {
                Layout.alignment: Qt.AlignHCenter
                name: message.icon
                size: 56
                color: VelmoTheme.palette.inkMuted
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: message.title
                color: VelmoTheme.palette.ink
                font.pixelSize: 20
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "search-message-text"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                visible: text.length > 0
                text: message.text
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            FilledButton {
                objectName: "search-message-button"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                text: message.buttonText
                onClicked: message.activated()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        BrandAppBar {
            Layout.fillWidth: true
            onProfile: screen.profile()
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                // The header: title, where the search looks, and the search box.
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.topMargin: 8
                    spacing: 6
                    Text {
                        text: qsTr("Search articles")
                        color: VelmoTheme.palette.ink
                        font.pixelSize: 28
                        font.weight: Font.Bold
                    }
                    Text {
                        objectName: "search-sources-line"
                        Layout.fillWidth: true
                        text: searchModel.sourcesLine
                        color: VelmoTheme.palette.inkMuted
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }
                    InputField {
                        id: searchField
                        objectName: "search-field"
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        leftPadding: 44
                        rightPadding: clearButton.visible ? 48 : 14
                        placeholderText: qsTr("Title, author, DOI, or subject")
                        inputMethodHints: Qt.ImhNoPredictiveText
                        Accessible.name: qsTr("Search articles")
                        text: searchModel.text
                        onTextEdited: searchModel.text = text
                        onAccepted: searchModel.search(text)
                        Keys.onEscapePressed: searchModel.clear()
                        VelmoIcon {
                            anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                            name: "search"
                            size: 20
                            color: VelmoTheme.palette.inkMuted
                        }
                        IconButton {
                            id: clearButton
                            objectName: "search-clear"
                            anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
                            visible: searchModel.showClear
                            iconName: "close"
                            tip: qsTr("Clear search")
                            onClicked: {
                                searchModel.clear()
                                searchField.forceActiveFocus()
                            }
                        }
                    }
                }

                Loader {
                    id: content
                    objectName: "search-content"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.topMargin: 12
                    sourceComponent: [initialContent, loadingContent, resultsContent, emptyContent, offlineContent,
                                      errorContent][searchModel.phase]
                }
            }

            Rectangle {
                visible: screen.wide
                Layout.fillHeight: true
                width: 1
                color: VelmoTheme.palette.border
            }

            // The side panel of wide windows.
            Flickable {
                objectName: "search-side"
                visible: screen.wide
                Layout.preferredWidth: 340
                Layout.fillHeight: true
                contentHeight: sideColumn.implicitHeight + 40
                clip: true
                ScrollBar.vertical: VelmoScrollBar { }
                ColumnLayout {
                    id: sideColumn
                    x: 20
                    y: 20
                    width: 300
                    spacing: 20
                    SourcesBlock { Layout.fillWidth: true }
                    Card {
                        objectName: "search-tip"
                        Layout.fillWidth: true
                        implicitHeight: tipColumn.implicitHeight + 32
                        ColumnLayout {
                            id: tipColumn
                            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                            spacing: 8
                            VelmoIcon { name: "lightbulb"; size: 24; color: VelmoTheme.palette.link }
                            Text {
                                Layout.fillWidth: true
                                text: qsTr("Search works better in English")
                                color: VelmoTheme.palette.ink
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                wrapMode: Text.Wrap
                            }
                            Text {
                                Layout.fillWidth: true
                                text: qsTr("Most papers are in English: English terms return more results.")
                                color: VelmoTheme.palette.inkMuted
                                font.pixelSize: 14
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: initialContent
        Flickable {
            contentHeight: initialColumn.implicitHeight + screen.bottomInset + 24
            clip: true
            ScrollBar.vertical: VelmoScrollBar { }
            ColumnLayout {
                id: initialColumn
                x: 20
                width: parent.width - 40
                spacing: 20
                SourcesBlock {
                    visible: !screen.wide
                    Layout.fillWidth: true
                }
                ColumnLayout {
                    objectName: "recent-searches"
                    visible: searchModel.recentSearches.length > 0
                    Layout.fillWidth: true
                    spacing: 0
                    RowLayout {
                        Layout.fillWidth: true
                        SectionTitle { text: qsTr("Recent searches"); Layout.fillWidth: true }
                        LinkButton {
                            objectName: "recent-clear"
                            text: qsTr("Clear")
                            onClicked: searchModel.clearRecentSearches()
                        }
                    }
                    Repeater {
                        model: searchModel.recentSearches
                        ItemDelegate {
                            objectName: "recent-" + index
                            Layout.fillWidth: true
                            implicitHeight: 44
                            text: modelData
                            onClicked: searchModel.search(modelData)
                            background: Rectangle {
                                radius: 8
                                FocusRing { control: parent.parent; inset: 1; radius: 8 }
                                color: parent.down || parent.hovered
                                       ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.06) : "transparent"
                            }
                            contentItem: RowLayout {
                                spacing: 12
                                VelmoIcon { name: "history"; size: 20; color: VelmoTheme.palette.inkMuted }
                                Text {
                                    Layout.fillWidth: true
                                    text: modelData
                                    color: VelmoTheme.palette.ink
                                    font.pixelSize: 15
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: loadingContent
        ColumnLayout {
            spacing: 12
            Text {
                objectName: "search-loading-line"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: searchModel.loadingLine
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 14
                elide: Text.ElideRight
            }
            Repeater {
                model: 3
                Card {
                    objectName: "result-skeleton"
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    implicitHeight: 108
                    Column {
                        anchors { fill: parent; margins: 18 }
                        spacing: 14
                        Repeater {
                            model: [0.9, 0.6, 0.3]
                            Rectangle {
                                width: parent.width * modelData
                                height: 14
                                radius: 7
                                color: VelmoTheme.palette.surfaceMuted
                            }
                        }
                    }
                }
            }
            Item { Layout.fillHeight: true }
        }
    }

    Component {
        id: resultsContent
        ListView {
            id: list
            objectName: "search-results"
            clip: true
            spacing: 12
            model: searchModel.results
            reuseItems: true
            cacheBuffer: 400
            bottomMargin: screen.bottomInset + 16
            ScrollBar.vertical: VelmoScrollBar { }
            activeFocusOnTab: true
            Keys.onPressed: event => event.accepted = ScrollKeys.scroll(list, event.key, event.modifiers)
            header: Text {
                objectName: "search-summary"
                x: 20
                width: list.width - 40
                height: implicitHeight + 12
                text: searchModel.summary
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 14
                elide: Text.ElideRight
            }
            delegate: ResultCard {
                objectName: "result-" + index
                x: 20
                width: ListView.view.width - 40
                title: model.title
                byline: model.byline
                venue: model.venue
                hasPdf: model.hasPdf
                action: model.action
                canOpenPage: model.canOpenPage
                onAdd: searchModel.add(index)
                onOpenPage: searchModel.openPage(index)
            }
            footer: Item {
                width: list.width
                height: searchModel.hasMore ? 76 : 0
                visible: searchModel.hasMore
                ProgressRing {
                    objectName: "search-loading-more"
                    anchors.centerIn: parent
                    visible: searchModel.loadingMore
                    width: 24
                    height: 24
                }
                OutlinedButton {
                    objectName: "search-load-more"
                    anchors.centerIn: parent
                    visible: !searchModel.loadingMore
                    text: qsTr("Load more")
                    onClicked: searchModel.loadMore()
                }
            }
        }
    }

    Component {
        id: emptyContent
        MessageBlock {
            objectName: "search-empty"
            icon: "search-off"
            title: qsTr("Nothing found in your sources")
            text: qsTr("Most papers are in English. Try searching in English, with fewer words, or connect more sources.")
            buttonText: qsTr("Connect sources")
            onActivated: sourcesOpener.open()
        }
    }

    Component {
        id: offlineContent
        MessageBlock {
            objectName: "search-offline"
            icon: "wifi-off"
            title: qsTr("No internet connection")
            text: qsTr("Article search needs the internet. Your Library is still available offline.")
            buttonText: qsTr("Try again")
            onActivated: searchModel.search(searchModel.query)
        }
    }

    Component {
        id: errorContent
        MessageBlock {
            objectName: "search-error"
            icon: "error-outline"
            title: qsTr("Could not search")
            text: searchModel.errorText
            buttonText: qsTr("Try again")
            onActivated: searchModel.search(searchModel.query)
        }
    }
}
