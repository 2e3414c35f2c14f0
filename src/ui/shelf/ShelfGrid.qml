import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The responsive cover grid: 3 to 7 columns by width, tiles of cover ratio 0.74 over a 40-pixel
// status row, built as they scroll into view. Arrow keys move between tiles; Enter or Space does
// what a click does.
GridView {
    id: grid

    property LibraryScreenModel screen
    // Room kept free under the last row (the floating bar, the selection bar).
    property real bottomInset: 0
    readonly property real available: Math.max(0, width - 32)
    readonly property int columns: screen ? screen.columnsFor(available) : 3
    readonly property real tileWidth: screen ? screen.tileWidth(available) : 100
    readonly property real tileHeight: screen ? screen.tileHeight(available) : 175
    readonly property int decodeWidth: screen ? screen.coverDecodeWidth(available, Screen.devicePixelRatio) : 360

    objectName: "shelf-grid"
    leftMargin: 16
    rightMargin: 16
    bottomMargin: 24 + bottomInset
    cellWidth: columns > 0 ? available / columns : available
    cellHeight: tileHeight + 12
    clip: true
    activeFocusOnTab: true
    keyNavigationEnabled: true
    currentIndex: -1
    boundsBehavior: Flickable.DragOverBounds
    ScrollBar.vertical: VelmoScrollBar { }
    Accessible.role: Accessible.List

    Keys.onPressed: event => {
        keyboardHere = true
        // The arrows, Page Up/Down, Home and End move the current entry and keep it in sight.
        if (ScrollKeys.moveCurrent(grid, event.key, event.modifiers, grid.columns)) {
            event.accepted = true
            return
        }
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) && currentItem) {
            screen.activate(currentItem.articleId, event.modifiers)
            event.accepted = true
        }
    }
    // The header (upload tiles, filters) grows and shrinks above the first entry, which stays put:
    // a view that showed its top keeps showing it, so a new upload tile is not hidden above it.
    property real originSeen: originY
    onOriginYChanged: {
        if (!moving && Math.abs(contentY - originSeen) < 1)
            contentY = originY
        originSeen = originY
    }

    // The keyboard went to the header (the search box, the filters): the view keeps no current
    // entry meanwhile, or a change of the shelf under the typing (a filtered-out entry, an article
    // from a sync pass) would make an entry current again and hand it the focus.
    Connections {
        target: grid.Window.window
        function onActiveFocusItemChanged() {
            const focused = grid.Window.window ? grid.Window.window.activeFocusItem : null
            if (focused && grid.headerItem && ScrollKeys.isWithin(focused, grid.headerItem))
                grid.currentIndex = -1
        }
    }

    // The current entry is outlined only while the keyboard works in the view: after a key pressed
    // in it, or the release of the Tab that brought the focus here. A click on a button in an entry or
    // in the header (a state, a filter, a menu) also puts the focus inside this focus scope, and
    // falls back to the view when that button goes away; neither outlines the first entry.
    property bool keyboardHere: false
    readonly property bool holdsKeys: activeFocus && keyboardHere
    onActiveFocusChanged: if (!activeFocus) keyboardHere = false
    Keys.onReleased: event => {
        if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)
            keyboardHere = true
        event.accepted = false
    }
    // Later, not inside the change: making an entry current moves the focus to it.
    onHoldsKeysChanged: if (holdsKeys) Qt.callLater(grid.takeFirstIfNone)
    function takeFirstIfNone() {
        if (holdsKeys && currentIndex < 0 && count > 0)
            currentIndex = 0
    }

    delegate: Item {
        id: cell
        required property int index
        required property var model
        width: grid.cellWidth
        height: grid.cellHeight
        readonly property string articleId: model.articleId

        ShelfTile {
            // Cells share the width evenly; a tile in column c sits 12 c / n to the right of its
            // cell, so that the gaps between tiles are 12 and the outer edges flush.
            x: (cell.index % Math.max(1, grid.columns)) * 12 / Math.max(1, grid.columns)
            width: grid.tileWidth
            height: grid.tileHeight
            index: cell.index
            articleId: cell.model.articleId
            title: cell.model.title
            tileName: cell.model.tileName
            stateKey: cell.model.stateKey
            shortStatus: cell.model.shortStatus
            percentLabel: cell.model.percentLabel
            veil: cell.model.veil
            error: cell.model.error
            topics: cell.model.topics
            coverUrl: cell.model.coverUrl
            selected: cell.model.selected
            screen: grid.screen
            decodeWidth: grid.decodeWidth
            current: grid.holdsKeys && grid.currentIndex === cell.index
        }
    }
}
