import QtQuick
import Velmo

// A thin bar along a cover's bottom edge, one equal segment per topic in the topic's colour.
Item {
    id: strip

    property var topics: []

    height: 6
    clip: true

    Rectangle {
        // The upper corners run off the top, so only the lower ones show rounded.
        anchors { fill: parent; topMargin: -6 }
        radius: 6
        color: "transparent"
        clip: true
        Row {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 6
            Repeater {
                model: strip.topics
                Rectangle {
                    required property string modelData
                    width: strip.width / Math.max(1, strip.topics.length)
                    height: 6
                    color: VelmoTheme.topicColor(modelData)
                }
            }
        }
    }
}
