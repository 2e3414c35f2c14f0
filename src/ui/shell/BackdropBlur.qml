import QtQuick
import Qt5Compat.GraphicalEffects

// What lies under a rounded panel, blurred and clipped to the panel's shape.
Item {
    id: blur

    required property Item backdrop
    // The panel's rectangle in the backdrop's coordinates.
    required property rect area

    ShaderEffectSource {
        id: snapshot
        anchors.fill: parent
        sourceItem: blur.backdrop
        sourceRect: blur.area
        visible: false
    }

    FastBlur {
        id: blurred
        anchors.fill: parent
        source: snapshot
        radius: 40
        visible: false
    }

    Rectangle {
        id: shape
        anchors.fill: parent
        radius: height / 2
        visible: false
    }

    OpacityMask {
        anchors.fill: parent
        source: blurred
        maskSource: shape
    }
}
