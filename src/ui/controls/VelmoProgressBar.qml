import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A thin progress bar in brand teal over a track in the border colour; indeterminate runs a sweep.
ProgressBar {
    id: control

    implicitHeight: 4
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 4
        radius: 2
        color: VelmoTheme.palette.border
    }
    contentItem: Item {
        clip: true
        Rectangle {
            objectName: "progress-fill"
            height: parent.height
            radius: 2
            color: VelmoTheme.palette.primary
            width: control.indeterminate ? parent.width * 0.3 : control.visualPosition * parent.width
            NumberAnimation on x {
                running: control.indeterminate && control.visible
                from: -control.width * 0.3
                to: control.width
                duration: 1200
                loops: Animation.Infinite
            }
        }
    }
}
