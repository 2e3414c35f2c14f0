import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// The filter block above the shelf: a title search (a square button that opens into a field), the
// summary of the filter and its count, the reading-state dots, and the journal and topic chips that
// open their pickers. It edits the screen's query and filters nothing itself.
Column {
    id: filters

    property LibraryScreenModel screen
    // The search box is open; at creation, when the query already has text (without the focus).
    property bool searching: screen ? screen.queryText !== "" : false
    property bool focusOnOpen: false
    // The box offers "Search all text" (the library; not a collection's page).
    property bool allTextOffered: false
    readonly property bool allText: allTextOffered && screen !== null && screen.fullText

    objectName: "shelf-filters"
    spacing: 10

    function openSearch() {
        focusOnOpen = true
        searching = true
    }
    function closeSearch() {
        field.text = ""
        screen.setQueryText("")
        screen.fullText = false
        searching = false
    }
    Component.onCompleted: if (searching && focusOnOpen) field.forceActiveFocus()

    component PickerChip: AbstractButton {
        id: chip
        property string placeholder
        property string value
        property string clearTip
        signal cleared()
        readonly property bool active: value !== ""

        implicitHeight: 34
        implicitWidth: chipRow.implicitWidth + (active ? 12 : 24)
        hoverEnabled: true
        Accessible.role: Accessible.ButtonDropDown
        Accessible.name: active ? value : placeholder
        background: Rectangle {
            FocusRing { control: chip; radius: parent.radius + 3 }
            radius: height / 2
            color: chip.active ? VelmoTheme.withOpacity(VelmoTheme.palette.primary, 0.15)
                               : chip.hovered || chip.visualFocus ? VelmoTheme.palette.surfaceMuted : VelmoTheme.palette.surface
            border.width: chip.active ? 0 : 1
            border.color: VelmoTheme.palette.border
        }
        contentItem: Item {
            RowLayout {
                id: chipRow
                anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                spacing: 2
                Text {
                    Layout.maximumWidth: 220
                    text: chip.active ? chip.value : chip.placeholder
                    color: chip.active ? VelmoTheme.palette.primary : VelmoTheme.palette.ink
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                }
                VelmoIcon {
                    visible: !chip.active
                    name: "arrow-drop-down"
                    size: 20
                    color: VelmoTheme.palette.ink
                }
                IconButton {
                    objectName: chip.objectName + "-clear"
                    visible: chip.active
                    implicitWidth: 28
                    implicitHeight: 28
                    tip: chip.clearTip
                    onClicked: chip.cleared()
                    VelmoIcon {
                        anchors.centerIn: parent
                        name: "close"
                        size: 16
                        color: VelmoTheme.palette.primary
                    }
                }
            }
        }
    }

    // Search and summary.
    Item {
        width: parent.width
        height: 56

        AbstractButton {
            id: searchButton
            objectName: "shelf-search"
            visible: !filters.searching
            width: 56
            height: 56
            hoverEnabled: true
            Accessible.name: qsTr("Search by title")
            ToolTip.visible: hovered && TipGuard.clear
            ToolTip.delay: 600
            ToolTip.text: qsTr("Search by title")
            onClicked: filters.openSearch()
            background: Rectangle {
                FocusRing { control: searchButton; radius: parent.radius + 3 }
                radius: 12
                color: searchButton.hovered || searchButton.visualFocus
                       ? Qt.darker(VelmoTheme.palette.surfaceMuted, 1.05) : VelmoTheme.palette.surfaceMuted
            }
            contentItem: Item {
                VelmoIcon {
                    anchors.centerIn: parent
                    name: "search"
                    size: 26
                    color: VelmoTheme.palette.inkMuted
                }
            }
        }

        Rectangle {
            id: summary
            objectName: filters.searching ? "summary-hidden" : "summary-shown"
            anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
            width: filters.searching ? 0 : Math.max(0, parent.width - 64)
            opacity: filters.searching ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: VelmoTheme.animationDuration > 0 ? 250 : 0; easing.type: Easing.OutCubic } }
            Behavior on width { NumberAnimation { duration: VelmoTheme.animationDuration > 0 ? 250 : 0; easing.type: Easing.OutCubic } }
            radius: 12
            color: VelmoTheme.palette.surfaceMuted
            clip: true

            Item {
                objectName: "shelf-summary"
                anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
                Column {
                    anchors { left: parent.left; right: countColumn.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    Text {
                        text: qsTr("Articles")
                        color: VelmoTheme.palette.link
                        font.pixelSize: 12
                    }
                    Text {
                        objectName: "summary-label"
                        width: parent.width
                        text: filters.screen ? filters.screen.summaryLabel : ""
                        color: VelmoTheme.palette.inkMuted
                        font.pixelSize: 17
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                Column {
                    id: countColumn
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    Text {
                        anchors.right: parent.right
                        text: qsTr("Qty.")
                        color: VelmoTheme.palette.link
                        font.pixelSize: 12
                    }
                    Text {
                        objectName: "summary-count"
                        anchors.right: parent.right
                        text: filters.screen ? filters.screen.summaryCount : ""
                        color: VelmoTheme.palette.inkMuted
                        font.pixelSize: 22
                        font.weight: Font.Bold
                    }
                }
            }
        }

        InputField {
            id: field
            objectName: "search"
            visible: filters.searching
            anchors.fill: parent
            placeholderText: filters.allText ? qsTr("Search all text") : qsTr("Search by title")
            leftPadding: 44
            rightPadding: 48 + (allTextToggle.visible ? allTextToggle.width + 4 : 0)
            text: filters.screen ? filters.screen.queryText : ""
            onTextEdited: filters.screen.setQueryText(text)
            Keys.onEscapePressed: event => {
                filters.closeSearch()
                event.accepted = true
            }
            onVisibleChanged: if (visible && filters.focusOnOpen) forceActiveFocus()

            VelmoIcon {
                anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
                name: "search"
                size: 22
                color: VelmoTheme.palette.inkMuted
            }
            // Titles only, or every word of the library (its text, records and annotations).
            AbstractButton {
                id: allTextToggle
                objectName: "search-all-text"
                visible: filters.allTextOffered
                anchors { right: closeButton.left; rightMargin: 4; verticalCenter: parent.verticalCenter }
                implicitHeight: 32
                implicitWidth: toggleLabel.implicitWidth + 24
                hoverEnabled: true
                focusPolicy: Qt.TabFocus
                Accessible.role: Accessible.CheckBox
                Accessible.checkable: true
                Accessible.checked: filters.allText
                Accessible.name: qsTr("Search all text")
                ToolTip.visible: hovered && TipGuard.clear
                ToolTip.delay: 600
                ToolTip.text: qsTr("Search all text (Ctrl+Shift+F)")
                onClicked: {
                    filters.focusOnOpen = true
                    filters.screen.fullText = !filters.screen.fullText
                }
                background: Rectangle {
                    FocusRing { control: allTextToggle; radius: parent.radius + 3 }
                    radius: height / 2
                    color: filters.allText ? VelmoTheme.withOpacity(VelmoTheme.palette.primary, 0.15)
                           : allTextToggle.hovered ? Qt.darker(VelmoTheme.palette.surfaceMuted, 1.05) : VelmoTheme.palette.surfaceMuted
                }
                contentItem: Text {
                    id: toggleLabel
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: qsTr("All text")
                    color: filters.allText ? VelmoTheme.palette.primary : VelmoTheme.palette.inkMuted
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
            }
            IconButton {
                id: closeButton
                objectName: "search-close"
                anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
                tip: qsTr("Close search")
                onClicked: filters.closeSearch()
                VelmoIcon {
                    anchors.centerIn: parent
                    name: "close"
                    size: 20
                    color: VelmoTheme.palette.inkMuted
                }
            }
        }
    }

    // Reading states.
    Flickable {
        id: stateRow
        objectName: "state-row"
        visible: !filters.allText
        width: parent.width
        height: 48
        contentWidth: dots.implicitWidth + 16
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // Brings a dot the keyboard moved to into view.
        function reveal(item) {
            const left = item.x + dots.x
            if (left < contentX)
                contentX = left - 8
            else if (left + item.width > contentX + width)
                contentX = Math.min(contentWidth - width, left + item.width + 8 - width)
        }
        Row {
            id: dots
            x: 8
            // Every dot reserves the widest pill of the row.
            readonly property real slotWidth: {
                let widest = 32
                for (let i = 0; i < dotRepeater.count; ++i) {
                    const dot = dotRepeater.itemAt(i)
                    if (dot)
                        widest = Math.max(widest, dot.expandedWidth)
                }
                return widest
            }
            Repeater {
                id: dotRepeater
                model: ["", "reading", "want", "notStarted", "read", "abandoned"]
                StateDot {
                    required property string modelData
                    objectName: "state-dot-" + (modelData === "" ? "all" : modelData)
                    readingState: modelData
                    slotWidth: dots.slotWidth
                    onActiveFocusChanged: if (activeFocus) stateRow.reveal(this)
                    expanded: filters.screen ? filters.screen.queryState === modelData : modelData === ""
                    onClicked: filters.screen.tapStateDot(modelData)
                }
            }
        }
    }

    // Journal and topic.
    Flow {
        visible: !filters.allText
        width: parent.width
        spacing: 6
        PickerChip {
            objectName: "source-chip"
            placeholder: qsTr("Journal")
            value: filters.screen ? filters.screen.sourceLabel : ""
            clearTip: qsTr("Clear journal filter")
            onClicked: {
                filters.screen.loadSourceOptions()
                sourcePicker.open()
            }
            onCleared: filters.screen.clearSource()
        }
        PickerChip {
            objectName: "topic-chip"
            placeholder: qsTr("Topic")
            value: filters.screen ? filters.screen.topic : ""
            clearTip: qsTr("Clear topic filter")
            onClicked: {
                filters.screen.loadTopicOptions()
                topicPicker.open()
            }
            onCleared: filters.screen.clearTopic()
        }
    }

    PickerSheet {
        id: sourcePicker
        objectName: "source-picker"
        options: filters.screen ? filters.screen.pickerOptions : null
        onChosen: (kind, value) => filters.screen.chooseSource(kind, value)
    }
    PickerSheet {
        id: topicPicker
        objectName: "topic-picker"
        heading: qsTr("Topic")
        emptyText: qsTr("No article has a topic yet.")
        options: filters.screen ? filters.screen.pickerOptions : null
        onChosen: (kind, value) => filters.screen.chooseTopic(value)
    }
}
