import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velmo

// The library tab's collections: a grid of cards (two columns below 1000 wide, else the shelf's
// rule), under a header with the summary and "+ New collection"; or, without collections, an
// empty state whose button creates the first one.
Item {
    id: view

    property LibraryRootModel root: null
    property real bottomInset: 0
    readonly property alias model: viewModel

    // A card was chosen: the owner opens the collection's page.
    signal openCollection(string collectionId)

    function newCollection() {
        if (!viewModel.annotations)
            return
        const sheet = newSheetComponent.createObject(T.Overlay.overlay,
                                                     { library: viewModel.library, annotations: viewModel.annotations })
        sheet.start("", [])
    }

    CollectionsViewModel {
        id: viewModel
        root: view.root
    }

    // No collection yet.
    Flickable {
        objectName: "collections-empty"
        visible: viewModel.empty
        anchors.fill: parent
        contentHeight: Math.max(height, emptyColumn.implicitHeight + 48)
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds

        ColumnLayout {
            id: emptyColumn
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            spacing: 12

            VelmoIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "folder"
                size: 56
                color: VelmoTheme.palette.inkMuted
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("No collections yet")
                color: VelmoTheme.palette.ink
                font.pixelSize: 20
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Group articles by topic, discipline, or project.")
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            FilledButton {
                objectName: "collections-empty-new"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                text: qsTr("+ New collection")
                onClicked: view.newCollection()
            }
        }
    }

    GridView {
        id: grid
        objectName: "collections-view"
        visible: !viewModel.empty
        anchors.fill: parent
        readonly property real available: Math.max(0, width - 32)
        readonly property int columns: viewModel.columnsFor(width)
        readonly property real cardWidth: viewModel.cardWidth(width)

        leftMargin: 16
        rightMargin: 16
        topMargin: 4
        bottomMargin: 24 + view.bottomInset
        cellWidth: available / Math.max(1, columns)
        cellHeight: viewModel.cardHeight(width) + 12
        // Always scrollable, even with few cards.
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        activeFocusOnTab: true
        keyNavigationEnabled: true
        currentIndex: -1
        ScrollBar.vertical: VelmoScrollBar { }
        Accessible.role: Accessible.List
        model: viewModel.cards

        Keys.onPressed: event => {
            // The arrows, Page Up/Down, Home and End move the current card and keep it in sight.
            if (ScrollKeys.moveCurrent(grid, event.key, event.modifiers, grid.columns)) {
                event.accepted = true
                return
            }
            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) && currentItem) {
                view.openCollection(currentItem.collectionId)
                event.accepted = true
            }
        }
        onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0

        header: Item {
            width: grid.available
            height: 72
            Column {
                anchors { left: parent.left; right: newButton.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                Text {
                    width: parent.width
                    text: qsTr("Collections")
                    color: VelmoTheme.palette.ink
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    Accessible.role: Accessible.Heading
                }
                Text {
                    objectName: "collections-summary"
                    width: parent.width
                    text: viewModel.summary
                    color: VelmoTheme.palette.inkMuted
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
            }
            LinkButton {
                id: newButton
                objectName: "collections-new"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                text: qsTr("+ New collection")
                onClicked: view.newCollection()
            }
        }

        delegate: Item {
            id: cell
            required property int index
            required property string key
            required property string name
            required property string color
            required property int count
            required property string subtitle
            required property var covers
            readonly property string collectionId: key
            width: grid.cellWidth
            height: grid.cellHeight

            CollectionCard {
                x: (cell.index % Math.max(1, grid.columns)) * 12 / Math.max(1, grid.columns)
                width: grid.cardWidth
                height: grid.cardWidth + 52
                collectionId: cell.key
                name: cell.name
                colorName: cell.color
                count: cell.count
                subtitle: cell.subtitle
                covers: cell.covers
                decodeWidth: Math.ceil(grid.cardWidth / 2 * Screen.devicePixelRatio)
                onClicked: view.openCollection(cell.key)
            }
        }
    }

    Component {
        id: newSheetComponent
        NewCollectionSheet { }
    }
}
