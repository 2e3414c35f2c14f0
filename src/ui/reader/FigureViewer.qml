import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velmo

// A figure or table over the whole window on white: pan by dragging, zoom with the wheel or a
// pinch (double-click fits it again), and a close button in the top-right corner.
Popup {
    id: viewer

    property url source

    objectName: "figure-viewer"
    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 800
    height: parent ? parent.height : 600
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: "white" }
    T.Overlay.modal: Rectangle { color: "white" }

    contentItem: Flickable {
        id: flick
        clip: true
        contentWidth: Math.max(width, image.width * image.scale)
        contentHeight: Math.max(height, image.height * image.scale)
        boundsBehavior: Flickable.StopAtBounds

        property real zoom: 1
        function zoomBy(factor, cx, cy) {
            const next = Math.max(1, Math.min(8, zoom * factor))
            const ratio = next / zoom
            const px = contentX + cx
            const py = contentY + cy
            zoom = next
            contentX = Math.max(0, Math.min(px * ratio - cx, contentWidth - width))
            contentY = Math.max(0, Math.min(py * ratio - cy, contentHeight - height))
        }

        Image {
            id: image
            objectName: "figure-viewer-image"
            source: viewer.source
            asynchronous: true
            fillMode: Image.PreserveAspectFit
            // Fitted to the window at zoom 1; decoded at the largest size it is shown at.
            width: flick.width * flick.zoom
            height: flick.height * flick.zoom
            x: (flick.contentWidth - width) / 2
            y: (flick.contentHeight - height) / 2
            sourceSize.width: Math.max(1, Math.ceil(flick.width * 2))
            sourceSize.height: Math.max(1, Math.ceil(flick.height * 2))
        }

        PinchHandler {
            target: null
            onScaleChanged: delta => flick.zoomBy(delta, centroid.position.x, centroid.position.y)
        }
        WheelHandler {
            target: null
            onWheel: event => flick.zoomBy(event.angleDelta.y > 0 ? 1.2 : 1 / 1.2, point.position.x, point.position.y)
        }
        TapHandler {
            onDoubleTapped: {
                flick.zoom = 1
                flick.contentX = 0
                flick.contentY = 0
            }
        }
    }

    AbstractButton {
        objectName: "figure-viewer-close"
        parent: viewer.contentItem ? viewer.contentItem.parent : null
        z: 2
        anchors { top: parent ? parent.top : undefined; right: parent ? parent.right : undefined; margins: 8 }
        width: 48
        height: 48
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Close")
        ToolTip.visible: hovered && TipGuard.clear
        ToolTip.delay: 600
        ToolTip.text: qsTr("Close")
        onClicked: viewer.close()
        background: Rectangle {
            radius: 24
            FocusRing { control: parent.parent; radius: 27 }
            color: parent.hovered ? "#14000000" : "transparent"
        }
        contentItem: Item {
            ReaderIcon {
                anchors.centerIn: parent
                name: "close"
                color: "#1A1A1A"
            }
        }
    }
}
