import QtQuick
import Velmo

// An article's cover, decoded off the UI thread at `decodeWidth` pixels, scaled to cover the box
// from its top. Without a downloaded cover, or when the file cannot be shown, the placeholder:
// the title and an article icon (compact: the icon alone).
Item {
    id: cover

    property url source
    property string title
    property bool compact: false
    // 0 picks 120 pixels when compact and 360 otherwise.
    property int decodeWidth: 0

    readonly property bool showsPicture: picture.status === Image.Ready

    Image {
        id: picture
        anchors.fill: parent
        visible: cover.showsPicture
        source: cover.source
        asynchronous: true
        cache: true
        fillMode: Image.PreserveAspectCrop
        verticalAlignment: Image.AlignTop
        sourceSize.width: cover.decodeWidth > 0 ? cover.decodeWidth : (cover.compact ? 120 : 360)
    }

    Rectangle {
        objectName: "cover-placeholder"
        anchors.fill: parent
        visible: !cover.showsPicture
        color: VelmoTheme.palette.surfaceMuted

        Column {
            visible: !cover.compact
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
            spacing: 8
            Text {
                width: parent.width
                text: cover.title
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 12
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                maximumLineCount: 6
                elide: Text.ElideRight
            }
            VelmoIcon {
                name: "article"
                size: 18
                color: VelmoTheme.withOpacity(VelmoTheme.palette.inkMuted, 0.6)
            }
        }
        VelmoIcon {
            visible: cover.compact
            anchors.centerIn: parent
            name: "article"
            size: 22
            color: VelmoTheme.withOpacity(VelmoTheme.palette.inkMuted, 0.6)
        }
    }
}
