import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Velmo

// A filled box with a small label above a borderless input. An obscured input shows "•" for each
// character; a field given `toggleObscure` offers Show/Hide at its right edge. In the error state
// the box gets a 1.5 border and the label turns to the error colour.
Rectangle {
    id: field

    property string label
    property alias text: input.text
    property bool obscure: false
    // A function that flips `obscure`, or null: no Show/Hide button.
    property var toggleObscure: null
    // Keyboard hints of a plain input (Qt.ImhEmailCharactersOnly for an e-mail address).
    property int inputHints: Qt.ImhNone
    // "next": Enter moves on to the next field; "done": Enter calls `submit`.
    property string keyAction: "next"
    // A function called by the "done" key action, or null.
    property var submit: null
    property bool error: false
    property string fieldKey
    readonly property alias input: input

    function forceInputFocus() { input.forceActiveFocus() }

    readonly property color errorColor: VelmoTheme.palette.error

    Layout.fillWidth: true
    implicitWidth: 320
    implicitHeight: Math.max(52, content.implicitHeight + 16)
    radius: AccountKit.accountRadius(Window.width)
    color: VelmoTheme.palette.surfaceMuted
    border.width: field.error ? 1.5 : 0
    border.color: field.error ? field.errorColor : "transparent"
    opacity: enabled ? 1 : 0.6

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.IBeamCursor
        onClicked: input.forceActiveFocus()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: field.radius > 20 ? 22 : 16
        anchors.rightMargin: toggle.visible ? 6 : (field.radius > 20 ? 22 : 16)
        spacing: 8

        ColumnLayout {
            id: content
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Text {
                objectName: field.fieldKey.length > 0 ? field.fieldKey + "-label" : ""
                Layout.fillWidth: true
                text: field.label
                color: field.error ? field.errorColor : VelmoTheme.palette.inkMuted
                font.pixelSize: 12
                elide: Text.ElideRight
            }

            TextInput {
                id: input
                objectName: field.fieldKey
                Layout.fillWidth: true
                color: VelmoTheme.palette.ink
                font.family: VelmoTheme.fontFamily
                font.pixelSize: 16
                clip: true
                activeFocusOnTab: true
                selectByMouse: true
                selectionColor: VelmoTheme.withOpacity(VelmoTheme.palette.primary, 0.30)
                selectedTextColor: VelmoTheme.palette.ink
                echoMode: field.obscure ? TextInput.Password : TextInput.Normal
                passwordCharacter: "•"
                // An obscured input takes the text exactly as typed: no predictive rewriting.
                inputMethodHints: field.obscure ? (Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase)
                                                : field.inputHints
                Accessible.name: field.label
                cursorDelegate: Rectangle {
                    width: 1.5
                    color: VelmoTheme.palette.link
                    visible: input.activeFocus && input.cursorVisible
                }
                Keys.onReturnPressed: field.runKeyAction()
                Keys.onEnterPressed: field.runKeyAction()
            }
        }

        Button {
            id: toggle
            objectName: field.fieldKey.length > 0 ? field.fieldKey + "-toggle" : ""
            visible: typeof field.toggleObscure === "function"
            Layout.alignment: Qt.AlignVCenter
            flat: true
            focusPolicy: Qt.NoFocus
            leftPadding: 10
            rightPadding: 10
            implicitHeight: 36
            text: field.obscure ? qsTr("Show") : qsTr("Hide")
            font.pixelSize: 13
            font.weight: Font.DemiBold
            contentItem: Text {
                text: toggle.text
                font: toggle.font
                color: VelmoTheme.palette.link
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                FocusRing { control: toggle; radius: parent.radius + 3 }
                radius: height / 2
                color: toggle.down ? VelmoTheme.withOpacity(VelmoTheme.palette.link, 0.14)
                                   : toggle.hovered ? VelmoTheme.withOpacity(VelmoTheme.palette.link, 0.07) : "transparent"
            }
            onClicked: field.toggleObscure()
        }
    }

    function runKeyAction() {
        if (keyAction === "done") {
            if (typeof submit === "function")
                submit()
        } else {
            const next = input.nextItemInFocusChain(true)
            if (next)
                next.forceActiveFocus(Qt.TabFocusReason)
        }
    }
}
