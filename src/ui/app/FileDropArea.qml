import QtQuick
import Velmo

// PDF files dropped anywhere on the window join the library (through the inbox, so a drop while
// signed out is imported after the next sign-in). Lay it over the window's content; it takes no
// clicks or keys, and shows its hint only while PDF files are dragged over it.
DropArea {
    id: dropArea

    objectName: "file-drop-area"
    z: 1000

    // The hint shows while acceptable files are over the window (or when asked to, for previews).
    property bool showHint: containsDrag

    onEntered: (drag) => {
        drag.accepted = FileDrop.accepts(drag.urls)
        if (drag.accepted)
            drag.acceptProposedAction()
    }
    onDropped: (drop) => {
        if (FileDrop.drop(drop.urls) > 0)
            drop.acceptProposedAction()
    }

    // A veil over the window with a framed drop zone and, in its middle, a card that says what a
    // drop does (opaque, so nothing behind shows through the words).
    Item {
        objectName: "file-drop-hint"
        anchors.fill: parent
        opacity: dropArea.showHint ? 1 : 0
        visible: opacity > 0

        Behavior on opacity {
            NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
        }

        Rectangle {
            anchors.fill: parent
            color: VelmoTheme.withOpacity(VelmoTheme.palette.background, 0.88)
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: 12
            radius: 20
            color: "transparent"
            border.color: VelmoTheme.palette.link
            border.width: 2
        }

        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width - 64, 420)
            height: hintColumn.implicitHeight + 56
            radius: 16
            color: VelmoTheme.palette.surface
            border.color: VelmoTheme.palette.border
            border.width: 1

            Column {
                id: hintColumn
                anchors.centerIn: parent
                width: parent.width - 56
                spacing: 12

                VelmoIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "document-add"
                    size: 48
                    color: VelmoTheme.palette.link
                }

                Text {
                    objectName: "file-drop-text"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: qsTr("Drop PDF files to add them to your library")
                    color: VelmoTheme.palette.ink
                    font.family: VelmoTheme.fontFamily
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}
