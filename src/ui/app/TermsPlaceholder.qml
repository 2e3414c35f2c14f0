import QtQuick
import QtQuick.Layouts
import Velmo

// Stands where the terms screen will be: the account must accept new terms before the library
// shows; accepting here only lets the library show.
Rectangle {
    id: page

    signal accepted()
    signal signOut()

    objectName: "terms-screen"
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
            text: qsTr("The terms screen is not built yet.")
        }
        FilledButton {
            objectName: "terms-accept"
            Layout.fillWidth: true
            text: qsTr("Continue")
            onClicked: page.accepted()
        }
        LinkButton {
            objectName: "terms-sign-out"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Sign out")
            onClicked: page.signOut()
        }
    }
}
