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
    onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0

    delegate: ShelfRow {
        width: ListView.view.width
        screen: list.screen
        current: list.activeFocus && list.currentIndex === index
        divider: index < list.count - 1
    }
}
