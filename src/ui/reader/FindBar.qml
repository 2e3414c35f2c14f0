import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// The reader's find bar: the text to find, where the current match is among all ("3 of 17"), the
// previous and next matches and close. Enter goes to the next match, Shift+Enter to the previous,
// Escape closes. It floats over the top of the text, in the page theme's panel colours.
Rectangle {
    id: bar

    property ReaderFind find: null
    property velmoPalette colors: VelmoTheme.palette
    readonly property alias field: field
    signal closeRequested()

    objectName: "find-bar"
    implicitHeight: 56
    radius: 12
    color: colors.surface
    border.width: 1
    border.color: colors.border

    function takeFocus() {
        field.forceActiveFocus()
        field.selectAll()
    }

    RowLayout {
        anchors { fill: parent; leftMargin: 8; rightMargin: 4 }
        spacing: 2

        TextField {
            id: field
            objectName: "find-field"
            Layout.fillWidth: true
            implicitHeight: 40
            leftPadding: 12
            rightPadding: 12
            text: bar.find ? bar.find.query : ""
            placeholderText: qsTr("Find in the article")
            placeholderTextColor: bar.colors.inkMuted
            color: bar.colors.ink
            selectionColor: VelmoTheme.withOpacity(bar.colors.primary, 0.30)
            selectedTextColor: bar.colors.ink
            font.pixelSize: 15
            Accessible.name: qsTr("Find in the article")
            onTextEdited: bar.find.query = text
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    if (event.modifiers & Qt.ShiftModifier)
                        bar.find.previous()
                    else
                        bar.find.next()
                } else if (event.key === Qt.Key_Escape) {
                    bar.closeRequested()
                } else {
                    return
                }
                event.accepted = true
            }
            cursorDelegate: Rectangle {
                width: 1.5
                color: bar.colors.primary
                visible: field.activeFocus && field.cursorVisible
            }
            background: Rectangle {
                radius: 10
                color: bar.colors.surfaceMuted
                border.width: field.activeFocus ? 1.5 : 1
                border.color: field.activeFocus ? bar.colors.primary : bar.colors.border
                FocusRing { control: field; radius: 13 }
            }
        }
        Text {
            objectName: "find-count"
            Layout.leftMargin: 8
            Layout.rightMargin: 4
            visible: text.length > 0
            text: !bar.find || bar.find.query.length === 0 ? ""
                : bar.find.count === 0 ? qsTr("No matches")
                : qsTr("%1 of %2").arg(bar.find.current + 1).arg(bar.find.count)
            color: bar.find && bar.find.count === 0 ? bar.colors.error : bar.colors.inkMuted
            font.pixelSize: 13
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ReaderBarButton {
            objectName: "find-previous"
            iconName: "expand-less"
            tint: bar.colors.ink
            tip: qsTr("Previous match")
            enabled: bar.find && bar.find.count > 0
            onClicked: bar.find.previous()
        }
        ReaderBarButton {
            objectName: "find-next"
            iconName: "expand-more"
            tint: bar.colors.ink
            tip: qsTr("Next match")
            enabled: bar.find && bar.find.count > 0
            onClicked: bar.find.next()
        }
        ReaderBarButton {
            objectName: "find-close"
            iconName: "close"
            tint: bar.colors.ink
            tip: qsTr("Close find")
            onClicked: bar.closeRequested()
        }
    }
}
