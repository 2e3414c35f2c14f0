import QtQuick
import QtQuick.Layouts
import Velmo

// The plan's quotas: storage and the monthly translation allowance, each a heading with "used of
// quota" and a bar, shown only for a positive quota.
Rectangle {
    id: card

    required property ProfileModel model

    objectName: "profile-plan"
    radius: 12
    color: VelmoTheme.palette.surface
    implicitHeight: column.implicitHeight + 32

    component QuotaBar: Rectangle {
        property real fraction: 0
        Layout.fillWidth: true
        implicitHeight: 6
        radius: 3
        color: VelmoTheme.palette.surfaceMuted
        Rectangle {
            objectName: "quota-fill"
            height: parent.height
            width: parent.width * Math.max(0, Math.min(1, parent.fraction))
            radius: 3
            color: VelmoTheme.palette.primary
        }
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 8

        RowLayout {
            visible: card.model.showStorage
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: qsTr("Storage")
                color: VelmoTheme.palette.ink
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "plan-storage"
                text: card.model.storageText
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 12
            }
        }
        QuotaBar {
            objectName: "plan-storage-bar"
            visible: card.model.showStorage
            fraction: card.model.storageFraction
        }
        Item {
            visible: card.model.showStorage && card.model.showTranslation
            implicitHeight: 8
        }
        RowLayout {
            visible: card.model.showTranslation
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: qsTr("Translation (monthly)")
                color: VelmoTheme.palette.ink
                font.pixelSize: 14
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Text {
                objectName: "plan-translation"
                text: card.model.translationText
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 12
            }
        }
        QuotaBar {
            objectName: "plan-translation-bar"
            visible: card.model.showTranslation
            fraction: card.model.translationFraction
        }
    }
}
