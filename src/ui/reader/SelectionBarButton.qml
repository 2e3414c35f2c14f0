import QtQuick
import Velmo

// One action of the selection bar: an icon above a small label. A click or Space/Enter triggers
// it, reporting whether Shift was held.
Item {
    id: button

    property string iconName
    property string label
    signal triggered(bool shift)

    implicitWidth: Math.max(76, caption.implicitWidth + 20)
    implicitHeight: 60
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: button.triggered(false)

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            button.triggered((event.modifiers & Qt.ShiftModifier) !== 0)
        }
    }

    Rectangle {
        anchors { fill: parent; margins: 2 }
        radius: 10
        color: area.pressed ? VelmoTheme.withOpacity(VelmoTheme.palette.onInverseSurface, 0.18)
             : area.containsMouse || button.activeFocus ? VelmoTheme.withOpacity(VelmoTheme.palette.onInverseSurface, 0.10)
             : "transparent"
    }
    FocusRing {
        control: button
        anchors.margins: 2
        radius: 10
        border.color: VelmoTheme.palette.onInverseSurface
    }
    Column {
        anchors.centerIn: parent
        spacing: 2
        ReaderIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: button.iconName
            color: VelmoTheme.palette.onInverseSurface
            size: 22
        }
        Text {
            id: caption
            anchors.horizontalCenter: parent.horizontalCenter
            text: button.label
            color: VelmoTheme.palette.onInverseSurface
            font.family: "Inter"
            font.pixelSize: 12
            font.weight: Font.Medium
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: mouse => button.triggered((mouse.modifiers & Qt.ShiftModifier) !== 0)
    }
}
