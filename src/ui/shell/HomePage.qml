import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// The home tab: what the user is reading (with its progress and a resume button), the newest
// articles, the ones marked to read, and the newest highlights and excerpts; each section hides
// when empty. A library with nothing in it shows a welcome with the two ways to fill it.
Rectangle {
    id: homePage

    // The signed-in library (its controllers); null where a test shows the page alone.
    property LibraryRootModel root: null
    // Room under the content for the shell's floating bar.
    property real bottomInset: 0
    readonly property alias model: home

    signal profile()
    // The reader should open the article at this block (-1: where the user left it).
    signal openAt(string articleId, int block)
    signal importPdf()
    signal searchArticles()

    objectName: "home-screen"
    color: VelmoTheme.palette.background

    HomeModel {
        id: home
        root: homePage.root
    }

    // A section: its title over its content, hidden with nothing to show.
    component Section: Column {
        id: section
        property string title
        property int count: 0
        default property alias content: body.data
        visible: count > 0
        width: parent ? parent.width : 0
        spacing: 10
        Text {
            x: 20
            width: section.width - 40
            text: section.title
            color: VelmoTheme.palette.ink
            font.pixelSize: 18
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        Item {
            id: body
            width: section.width
            height: childrenRect.height
        }
    }

    // A row of covers that scrolls sideways; Left and Right move between them.
    component CoverRow: ListView {
        id: row
        property bool showProgress: false
        width: parent ? parent.width : 0
        height: showProgress ? 272 : 236
        orientation: ListView.Horizontal
        spacing: 14
        leftMargin: 20
        rightMargin: 20
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        activeFocusOnTab: true
        keyNavigationEnabled: true
        currentIndex: -1
        ScrollBar.horizontal: VelmoScrollBar { }
        delegate: AbstractButton {
            id: card
            required property int index
            required property string key
            required property string title
            required property url coverUrl
            required property string byline
            required property double percent
            required property string percentLabel
            objectName: row.objectName + "-" + key
            width: 132
            height: row.height - 12
            hoverEnabled: true
            Accessible.role: Accessible.Button
            Accessible.name: title
            onClicked: homePage.openAt(key, -1)
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            background: FocusRing { control: card; radius: 10; visible: card.visualFocus || (row.activeFocus && row.currentIndex === card.index) }
            contentItem: Column {
                spacing: 6
                CoverImage {
                    width: card.width
                    height: 176
                    source: card.coverUrl
                    title: card.title
                    opacity: card.hovered ? 0.85 : 1
                }
                Text {
                    width: card.width
                    text: card.title
                    color: VelmoTheme.palette.ink
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                VelmoProgressBar {
                    visible: row.showProgress
                    width: card.width
                    height: 4
                    value: card.percent
                }
                Item {
                    visible: row.showProgress
                    width: card.width
                    height: resume.implicitHeight
                    Text {
                        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                        text: card.percentLabel
                        color: VelmoTheme.palette.inkMuted
                        font.pixelSize: 12
                    }
                    // Where the user left it: the reader restores the stored position.
                    LinkButton {
                        id: resume
                        objectName: "resume-" + card.key
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        text: qsTr("Resume")
                        onClicked: homePage.openAt(card.key, -1)
                    }
                }
            }
        }
        Keys.onSpacePressed: if (currentItem) currentItem.clicked()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        BrandAppBar {
            Layout.fillWidth: true
            onProfile: homePage.profile()
        }

        Flickable {
            id: flick
            objectName: "home-flick"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: column.implicitHeight + homePage.bottomInset + 24
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: VelmoScrollBar { }
            Keys.onPressed: event => event.accepted = ScrollKeys.scroll(flick, event.key, event.modifiers)

            Column {
                id: column
                width: flick.width
                spacing: 28

                Text {
                    objectName: "home-title"
                    x: 20
                    width: parent.width - 40
                    topPadding: 8
                    text: qsTr("Home")
                    color: VelmoTheme.palette.ink
                    font.pixelSize: 28
                    font.weight: Font.Bold
                }

                ColumnLayout {
                    objectName: "home-welcome"
                    visible: home.welcome
                    x: 20
                    width: Math.min(parent.width - 40, 520)
                    spacing: 12
                    VelmoIcon {
                        name: "home"
                        size: 48
                        color: VelmoTheme.palette.inkMuted
                    }
                    Text {
                        objectName: "home-welcome-title"
                        Layout.fillWidth: true
                        text: qsTr("Welcome to Velmo")
                        color: VelmoTheme.palette.ink
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                    }
                    Text {
                        Layout.fillWidth: true
                        text: qsTr("Bring in the PDFs you already have, or find articles online. What you read, mark and save will show here.")
                        color: VelmoTheme.palette.inkMuted
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                    }
                    Flow {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        spacing: 12
                        FilledButton {
                            objectName: "home-import"
                            text: qsTr("Import PDF")
                            onClicked: homePage.importPdf()
                        }
                        OutlinedButton {
                            objectName: "home-search"
                            text: qsTr("Search articles")
                            onClicked: homePage.searchArticles()
                        }
                    }
                }

                Section {
                    objectName: "home-continue"
                    title: qsTr("Continue reading")
                    count: home.continueReading.count
                    CoverRow {
                        objectName: "continue"
                        model: home.continueReading
                        showProgress: true
                    }
                }
                Section {
                    objectName: "home-added"
                    title: qsTr("Recently added")
                    count: home.recentlyAdded.count
                    CoverRow {
                        objectName: "added"
                        model: home.recentlyAdded
                    }
                }
                Section {
                    objectName: "home-want"
                    title: qsTr("Want to read")
                    count: home.wantToRead.count
                    CoverRow {
                        objectName: "want"
                        model: home.wantToRead
                    }
                }
                Section {
                    objectName: "home-notes"
                    title: qsTr("Recent highlights and excerpts")
                    count: home.recentNotes.count
                    Column {
                        x: 20
                        width: parent.width - 40
                        spacing: 8
                        Repeater {
                            model: home.recentNotes
                            AbstractButton {
                                id: note
                                required property string key
                                required property string kind
                                required property string passage
                                required property string comment
                                required property string articleId
                                required property string articleTitle
                                required property int block
                                required property string when
                                objectName: "note-" + key
                                width: parent.width
                                padding: 12
                                leftPadding: 26
                                implicitHeight: noteColumn.implicitHeight + topPadding + bottomPadding
                                hoverEnabled: true
                                Accessible.role: Accessible.Button
                                Accessible.name: passage
                                onClicked: homePage.openAt(articleId, block)
                                Keys.onReturnPressed: clicked()
                                Keys.onEnterPressed: clicked()
                                background: Rectangle {
                                    FocusRing { control: note; radius: parent.radius + 3 }
                                    radius: 12
                                    color: note.hovered ? VelmoTheme.palette.surfaceMuted : VelmoTheme.palette.surface
                                    border.width: 1
                                    border.color: VelmoTheme.palette.border
                                    Rectangle {
                                        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; margins: 10 }
                                        width: 3
                                        radius: 2
                                        color: note.kind === "highlight" ? VelmoTheme.palette.warningInk : VelmoTheme.palette.primary
                                    }
                                }
                                contentItem: Column {
                                    id: noteColumn
                                    spacing: 4
                                    Text {
                                        width: note.availableWidth
                                        text: "“" + note.passage + "”"
                                        color: VelmoTheme.palette.ink
                                        font.pixelSize: 14
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 3
                                        elide: Text.ElideRight
                                    }
                                    Text {
                                        width: note.availableWidth
                                        visible: note.comment !== ""
                                        text: note.comment
                                        color: VelmoTheme.palette.inkMuted
                                        font.pixelSize: 13
                                        font.italic: true
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                    }
                                    Text {
                                        width: note.availableWidth
                                        text: (note.kind === "highlight" ? qsTr("Highlight") : qsTr("Excerpt"))
                                              + " · " + note.articleTitle + " · " + note.when
                                        color: VelmoTheme.palette.inkMuted
                                        font.pixelSize: 12
                                        elide: Text.ElideRight
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
