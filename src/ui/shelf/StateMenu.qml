import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The five reading states as a pop-up menu, each with its coloured dot; the current one carries a
// check. Choosing an entry emits chosen(state), also for the current state.
VelmoMenu {
    id: menu

    property string current
    signal chosen(string state)

    Repeater {
        model: ReadingStateL10n.order
        MenuItem {
            id: entry
            required property string modelData
            objectName: "state-entry-" + modelData
            implicitHeight: 48
            leftPadding: 14
            rightPadding: 14
            onTriggered: menu.chosen(modelData)
            Accessible.name: contentLabel.text
            contentItem: Item {
                implicitWidth: 200
                Rectangle {
                    id: dot
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    radius: 5
                    color: VelmoTheme.stateColor(entry.modelData)
                }
                Text {
                    id: contentLabel
                    anchors { left: dot.right; leftMargin: 12; right: check.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    text: ReadingStateL10n.label(entry.modelData)
                    color: VelmoTheme.palette.ink
                    font.pixelSize: 14
                    elide: Text.ElideRight
                }
                VelmoIcon {
                    id: check
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    visible: menu.current === entry.modelData
                    name: "check"
                    size: 18
                    color: VelmoTheme.palette.ink
                }
            }
            background: Rectangle {
                color: entry.highlighted ? VelmoTheme.palette.surfaceMuted : "transparent"
                FocusRing { control: entry; inset: 2; radius: 6 }
            }
        }
    }
}
