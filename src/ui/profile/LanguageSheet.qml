import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// The language picker: System, Portuguese and English, the current choice checked. chosen(code)
// follows a tap ("" for System); closing it otherwise chooses nothing.
BottomSheet {
    id: sheet

    // The stored preference: "", "pt" or "en".
    property string current
    signal chosen(string code)

    objectName: "language-sheet"
    focus: true

    contentItem: ColumnLayout {
        objectName: "language-sheet"
        spacing: 0
        Text {
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            leftPadding: 8
            text: qsTr("App language")
            color: VelmoTheme.palette.ink
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Repeater {
            model: [
                { code: "", label: qsTr("System") },
                { code: "pt", label: qsTr("Portuguese") },
                { code: "en", label: "English" }
            ]
            delegate: AbstractButton {
                id: row
                required property var modelData
                objectName: "language-" + (modelData.code.length > 0 ? modelData.code : "system")
                Layout.fillWidth: true
                implicitHeight: 52
                hoverEnabled: true
                leftPadding: 8
                rightPadding: 8
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.label
                Accessible.checked: sheet.current === modelData.code
                onClicked: {
                    sheet.close()
                    sheet.chosen(modelData.code)
                }
                background: Rectangle {
                    FocusRing { control: row; inset: 1; radius: 10 }
                    radius: 10
                    color: row.down ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.08)
                                    : row.hovered ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.04) : "transparent"
                }
                contentItem: RowLayout {
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData.label
                        color: VelmoTheme.palette.ink
                        font.pixelSize: 15
                    }
                    GlyphIcon {
                        visible: sheet.current === row.modelData.code
                        name: "check"
                        size: 22
                        color: VelmoTheme.palette.primary
                    }
                }
            }
        }
    }
}
