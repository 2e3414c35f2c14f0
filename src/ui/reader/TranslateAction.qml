import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The top bar's translation control. With a translation on this device it switches languages (a
// labelled button on windows at least 600 wide, an icon otherwise) and is named by what a press does;
// while the server translates it spins; for an article already in Portuguese it is a disabled icon;
// otherwise it asks the server for a translation.
Item {
    id: action

    // "toggle", "same-language", "working" or "request" (ReaderModel.translateMode).
    property string mode
    property bool shown: false
    property bool narrow: false
    property color tint
    signal toggled()
    signal requested()

    // The label names what a press does.
    readonly property string languageLabel: shown ? qsTr("Show original") : qsTr("Show translation")
    readonly property Item current: mode === "toggle" ? (narrow ? toggleIcon : toggleText)
                                  : mode === "same-language" ? sameLanguage
                                  : mode === "working" ? working
                                  : mode === "request" ? request : null

    implicitWidth: current ? current.implicitWidth : 0
    implicitHeight: 48
    visible: current !== null

    ReaderBarButton {
        id: toggleIcon
        // One of the two toggles is shown at a time; only that one carries the key.
        objectName: visible ? "translation-toggle" : ""
        visible: action.current === this
        anchors.verticalCenter: parent.verticalCenter
        iconName: "translate"
        tint: action.tint
        selected: action.shown
        tip: action.languageLabel
        onClicked: action.toggled()
    }

    AbstractButton {
        id: toggleText
        objectName: visible ? "translation-toggle" : ""
        visible: action.current === this
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: 40
        implicitWidth: row.implicitWidth + 24
        hoverEnabled: true
        focusPolicy: Qt.TabFocus
        text: action.languageLabel
        Accessible.role: Accessible.Button
        Accessible.name: text
        onClicked: action.toggled()
        background: Rectangle {
            FocusRing { control: toggleText; radius: parent.radius + 3 }
            radius: height / 2
            color: toggleText.down ? VelmoTheme.withOpacity(action.tint, 0.12)
                 : toggleText.hovered || toggleText.visualFocus ? VelmoTheme.withOpacity(action.tint, 0.06) : "transparent"
        }
        contentItem: Item {
            Row {
                id: row
                anchors.centerIn: parent
                spacing: 8
                ReaderIcon { name: "translate"; size: 20; color: action.tint; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "translation-toggle-label"
                    text: toggleText.text
                    color: action.tint
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    ReaderBarButton {
        id: sameLanguage
        objectName: "translation-same-language"
        visible: action.current === this
        anchors.verticalCenter: parent.verticalCenter
        iconName: "translate"
        tint: action.tint
        enabled: false
        tip: qsTr("This article is already in Portuguese")
        // A disabled button shows no tooltip of its own: this one explains it on hover.
        HoverHandler { id: sameHover }
        ToolTip.visible: sameHover.hovered && TipGuard.clear
    }

    Item {
        id: working
        objectName: "translation-working"
        visible: action.current === this
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 18 + 30
        implicitHeight: 48
        width: implicitWidth
        height: implicitHeight
        Accessible.role: Accessible.ProgressBar
        Accessible.name: qsTr("Translating…")
        ProgressRing {
            anchors.centerIn: parent
            width: 18
            height: 18
            color: action.tint
        }
        HoverHandler { id: workingHover }
        ToolTip.visible: workingHover.hovered && TipGuard.clear
        ToolTip.delay: 600
        ToolTip.text: qsTr("Translating…")
    }

    ReaderBarButton {
        id: request
        objectName: "translation-request"
        visible: action.current === this
        anchors.verticalCenter: parent.verticalCenter
        iconName: "translate"
        tint: action.tint
        tip: qsTr("Translate")
        onClicked: action.requested()
    }
}
