import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// Where the search looks: the four open sources with their switches (the last one enabled cannot
// be switched off), then the sources that need a university or publisher account, coming later.
// A page with a back button, or, in a dialog, a close button.
Rectangle {
    id: screen

    property bool asDialog: false
    signal back()

    objectName: "sources-screen"
    color: VelmoTheme.palette.background
    // In a dialog, a hairline keeps its edge visible where the page and the dimmed window behind
    // are close in colour (the dark theme).
    border.width: asDialog ? 1 : 0
    border.color: VelmoTheme.palette.border

    SourcesModel { id: sourcesModel }

    component SectionHeading: Text {
        color: VelmoTheme.palette.inkMuted
        font.pixelSize: 13
        font.weight: Font.DemiBold
        leftPadding: 4
        Layout.topMargin: 12
    }

    component SoonRow: Item {
        property string name
        property bool divider: false
        Layout.fillWidth: true
        implicitHeight: 56
        Rectangle {
            visible: parent.divider
            x: 16
            width: parent.width - 32
            height: 1
            color: VelmoTheme.palette.border
        }
        Text {
            anchors { left: parent.left; leftMargin: 16; right: soonPill.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
            text: parent.name
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 15
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        Rectangle {
            id: soonPill
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            implicitWidth: soonText.implicitWidth + 20
            implicitHeight: soonText.implicitHeight + 8
            radius: height / 2
            color: VelmoTheme.palette.surfaceMuted
            Text {
                id: soonText
                anchors.centerIn: parent
                text: qsTr("Coming soon")
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
    }

    component SourceCard: Rectangle {
        default property alias rows: cardColumn.data
        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight
        radius: 12
        color: VelmoTheme.palette.surface
        ColumnLayout {
            id: cardColumn
            width: parent.width
            spacing: 0
        }
    }

    // The bar: back (page) or close (dialog), and the title.
    Item {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 64

        IconButton {
            objectName: screen.asDialog ? "sources-close" : "back-button"
            anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
            tip: screen.asDialog ? qsTr("Close") : qsTr("Back")
            onClicked: screen.back()
            GlyphIcon {
                anchors.centerIn: parent
                name: screen.asDialog ? "close" : "arrow-back"
                color: VelmoTheme.palette.ink
            }
        }
        Text {
            anchors { left: parent.left; leftMargin: 64; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            text: qsTr("Article sources")
            color: VelmoTheme.palette.ink
            font.pixelSize: 18
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
    }

    Flickable {
        id: flick
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom; bottomMargin: screen.radius }
        contentHeight: list.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: VelmoScrollBar { }
        Keys.onPressed: event => event.accepted = ScrollKeys.scroll(flick, event.key, event.modifiers)

        ColumnLayout {
            id: list
            x: Math.max(16, (flick.width - width) / 2)
            y: 4
            width: Math.min(flick.width - 32, 640)
            spacing: 8

            Text {
                objectName: "sources-intro"
                Layout.fillWidth: true
                text: qsTr("Choose where Velmo searches. Open sources need no account; others use your university access or your publisher account.")
                color: VelmoTheme.palette.inkMuted
                font.pixelSize: 14
                lineHeight: 1.3
                wrapMode: Text.Wrap
            }

            SectionHeading { text: qsTr("Open · free") }
            SourceCard {
                Repeater {
                    // One row per source, kept while the switches change (the rows change in place).
                    model: sourcesModel
                    delegate: Item {
                        id: row
                        required property int index
                        required property string key
                        required property string name
                        required property string description
                        required property bool active
                        required property bool switchable
                        Layout.fillWidth: true
                        implicitHeight: Math.max(64, texts.implicitHeight + 24)

                        Rectangle {
                            visible: row.index > 0
                            x: 16
                            width: parent.width - 32
                            height: 1
                            color: VelmoTheme.palette.border
                        }
                        ColumnLayout {
                            id: texts
                            anchors { left: parent.left; leftMargin: 16; right: sourceSwitch.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: row.name
                                color: VelmoTheme.palette.ink
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.description
                                color: VelmoTheme.palette.inkMuted
                                font.pixelSize: 13
                                wrapMode: Text.Wrap
                            }
                        }
                        VelmoSwitch {
                            id: sourceSwitch
                            objectName: "source-" + row.key
                            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                            checked: row.active
                            enabled: row.switchable
                            Accessible.name: row.name
                            onToggled: {
                                sourcesModel.setEnabled(row.key, checked)
                                // Follow the settings, whatever the click did to the switch.
                                checked = Qt.binding(() => row.active)
                            }
                        }
                    }
                }
            }

            SectionHeading { text: qsTr("Through your university") }
            SourceCard {
                SoonRow { name: qsTr("CAPES journals") }
            }

            SectionHeading { text: qsTr("With your account") }
            SourceCard {
                SoonRow { name: "IEEE Xplore" }
                SoonRow { name: "Springer Nature"; divider: true }
                SoonRow { name: "ScienceDirect"; divider: true }
            }
        }
    }
}
