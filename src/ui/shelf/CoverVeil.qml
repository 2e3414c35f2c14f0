import QtQuick
import Velmo

// Drawn over a cover that cannot be opened yet, saying why: queued, converting (with a running
// bar), a conversion error (tap to try again), or not downloaded on this device while offline.
Rectangle {
    id: veilItem

    // "queued", "converting", "error" or "notDownloaded".
    property string veil

    color: VelmoTheme.withOpacity(VelmoTheme.palette.surface, 0.85)

    Column {
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 8 }
        spacing: 6

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: VelmoTheme.palette.ink
            font.pixelSize: 11
            font.weight: Font.DemiBold
            text: veilItem.veil === "queued" ? qsTr("Queued")
                : veilItem.veil === "converting" ? qsTr("Converting…")
                : veilItem.veil === "error" ? qsTr("Conversion error")
                : qsTr("Not downloaded on this device")
        }
        VelmoProgressBar {
            visible: veilItem.veil === "converting"
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width * 0.7
            indeterminate: true
        }
        Text {
            visible: veilItem.veil === "error"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 11
            text: qsTr("Tap to try again")
        }
    }
}
