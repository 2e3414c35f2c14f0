import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// The reader's typeface, size and page theme. Every change is written to the settings at once and
// the reader behind the sheet follows it; there is nothing to confirm.
BottomSheet {
    id: sheet

    required property ReaderModel reader

    objectName: "reader-settings-sheet"
    focus: true

    contentItem: ColumnLayout {
        spacing: 20

        SegmentedChoice {
            objectName: "reader-typeface"
            Layout.fillWidth: true
            keyPrefix: "typeface-"
            value: sheet.reader.fontFamily
            options: [
                { value: "Literata", label: "Literata", family: "Literata" },
                { value: "Inter", label: "Inter", family: "Inter" }
            ]
            onChosen: value => sheet.reader.setFontFamily(value)
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Text {
                text: "A"
                font.pixelSize: 14
                color: VelmoTheme.palette.ink
                Accessible.ignored: true
            }
            VelmoSlider {
                id: size
                objectName: "reader-font-size"
                Layout.fillWidth: true
                from: 14
                to: 28
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: sheet.reader.fontSize
                Accessible.name: qsTr("Font size")
                onMoved: sheet.reader.setFontSize(value)

                ToolTip {
                    objectName: "reader-font-size-label"
                    parent: size.handle
                    visible: size.pressed || size.hovered
                    text: Math.round(size.value)
                }
            }
            Text {
                text: "A"
                font.pixelSize: 26
                color: VelmoTheme.palette.ink
                Accessible.ignored: true
            }
        }

        SegmentedChoice {
            objectName: "reader-theme"
            Layout.fillWidth: true
            keyPrefix: "theme-"
            value: sheet.reader.theme
            options: [
                { value: "light", label: qsTr("Light") },
                { value: "sepia", label: qsTr("Sepia") },
                { value: "dark", label: qsTr("Dark") }
            ]
            onChosen: value => sheet.reader.setTheme(value)
        }
    }
}
