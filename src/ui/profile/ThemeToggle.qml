import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// Light or dark: a segmented pair on the muted surface. The selected half is raised on the surface
// with a faint shadow, its icon in brand teal; "system" selects neither half.
Rectangle {
    id: themeToggle

    // "system", "light" or "dark".
    property string mode: "system"
    signal chosen(string mode)

    implicitHeight: 48
    radius: 12
    color: VelmoTheme.palette.surfaceMuted

    // The raised half, sliding between the two.
    Rectangle {
        objectName: "theme-selection"
        visible: themeToggle.mode === "light" || themeToggle.mode === "dark"
        y: 4
        width: (themeToggle.width - 8) / 2
        height: themeToggle.height - 8
        x: themeToggle.mode === "dark" ? themeToggle.width / 2 : 4
        radius: 9
        color: VelmoTheme.palette.surface
        border.width: 1
        border.color: VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.06)
        Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

        // A faint shadow under the raised half.
        Rectangle {
            z: -1
            anchors { fill: parent; topMargin: 2; bottomMargin: -2 }
            radius: parent.radius
            color: VelmoTheme.withOpacity("#000000", VelmoTheme.dark ? 0.30 : 0.07)
        }
    }

    RowLayout {
        anchors { fill: parent; margins: 4 }
        spacing: 0

        Repeater {
            model: [
                { key: "light", label: qsTr("Light"), icon: "sun" },
                { key: "dark", label: qsTr("Dark"), icon: "moon" }
            ]
            delegate: AbstractButton {
                id: half
                required property var modelData
                readonly property bool selected: themeToggle.mode === modelData.key

                objectName: "theme-" + modelData.key
                Layout.fillWidth: true
                Layout.fillHeight: true
                checkable: false
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.label
                Accessible.checkable: true
                Accessible.checked: selected
                onClicked: themeToggle.chosen(modelData.key)

                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        GlyphIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: half.modelData.icon
                            size: 20
                            color: half.selected ? VelmoTheme.palette.primary : VelmoTheme.palette.inkMuted
                            Behavior on color { ColorAnimation { duration: 150 } }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: half.modelData.label
                            color: half.selected ? VelmoTheme.palette.ink : VelmoTheme.palette.inkMuted
                            font.pixelSize: 14
                            font.weight: half.selected ? Font.DemiBold : Font.Normal
                        }
                    }
                }
                background: Item {
                    FocusRing { control: half; inset: 1; radius: 9 }
                }
            }
        }
    }
}
