import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// The reader's references column on wide windows: the current work (chosen from a drop-down), its
// style and excerpt count, its excerpts newest first as compact cards (the one just saved
// emphasised), and how Reference saves here. Everything follows the controllers and the settings.
Rectangle {
    id: panel

    property QtObject library: null
    property QtObject annotations: null
    // The excerpt to emphasise, or "".
    property string flashId
    // The reader's page theme gives its own colours; the interface's palette otherwise.
    property velmoPalette colors: VelmoTheme.palette
    signal closeRequested()

    readonly property alias model: panelModel

    objectName: "side-panel"
    // A card just saved is the newest: bring it into view.
    onFlashIdChanged: if (flashId.length > 0) Qt.callLater(cards.positionViewAtBeginning)
    implicitWidth: 360
    color: panel.colors.background

    SidePanelModel {
        id: panelModel
        library: panel.library
        annotations: panel.annotations
    }

    Rectangle {
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: 1
        color: panel.colors.border
    }

    ColumnLayout {
        anchors { fill: parent; leftMargin: 17; rightMargin: 16; topMargin: 8; bottomMargin: 12 }
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: qsTr("References")
                color: panel.colors.ink
                font.family: "Inter"
                font.pixelSize: 17
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            IconButton {
                objectName: "side-panel-close"
                iconName: "close"
                tint: panel.colors.ink
                tip: qsTr("Close panel")
                onClicked: panel.closeRequested()
            }
        }

        Text {
            objectName: "side-panel-empty"
            visible: !panelModel.hasWork
            Layout.fillWidth: true
            text: qsTr("No project yet: \"Reference\" opens the dialog to create one.")
            wrapMode: Text.Wrap
            color: panel.colors.inkMuted
            font.pixelSize: 14
        }

        ComboBox {
            id: workChoice
            objectName: "side-panel-work"
            visible: panelModel.hasWork
            Layout.fillWidth: true
            model: panelModel.works
            textRole: "name"
            valueRole: "key"
            currentIndex: panelModel.workIndex
            Accessible.name: qsTr("Project")
            onActivated: panelModel.chooseWork(currentValue)
            font.pixelSize: 15
            background: Rectangle {
                FocusRing { control: workChoice; radius: parent.radius + 3 }
                implicitHeight: 44
                radius: 10
                color: panel.colors.surfaceMuted
                border.width: workChoice.visualFocus ? 1.5 : 1
                border.color: workChoice.visualFocus ? panel.colors.primary : panel.colors.border
            }
            contentItem: Text {
                leftPadding: 12
                rightPadding: workChoice.indicator.width + 4
                text: workChoice.displayText
                font: workChoice.font
                color: panel.colors.ink
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            indicator: VelmoIcon {
                x: workChoice.width - width - 8
                y: (workChoice.height - height) / 2
                name: "arrow-drop-down"
                color: panel.colors.inkMuted
            }
            delegate: ItemDelegate {
                required property int index
                required property string name
                width: workChoice.width
                highlighted: workChoice.highlightedIndex === index
                contentItem: Text {
                    text: name
                    color: panel.colors.ink
                    font.pixelSize: 15
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    color: parent.highlighted ? panel.colors.surfaceMuted : panel.colors.surface
                }
            }
            popup.background: Rectangle {
                radius: 10
                color: panel.colors.surface
                border.color: panel.colors.border
            }
        }

        RowLayout {
            visible: panelModel.hasWork
            spacing: 8
            FormatTag {
                objectName: "side-panel-style"
                colors: panel.colors
                label: panelModel.styleLabel
            }
            Text {
                objectName: "side-panel-count"
                text: panelModel.countText
                color: panel.colors.inkMuted
                font.pixelSize: 13
            }
        }

        ListView {
            id: cards
            objectName: "side-panel-excerpts"
            visible: panelModel.hasWork
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            model: panelModel.excerpts
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: VelmoScrollBar { }
            activeFocusOnTab: true
            Keys.onPressed: event => event.accepted = ScrollKeys.scroll(cards, event.key, event.modifiers)
            delegate: Item {
                id: row
                required property string key
                required property string text
                required property string citation
                width: cards.width
                implicitHeight: card.implicitHeight
                ExcerptCard {
                    id: card
                    objectName: "side-panel-card-" + row.key
                    colors: panel.colors
                    width: parent.width
                    compact: true
                    text: row.text
                    citation: row.citation
                    flash: row.key === panel.flashId
                }
            }
        }
        Item {
            visible: !panelModel.hasWork
            Layout.fillHeight: true
        }

        Text {
            objectName: "side-panel-hint"
            visible: panelModel.hasWork
            Layout.fillWidth: true
            text: qsTr("Reference saves to this project · Shift + Reference opens the dialog")
            wrapMode: Text.Wrap
            color: panel.colors.inkMuted
            font.pixelSize: 12
        }
    }
}
