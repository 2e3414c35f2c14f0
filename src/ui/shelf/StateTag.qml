import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A small raised label in the reading state's colour; a click opens the state menu, whose choice
// comes back as chosen(state).
AbstractButton {
    id: tag

    property string readingState
    signal chosen(string state)

    implicitWidth: label.implicitWidth + 14
    implicitHeight: 22
    hoverEnabled: true
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: label.text
    Accessible.description: qsTr("Change status")
    ToolTip.visible: hovered && TipGuard.clear
    ToolTip.delay: 600
    ToolTip.text: qsTr("Change status")
    // The menu is made when opened and goes when closed (no menu per delegate).
    onClicked: {
        const menu = menuComponent.createObject(tag)
        menu.closed.connect(() => menu.destroy())
        menu.popup(tag, 0, tag.height + 4)
    }

    background: Rectangle {
        FocusRing { control: tag; radius: parent.radius + 3 }
        radius: 6
        color: VelmoTheme.stateColor(tag.readingState)
        border.width: tag.hovered || tag.visualFocus ? 1 : 0
        border.color: VelmoTheme.withOpacity(VelmoTheme.onStateColor(tag.readingState), 0.5)
    }
    contentItem: Text {
        id: label
        text: ReadingStateL10n.label(tag.readingState)
        color: VelmoTheme.onStateColor(tag.readingState)
        font.pixelSize: 11
        font.weight: Font.Bold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    Component {
        id: menuComponent
        StateMenu {
            objectName: "state-menu"
            current: tag.readingState
            onChosen: state => tag.chosen(state)
        }
    }
}
