import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The one-column list of articles, rows built as they scroll into view. Up and Down move between
// rows; Enter or Space does what a click does.
ListView {
    id: list

    property LibraryScreenModel screen
    property real bottomInset: 0

    objectName: "shelf-list"
    bottomMargin: 24 + bottomInset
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
        if (ScrollKeys.moveCurrent(list, event.key, event.modifiers, 1)) {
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
        target: list.Window.window
        function onActiveFocusItemChanged() {
            const focused = list.Window.window ? list.Window.window.activeFocusItem : null
            if (focused && list.headerItem && ScrollKeys.isWithin(focused, list.headerItem))
                list.currentIndex = -1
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
    onHoldsKeysChanged: if (holdsKeys) Qt.callLater(list.takeFirstIfNone)
    function takeFirstIfNone() {
        if (holdsKeys && currentIndex < 0 && count > 0)
            currentIndex = 0
    }

    delegate: ShelfRow {
        width: ListView.view.width
        screen: list.screen
        current: list.holdsKeys && list.currentIndex === index
        divider: index < list.count - 1
    }
}
