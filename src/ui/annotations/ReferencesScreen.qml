import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velmo

// The references destination: the user's works and, for the chosen one, its excerpts. Side by side
// on screens at least 1000 wide; otherwise the list alone, and a tapped work opens as a page of its
// own. State lives in ReferencesModel, each work's in its WorkViewModel.
Rectangle {
    id: screen

    // The signed-in library: its two controllers. Tests may set the controllers directly.
    property LibraryRootModel root: null
    property QtObject library: root ? root.library : null
    property QtObject annotations: root ? root.annotations : null
    // Where a work's page is pushed on narrow screens; the screen's own stack when null.
    property StackView navigator: null
    // Room left at the bottom for the floating navigation bar of narrow windows.
    property real bottomInset: 0
    readonly property alias model: refs
    readonly property StackView pages: navigator ? navigator : localStack
    signal profile()
    // "open in article": the reader at the excerpt's first block.
    signal openAt(string articleId, int startBlock)

    objectName: "references-screen"
    color: VelmoTheme.palette.background

    ReferencesModel {
        id: refs
        annotations: screen.annotations
        availableWidth: screen.width
    }

    function activate(workId) {
        if (!refs.activate(workId))
            pages.push(workPage, { objectName: "work-page", workId: workId })
    }
    function newWork() {
        newWorkDialog.open()
    }

    // Ctrl+N: a new project, while the list is the page on top.
    Shortcut {
        sequence: StandardKey.New
        enabled: screen.visible && screen.pages.depth <= 1 && !newWorkDialog.visible
        onActivated: screen.newWork()
    }

    StackView {
        id: localStack
        objectName: "references-stack"
        anchors.fill: parent
        initialItem: main
    }

    Component {
        id: main

        ColumnLayout {
            spacing: 0

            BrandAppBar {
                Layout.fillWidth: true
                onProfile: screen.profile()
            }

            // Plain anchors rather than a row layout: Qt 6.4's layouts do not always follow a width
            // that changes together with the visibility of a neighbour.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ColumnLayout {
                    id: listColumn
                    anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
                    width: refs.wide ? 320 : parent.width
                    spacing: 12

                    // The title and the button side by side, the button below when they do not fit.
                    Flow {
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        Layout.topMargin: 8
                        spacing: 12
                        Text {
                            text: qsTr("My references")
                            color: VelmoTheme.palette.ink
                            font.pixelSize: 28
                            font.weight: Font.Bold
                            height: newButton.height
                            verticalAlignment: Text.AlignVCenter
                        }
                        FilledButton {
                            id: newButton
                            objectName: "new-work"
                            text: qsTr("New project")
                            leftPadding: 14
                            rightPadding: 16
                            onClicked: screen.newWork()
                            contentItem: Row {
                                spacing: 6
                                ReferenceIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "add"
                                    size: 20
                                    color: VelmoTheme.palette.onPrimary
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: newButton.text
                                    font: newButton.font
                                    color: VelmoTheme.palette.onPrimary
                                }
                            }
                        }
                    }

                    Text {
                        objectName: "works-empty"
                        visible: refs.works.count === 0
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        Layout.topMargin: 24
                        text: qsTr("No projects yet")
                        horizontalAlignment: Text.AlignHCenter
                        color: VelmoTheme.palette.inkMuted
                        font.pixelSize: 15
                    }

                    ListView {
                        id: workList
                        objectName: "works-list"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        spacing: 10
                        model: refs.works
                        boundsBehavior: Flickable.StopAtBounds
                        leftMargin: 20
                        rightMargin: 20
                        ScrollBar.vertical: VelmoScrollBar { }
                        activeFocusOnTab: true
                        Keys.onPressed: event => event.accepted = ScrollKeys.scroll(workList, event.key, event.modifiers)
                        footer: Item { height: 24 + screen.bottomInset }
                        delegate: WorkTile {
                            required property var model
                            objectName: "work-tile-" + model.key
                            width: workList.width - 40
                            name: model.name
                            styleLabel: model.styleLabel
                            subtitle: model.subtitle
                            selected: model.selected
                            onClicked: screen.activate(model.key)
                        }
                    }
                }

                Rectangle {
                    id: splitter
                    visible: refs.wide
                    anchors { left: listColumn.right; top: parent.top; bottom: parent.bottom }
                    width: 1
                    color: VelmoTheme.palette.border
                }

                Item {
                    visible: refs.wide
                    anchors { left: splitter.right; right: parent.right; top: parent.top; bottom: parent.bottom }

                    Text {
                        objectName: "choose-work"
                        visible: refs.selectedWorkId.length === 0
                        anchors.centerIn: parent
                        text: qsTr("Choose a project")
                        color: VelmoTheme.palette.inkMuted
                        font.pixelSize: 15
                    }
                    // One view per chosen work: its state (comments in the export) starts afresh.
                    Repeater {
                        model: refs.wide && refs.selectedWorkId.length > 0 ? [refs.selectedWorkId] : []
                        WorkView {
                            required property string modelData
                            width: parent.width
                            height: parent.height
                            library: screen.library
                            annotations: screen.annotations
                            workId: modelData
                            onDeleted: refs.clearSelection()
                            onOpenAt: (articleId, startBlock) => screen.openAt(articleId, startBlock)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: workPage
        WorkView {
            library: screen.library
            annotations: screen.annotations
            showBack: true
            onBack: screen.pages.pop()
            onDeleted: refs.clearSelection()
            onOpenAt: (articleId, startBlock) => screen.openAt(articleId, startBlock)
        }
    }

    NewWorkDialog {
        id: newWorkDialog
        annotations: screen.annotations
        onCreated: workId => refs.select(workId)
    }
}
