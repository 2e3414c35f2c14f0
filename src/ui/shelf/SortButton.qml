import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The shelf's order and a menu to change it: date added (newest first), title, first author,
// year (newest first), last read. The choice is remembered and collection pages follow it.
IconButton {
    id: button

    // "dateAdded", "title", "firstAuthor", "year" or "lastRead".
    property string sort
    signal chosen(string sort)

    readonly property var choices: [
        { key: "dateAdded", label: qsTr("Date added") },
        { key: "title", label: qsTr("Title") },
        { key: "firstAuthor", label: qsTr("First author") },
        { key: "year", label: qsTr("Year") },
        { key: "lastRead", label: qsTr("Last read") }
    ]

    objectName: "sort"
    iconName: "sort"
    tip: qsTr("Sort")
    onClicked: {
        const menu = menuComponent.createObject(button)
        menu.closed.connect(() => menu.destroy())
        menu.popup(button, 0, button.height)
    }

    Component {
        id: menuComponent
        VelmoMenu {
            objectName: "sort-menu"
            Repeater {
                model: button.choices
                VelmoMenuItem {
                    id: entry
                    required property var modelData
                    readonly property bool current: button.sort === modelData.key
                    objectName: "sort-" + modelData.key
                    text: modelData.label
                    rightPadding: 44
                    Accessible.role: Accessible.RadioButton
                    Accessible.checkable: true
                    Accessible.checked: current
                    onTriggered: button.chosen(modelData.key)
                    // The order in use, marked at the trailing edge.
                    indicator: VelmoIcon {
                        x: entry.width - width - 14
                        y: (entry.height - height) / 2
                        visible: entry.current
                        name: "check"
                        size: 20
                        color: VelmoTheme.palette.primary
                    }
                }
            }
        }
    }
}
