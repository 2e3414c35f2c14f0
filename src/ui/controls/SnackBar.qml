import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velmo

// A transient message floating above the bottom of the window: dark surface, radius 12, an
// optional action in light teal. show() replaces the message on screen and restarts its timer.
Popup {
    id: control

    property string message
    property string actionText
    property int timeout: 4000
    signal action()

    function show(text, actionLabel) {
        message = text
        actionText = actionLabel || ""
        open()
        hideTimer.restart()
    }

    parent: T.Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 24 : 0
    width: parent ? Math.min(parent.width - 32, 560) : 560
    padding: 14
    leftPadding: 18
    closePolicy: Popup.NoAutoClose

    Timer {
        id: hideTimer
        // Long messages stay long enough to be read (about 60 ms a character).
        interval: Math.max(control.timeout, control.message.length * 60)
        onTriggered: control.close()
    }

    contentItem: Row {
        spacing: 12
        Text {
            objectName: "snack-message"
            width: control.availableWidth - (actionButton.visible ? actionButton.width + 12 : 0)
            anchors.verticalCenter: parent.verticalCenter
            text: control.message
            color: VelmoTheme.palette.onInverseSurface
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        Button {
            id: actionButton
            objectName: "snack-action"
            visible: control.actionText.length > 0
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            text: control.actionText
            font.weight: Font.Bold
            contentItem: Text {
                text: actionButton.text
                font: actionButton.font
                color: "#4FB3BE"
            }
            background: null
            FocusRing { border.color: VelmoTheme.palette.onInverseSurface; radius: 8 }
            onClicked: {
                control.action()
                control.close()
            }
        }
    }

    background: Rectangle {
        objectName: "snack-background"
        radius: 12
        color: VelmoTheme.palette.inverseSurface
    }
}
