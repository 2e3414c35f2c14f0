import QtQuick
import QtQuick.Controls.Basic
import Velmo

// Asks for a reading state for the selected articles: a bottom sheet with the five states. Choosing
// one emits chosen(state) and closes; dismissing chooses nothing.
BottomSheet {
    id: sheet

    signal chosen(string state)

    objectName: "state-picker"
    leftPadding: 8
    rightPadding: 8

    contentItem: Column {
        Text {
            leftPadding: 12
            bottomPadding: 8
            text: qsTr("Change status")
            color: VelmoTheme.palette.ink
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        Repeater {
            model: ReadingStateL10n.order
            ItemDelegate {
                id: choice
                required property string modelData
                objectName: "selection-state-" + modelData
                width: parent.width
                height: 48
                hoverEnabled: true
                Accessible.name: ReadingStateL10n.label(modelData)
                onClicked: {
                    sheet.chosen(modelData)
                    sheet.close()
                }
                background: Rectangle {
                    FocusRing { control: choice; inset: 2; radius: 6 }
                    radius: 10
                    color: choice.hovered || choice.visualFocus ? VelmoTheme.palette.surfaceMuted : "transparent"
                }
                contentItem: Item {
                    Rectangle {
                        id: dot
                        anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
                        width: 12
                        height: 12
                        radius: 6
                        color: VelmoTheme.stateColor(choice.modelData)
                    }
                    Text {
                        anchors { left: dot.right; leftMargin: 14; right: parent.right; verticalCenter: parent.verticalCenter }
                        text: ReadingStateL10n.label(choice.modelData)
                        color: VelmoTheme.palette.ink
                        font.pixelSize: 15
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
