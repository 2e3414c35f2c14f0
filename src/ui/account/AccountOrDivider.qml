import QtQuick
import QtQuick.Layouts
import Velmo

// A thin line, "or with email", another line.
RowLayout {
    objectName: "account-or-divider"
    Layout.fillWidth: true
    spacing: 12

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: VelmoTheme.palette.border
    }
    Text {
        text: qsTr("or with email")
        color: VelmoTheme.palette.inkMuted
        font.pixelSize: 13
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: VelmoTheme.palette.border
    }
}
