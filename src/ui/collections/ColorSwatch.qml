import QtQuick
import QtQuick.Controls.Basic
import Velmo

// One colour choice of the collection sheet: a circle 32 across with a 2-pixel ring (ink when
// chosen), and the check mark in white or near-black, whichever stands out more on the colour.
AbstractButton {
    id: swatch

    property string colorName
    property bool chosen: false
    readonly property color fill: VelmoTheme.collectionColor(colorName)

    objectName: "color-" + colorName
    implicitWidth: 32
    implicitHeight: 32
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.RadioButton
    Accessible.name: qsTr("Color ") + colorName
    Accessible.checkable: true
    Accessible.checked: chosen
    Accessible.selected: chosen
    ToolTip.visible: hovered && TipGuard.clear
    ToolTip.delay: 600
    ToolTip.text: Accessible.name

    background: Rectangle {
        radius: width / 2
        color: swatch.fill
        border.width: 2
        border.color: swatch.chosen ? VelmoTheme.palette.ink : VelmoTheme.palette.surface
        FocusRing { control: swatch; inset: -4; radius: width / 2 }
    }
    contentItem: Item {
        VelmoIcon {
            objectName: "color-check"
            anchors.centerIn: parent
            visible: swatch.chosen
            name: "check"
            size: 18
            color: VelmoTheme.onColorFor(swatch.fill)
        }
    }
}
