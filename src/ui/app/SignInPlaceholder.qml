import QtQuick
import QtQuick.Layouts
import Velmo

// Stands where the sign-in flow will be until the account screens exist.
Rectangle {
    objectName: "sign-in"
    color: VelmoTheme.palette.background

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 16

        BrandTitle {
            Layout.alignment: Qt.AlignHCenter
            size: 34
        }

        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 16
            objectName: "sign-in-message"
            text: qsTr("Sign-in is not built yet.")
        }
    }
}
