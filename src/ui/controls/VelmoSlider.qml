import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A slider with the active track and the thumb in brand teal over a track in the border colour.
Slider {
    id: control

    background: Item {
        x: control.leftPadding
        y: control.topPadding + control.availableHeight / 2 - height / 2
        implicitWidth: 200
        implicitHeight: 4
        width: control.availableWidth
        height: implicitHeight
        Rectangle {
            objectName: "slider-track"
            anchors.fill: parent
            radius: 2
            color: VelmoTheme.palette.border
        }
        Rectangle {
            objectName: "slider-active"
            width: control.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: VelmoTheme.palette.primary
        }
    }
    handle: Rectangle {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + control.availableHeight / 2 - height / 2
        implicitWidth: 20
        implicitHeight: 20
        radius: 10
        color: VelmoTheme.palette.primary
        FocusRing { control: control; radius: 13 }
    }
}
