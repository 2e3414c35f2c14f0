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
    ScrollBar.vertical: ScrollBar { }
    Accessible.role: Accessible.List

    Keys.onPressed: event => {
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) && currentItem) {
            screen.activate(currentItem.articleId, event.modifiers)
            event.accepted = true
        }
    }
    // The current entry is outlined only while the view or its current entry has the keyboard: a
    // click on a button inside an entry (its state, its menu) gives that button the focus, inside
    // this focus scope, and must not outline the first entry.
    readonly property bool holdsKeys: activeFocus && (Window.activeFocusItem === list || Window.activeFocusItem === currentItem)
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
