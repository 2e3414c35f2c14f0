import QtQuick
import QtQuick.Controls.Basic
import Velmo

// The top bar's translation control. With a translation on this device it switches languages
// (a labelled button on windows at least 600 wide, an icon otherwise) and names the language on
// screen; while the server translates it spins; for an article already in Portuguese it is a
// disabled icon; otherwise it asks the server for a translation.
Item {
    id: action

    // "toggle", "same-language", "working" or "request" (ReaderModel.translateMode).
    property string mode
    property bool shown: false
    property bool narrow: false
    property color tint
    signal toggled()
    signal requested()

    readonly property string languageLabel: shown ? qsTr("Portuguese") : qsTr("Original")

    implicitWidth: loader.implicitWidth
    implicitHeight: 48
    visible: mode.length > 0

    Loader {
        id: loader
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: action.mode === "toggle" ? (action.narrow ? toggleIcon : toggleText)
                       : action.mode === "same-language" ? sameLanguage
                       : action.mode === "working" ? working
                       : action.mode === "request" ? request : null
    }

    Component {
        id: toggleIcon
        ReaderBarButton {
            objectName: "translation-toggle"
            iconName: "translate"
            tint: action.tint
            selected: action.shown
            tip: action.languageLabel
            onClicked: action.toggled()
        }
    }
    Component {
        id: toggleText
        AbstractButton {
            id: button
            objectName: "translation-toggle"
            implicitHeight: 40
            implicitWidth: row.implicitWidth + 24
            hoverEnabled: true
            focusPolicy: Qt.TabFocus
            text: action.languageLabel
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: action.toggled()
            background: Rectangle {
                radius: height / 2
                color: button.down ? VelmoTheme.withOpacity(action.tint, 0.12)
                     : button.hovered || button.visualFocus ? VelmoTheme.withOpacity(action.tint, 0.06) : "transparent"
            }
            contentItem: Item {
                Row {
                    id: row
                    anchors.centerIn: parent
                    spacing: 8
                    ReaderIcon { name: "translate"; size: 20; color: action.tint; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "translation-toggle-label"
                        text: button.text
                        color: action.tint
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
    Component {
        id: sameLanguage
        ReaderBarButton {
            objectName: "translation-same-language"
            iconName: "translate"
            tint: action.tint
            enabled: false
            // Disabled buttons get no hover: the explanation is the accessible name.
            tip: qsTr("This article is already in Portuguese")
        }
    }
    Component {
        id: working
        Item {
            objectName: "translation-working"
            implicitWidth: 18 + 30
            implicitHeight: 48
            Accessible.role: Accessible.ProgressBar
            Accessible.name: qsTr("Translating…")
            ProgressRing {
                anchors.centerIn: parent
                width: 18
                height: 18
                color: action.tint
            }
            HoverHandler { id: hover }
            ToolTip.visible: hover.hovered
            ToolTip.delay: 600
            ToolTip.text: qsTr("Translating…")
        }
    }
    Component {
        id: request
        ReaderBarButton {
            objectName: "translation-request"
            iconName: "translate"
            tint: action.tint
            tip: qsTr("Translate")
            onClicked: action.requested()
        }
    }
}
