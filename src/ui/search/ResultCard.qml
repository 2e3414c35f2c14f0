import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// One search result: the title, the byline, the venue and access tags, and one button: a spinner
// while it is being added, "In library" once it is there, "Open page" without a free PDF, else
// "+ Library".
Card {
    id: card

    property string title
    property string byline
    property string venue
    property bool hasPdf: false
    property int action: SearchResultsModel.Add
    property bool canOpenPage: false
    signal add()
    signal openPage()

    implicitHeight: column.implicitHeight + 32
    // The width of the one button shown.
    readonly property real buttonWidth: Math.max(addingButton.visible ? addingButton.implicitWidth : 0,
                                                 inLibraryButton.visible ? inLibraryButton.implicitWidth : 0,
                                                 openPageButton.visible ? openPageButton.implicitWidth : 0,
                                                 addButton.visible ? addButton.implicitWidth : 0)

    component Tag: Rectangle {
        property alias text: label.text
        property color ink: VelmoTheme.palette.inkMuted
        implicitWidth: Math.min(label.implicitWidth + 20, 260)
        implicitHeight: label.implicitHeight + 8
        radius: height / 2
        color: VelmoTheme.palette.surfaceMuted
        Text {
            id: label
            anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
            verticalAlignment: Text.AlignVCenter
            color: parent.ink
            font.pixelSize: 12
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 6

        Text {
            objectName: "result-title"
            Layout.fillWidth: true
            text: card.title
            color: VelmoTheme.palette.ink
            font.pixelSize: 16
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "result-byline"
            Layout.fillWidth: true
            visible: card.byline.length > 0
            text: card.byline
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        RowLayout {
            id: row
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 6

            Tag {
                objectName: "result-venue"
                visible: card.venue.length > 0
                text: card.venue
                // Gives way (down to a short stub) to the access tag and the button on narrow cards.
                Layout.preferredWidth: Math.min(implicitWidth,
                                                Math.max(48, row.width - accessTag.implicitWidth - card.buttonWidth - 24))
            }
            Tag {
                id: accessTag
                objectName: "result-access"
                text: card.hasPdf ? qsTr("Open PDF") : qsTr("Abstract only")
                color: card.hasPdf ? VelmoTheme.palette.successSoft : VelmoTheme.palette.surfaceMuted
                ink: card.hasPdf ? VelmoTheme.palette.successInk : VelmoTheme.palette.inkMuted
            }
            Item { Layout.fillWidth: true }

            FilledButton {
                id: addingButton
                objectName: "result-adding"
                visible: card.action === SearchResultsModel.Adding
                enabled: false
                Accessible.name: qsTr("Adding to the library")
                implicitWidth: 96
                contentItem: Item {
                    ProgressRing {
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        color: VelmoTheme.palette.onPrimary
                    }
                }
            }
            OutlinedButton {
                id: inLibraryButton
                objectName: "result-in-library"
                visible: card.action === SearchResultsModel.InLibrary
                enabled: false
                text: qsTr("✓ In library")
            }
            OutlinedButton {
                id: openPageButton
                objectName: "result-open-page"
                visible: card.action === SearchResultsModel.OpenPage
                enabled: card.canOpenPage
                text: qsTr("Open page")
                onClicked: card.openPage()
            }
            FilledButton {
                id: addButton
                objectName: "result-add"
                visible: card.action === SearchResultsModel.Add
                text: qsTr("+ Library")
                onClicked: card.add()
            }
        }
    }
}
