import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// The floating bar of a selection: change status, reconvert, download and delete, four equal tap
// targets with an icon over a label.
Rectangle {
    id: bar

    signal changeState()
    signal reconvert()
    signal download()
    signal deleteSelected()

    objectName: "selection-actions"
    implicitHeight: 68
    radius: height / 2
    color: VelmoTheme.palette.surface
    border.width: 1
    border.color: VelmoTheme.palette.border

    component Action: AbstractButton {
        id: action
        property string iconName
        property color tint: VelmoTheme.palette.ink
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        hoverEnabled: true
        Accessible.name: text
        background: Rectangle {
            FocusRing { control: action; radius: parent.radius + 3 }
            radius: height / 2
            color: action.down ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.12)
                               : action.hovered || action.visualFocus ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.06) : "transparent"
        }
        contentItem: Column {
            spacing: 2
            topPadding: 8
            VelmoIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: action.iconName
                size: 22
                color: action.tint
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: action.text
                color: action.tint
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }
    }

    RowLayout {
        anchors { fill: parent; margins: 6 }
        spacing: 4
        Action {
            objectName: "selection-change-state"
            iconName: "bookmark-outline"
            text: qsTr("Change status")
            onClicked: bar.changeState()
        }
        Action {
            objectName: "selection-reconvert"
            iconName: "refresh"
            text: qsTr("Reconvert")
            onClicked: bar.reconvert()
        }
        Action {
            objectName: "selection-download"
            iconName: "download"
            text: qsTr("Download")
            onClicked: bar.download()
        }
        Action {
            objectName: "selection-delete"
            iconName: "delete-outline"
            text: qsTr("Delete")
            tint: VelmoTheme.palette.error
            onClicked: bar.deleteSelected()
        }
    }
}
