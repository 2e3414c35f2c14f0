import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The more-options button of a tile or row and its menu: change status, reconvert, edit metadata,
// select, add to collection, download the PDF, delete. Entries whose command the screen's actions
// lack are left out.
IconButton {
    id: button

    property string articleId
    property string readingState
    property ArticleActions actions

    implicitWidth: 36
    implicitHeight: 36
    iconName: "more-horiz"
    tip: qsTr("More options")
    // Menus are made when opened and go when closed: a long shelf keeps no menus in its delegates.
    function openMenu(component) {
        const menu = component.createObject(button)
        menu.closed.connect(() => menu.destroy())
        menu.popup(button, 0, button.height)
        return menu
    }
    onClicked: openMenu(moreComponent)

    component Entry: VelmoMenuItem {
        // Whether the screen offers this entry. The height follows it, not `visible`: an item's
        // visibility is false while its menu is still hidden, and heights taken from it then leave
        // the entries stacked on one another once the menu shows.
        property bool available: true
        visible: available
        implicitHeight: available ? 48 : 0
    }

    Component {
        id: moreComponent
    VelmoMenu {
        objectName: "more-menu"

        Entry {
            objectName: "more-state"
            text: qsTr("Change status")
            onTriggered: button.openMenu(stateComponent)
        }
        Entry {
            objectName: "more-reconvert"
            text: qsTr("Reconvert")
            onTriggered: button.actions.reconvert(button.articleId)
        }
        Entry {
            objectName: "more-biblio"
            text: qsTr("Edit metadata")
            available: !!button.actions && button.actions.hasEditRecord
            onTriggered: button.actions.editRecord(button.articleId)
        }
        Entry {
            objectName: "more-select"
            text: qsTr("Select")
            available: !!button.actions && button.actions.hasSelect
            onTriggered: button.actions.select(button.articleId)
        }
        Entry {
            objectName: "more-collection"
            text: qsTr("Add to collection")
            available: !!button.actions && button.actions.hasAddToCollection
            onTriggered: button.actions.addToCollection(button.articleId)
        }
        Entry {
            objectName: "more-pdf"
            text: qsTr("Download PDF")
            onTriggered: button.actions.savePdf(button.articleId)
        }
        MenuSeparator {
            contentItem: Rectangle { implicitHeight: 1; color: VelmoTheme.palette.border }
        }
        Entry {
            objectName: "more-delete"
            text: qsTr("Delete")
            destructive: true
            onTriggered: button.actions.confirmDelete(button.articleId)
        }
    }
    }

    Component {
        id: stateComponent
        StateMenu {
            objectName: "more-state-menu"
            current: button.readingState
            onChosen: state => button.actions.setReadingState(button.articleId, state)
        }
    }
}
