import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velmo

// The keyboard shortcuts of the screen shown, over the window: each action with its keys, grouped
// by where they work. It takes the keyboard when open (the arrows and Page keys scroll it) and
// closes with Escape, a click outside or Close.
VelmoDialog {
    id: sheet

    // The screen whose keys are listed (see ShortcutsModel.screen).
    property alias screen: shortcuts.screen

    objectName: "shortcuts-sheet"
    parent: T.Overlay.overlay
    title: qsTr("Keyboard shortcuts")
    width: Math.min(parent ? parent.width - 32 : 560, 560)
    height: Math.min(implicitHeight, parent ? parent.height - 48 : 640)
    focus: true
    bottomPadding: 12

    ShortcutsModel {
        id: shortcuts
        languageCode: VelmoApp.languageCode
    }

    component KeyCap: Rectangle {
        property alias text: capText.text
        implicitWidth: Math.max(28, capText.implicitWidth + 16)
        implicitHeight: 26
        radius: 6
        color: VelmoTheme.palette.surfaceMuted
        border.width: 1
        border.color: VelmoTheme.palette.border
        Text {
            id: capText
            anchors.centerIn: parent
            color: VelmoTheme.palette.ink
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }

    contentItem: ListView {
        id: list
        objectName: "shortcuts-list"
        implicitHeight: contentHeight
        clip: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds
        model: shortcuts
        ScrollBar.vertical: ScrollBar { }
        Accessible.role: Accessible.List
        Accessible.name: sheet.title

        Keys.onDownPressed: flickBy(48)
        Keys.onUpPressed: flickBy(-48)
        Keys.onPressed: event => {
            if (event.key === Qt.Key_PageDown)
                flickBy(height * 0.9)
            else if (event.key === Qt.Key_PageUp)
                flickBy(-height * 0.9)
            else
                return
            event.accepted = true
        }
        function flickBy(dy) {
            contentY = Math.max(originY, Math.min(contentY + dy, originY + contentHeight - height))
        }

        section.property: "section"
        section.delegate: Text {
            required property string section
            width: ListView.view.width
            topPadding: 14
            bottomPadding: 6
            text: section
            color: VelmoTheme.palette.link
            font.pixelSize: 13
            font.weight: Font.Bold
            Accessible.role: Accessible.Heading
        }

        delegate: Item {
            id: row
            required property int index
            required property string action
            required property var keys
            // Keys too wide to sit beside the action go under it.
            readonly property bool stacked: caps.implicitWidth > width * 0.55

            objectName: "shortcut-" + index
            width: ListView.view.width
            implicitHeight: (stacked ? actionText.implicitHeight + 6 + caps.implicitHeight
                                     : Math.max(actionText.implicitHeight, caps.implicitHeight)) + 12
            Accessible.role: Accessible.ListItem
            Accessible.name: action + ": " + keys.join(", ")

            Text {
                id: actionText
                objectName: "shortcut-action"
                x: 0
                y: row.stacked ? 6 : (row.height - height) / 2
                width: row.stacked ? row.width : row.width - caps.implicitWidth - 12
                text: row.action
                color: VelmoTheme.palette.ink
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            Row {
                id: caps
                objectName: "shortcut-keys"
                x: row.stacked ? 0 : row.width - width
                y: row.stacked ? actionText.y + actionText.height + 6 : (row.height - height) / 2
                spacing: 6
                Repeater {
                    model: row.keys
                    KeyCap {
                        required property string modelData
                        text: modelData
                    }
                }
            }
        }
    }

    footer: Item {
        implicitHeight: 52
        LinkButton {
            objectName: "shortcuts-close"
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            text: qsTr("Close")
            onClicked: sheet.close()
        }
    }
}
