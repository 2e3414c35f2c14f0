import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Window
import Velmo

// The reader: one converted article as a column of blocks in the chosen typeface, size and page
// theme, with the outline, find, the translation, the reader settings, the original PDF and the
// More menu in the top bar, and the progress under the text. ReaderModel holds the state; this view lays it out, maps
// the pointer to (block, offset) through the block under it, and scrolls.
Rectangle {
    id: screen

    // The signed-in library (its controllers); tests may give the two controllers instead.
    property LibraryRootModel root: null
    property QtObject library: root ? root.library : null
    property QtObject annotations: root ? root.annotations : null
    property string articleId
    // The block to open at (from an excerpt), or -1 for the stored position.
    property int startBlock: -1
    // Found and shown when the article opens (the words of a library search result), or empty.
    property string findText: ""
    // Where the PDF page is pushed; without one the screen pushes nothing.
    property StackView navigator: null
    readonly property alias model: reader
    readonly property alias list: list
    readonly property bool narrow: (Window.window ? Window.window.width : width) < 600
    readonly property bool wide: (Window.window ? Window.window.width : width) >= 1000
    readonly property alias selectionBar: selectionBar
    readonly property alias findBar: findBar
    // The outline beside the text (wide windows; narrower ones open it as a sheet).
    property bool outlineOpen: false
    readonly property bool outlineShown: outlineOpen && wide && reader.phase === ReaderModel.Ready
    // Emitted when the user leaves with Escape or the back button and no navigator is set.
    signal leave()

    objectName: "reader-screen"
    color: reader.pageColor
    focus: true

    ReaderModel {
        id: reader
        library: screen.library
        annotations: screen.annotations
        articleId: screen.articleId
        startBlock: screen.startBlock
        wide: screen.wide
        onHighlightTapped: id => screen.openRemoveSheet(id)
        onSaveSheetRequested: passage => screen.openSaveSheet(passage)
        onJumpRequested: (index, alignment) => screen.jumpTo(index, alignment)
    }

    StackView.onRemoved: reader.close()
    Component.onDestruction: {
        reader.close()
        if (saveSheet)
            saveSheet.close()
    }
    Component.onCompleted: {
        forceActiveFocus()
        Qt.callLater(startList)
    }

    function goBack() {
        reader.close()
        if (navigator && navigator.depth > 1 && navigator.currentItem === screen)
            navigator.pop()
        else
            leave()
    }

    // --- The list: the start block, jumps, reports ---------------------------------------------

    property bool positioned: false

    function startList() {
        if (reader.phase !== ReaderModel.Ready)
            return
        if (reader.initialIndex > 0)
            list.positionViewAtIndex(reader.initialIndex, ListView.Beginning)
        positioned = true
        report()
        // Opened from a search result: its words are found, the first at the passage marked.
        if (findText.length > 0)
            Qt.callLater(() => {
                reader.find.query = findText
                reader.find.active = true
            })
    }

    function report() {
        if (positioned)
            reader.updateVisibleItems(list)
    }

    function clampedContentY(y) {
        const top = list.originY - list.topMargin
        const bottom = list.originY + list.contentHeight + list.bottomMargin - list.height
        return Math.max(top, Math.min(y, Math.max(top, bottom)))
    }

    function jumpTo(index, alignment) {
        list.positionViewAtIndex(index, ListView.Beginning)
        const item = list.itemAtIndex(index)
        if (item)
            list.contentY = clampedContentY(item.y - alignment * list.height)
        report()
    }

    // The outline's heading: at the top, as after scrolling there.
    function goToHeading(block) {
        reader.jumpToBlock(block)
        if (outlineSheet.opened)
            outlineSheet.close()
    }

    function toggleOutline() {
        if (reader.phase !== ReaderModel.Ready)
            return
        if (!wide) {
            if (outlineSheet.opened)
                outlineSheet.close()
            else
                outlineSheet.open()
        } else if (outlineOpen && outlinePanel.view.activeFocus) {
            outlineOpen = false
            forceActiveFocus()
        } else {
            outlineOpen = true
            Qt.callLater(outlinePanel.takeFocus)
        }
    }

    function openFind() {
        if (reader.phase !== ReaderModel.Ready)
            return
        reader.find.active = true
        findBar.takeFocus()
    }
    function closeFind() {
        reader.find.active = false
        forceActiveFocus()
    }

    // The current match in view: left where it is when already shown clear of the find bar, else
    // a third down the list.
    function revealMatch() {
        const block = reader.find.currentBlock
        if (block < 0)
            return
        let item = list.itemAtIndex(block)
        if (!item) {
            list.positionViewAtIndex(block, ListView.Center)
            item = list.itemAtIndex(block)
        }
        if (!item)
            return
        reader.noteUserScroll()
        const p = item.pointAt(reader.find.currentStart)
        const y = item.y + p.y
        const line = reader.fontSize * 1.6
        // The bar is shown whenever find is on, also in the frame that turns it on.
        const top = list.contentY + (reader.find.active ? findBar.height + 16 : 0)
        if (y < top || y + line > list.contentY + list.height)
            list.contentY = clampedContentY(y - list.height / 3)
        report()
    }
    Connections {
        target: reader.find
        function onCurrentMoved() { screen.revealMatch() }
    }

    Shortcut {
        sequence: "Ctrl+F"
        enabled: screen.visible
        onActivated: screen.openFind()
    }
    Shortcut {
        sequence: "F3"
        enabled: screen.visible && reader.find.active
        onActivated: reader.find.next()
    }
    Shortcut {
        sequence: "Shift+F3"
        enabled: screen.visible && reader.find.active
        onActivated: reader.find.previous()
    }
    Shortcut {
        sequence: "Ctrl+Shift+O"
        enabled: screen.visible
        onActivated: screen.toggleOutline()
    }

    // Where the selection starts and ends in the window, for the actions shown over it.
    function updateSelectionAnchors() {
        const selection = reader.selection
        if (!selection.hasSelection)
            return
        const first = list.itemAtIndex(selection.startBlock)
        const last = list.itemAtIndex(selection.endBlock)
        if (first) {
            const p = first.pointAt(selection.startOffset)
            selection.primaryAnchor = first.mapToItem(null, p.x, p.y)
        }
        if (last) {
            const p = last.pointAt(selection.endOffset)
            selection.secondaryAnchor = last.mapToItem(null, p.x, p.y + reader.fontSize * 1.6)
        }
    }
    Connections {
        target: reader.selection
        function onChanged() { screen.updateSelectionAnchors() }
    }

    function scrollBy(dy) {
        reader.noteUserScroll()
        list.contentY = clampedContentY(list.contentY + dy)
    }

    // --- Keyboard ------------------------------------------------------------------------------

    Keys.onPressed: event => {
        const ctrl = (event.modifiers & Qt.ControlModifier) !== 0
        const line = reader.fontSize * 1.6 * 2
        const page = list.height * 0.9
        const selected = reader.selection.hasSelection
        if (ctrl && event.key === Qt.Key_A) {
            reader.selection.selectAll()
        } else if (ctrl && event.key === Qt.Key_C) {
            reader.copySelection()
        } else if (selected && !ctrl && event.key === Qt.Key_H) {
            reader.highlightSelection()
        } else if (selected && !ctrl && event.key === Qt.Key_R) {
            reader.referenceSelection((event.modifiers & Qt.ShiftModifier) !== 0)
        } else if (selectionBar.visible && event.key === Qt.Key_Tab) {
            selectionBar.focusFirst()
        } else if (ctrl && (event.key === Qt.Key_Plus || event.key === Qt.Key_Equal)) {
            reader.stepFontSize(1)
        } else if (ctrl && event.key === Qt.Key_Minus) {
            reader.stepFontSize(-1)
        } else if (event.key === Qt.Key_Escape) {
            if (reader.selection.hasSelection)
                reader.selection.clear()
            else if (reader.find.active)
                closeFind()
            else
                goBack()
        } else if (event.key === Qt.Key_Down) {
            scrollBy(line)
        } else if (event.key === Qt.Key_Up) {
            scrollBy(-line)
        } else if (event.key === Qt.Key_PageDown || (event.key === Qt.Key_Space && !(event.modifiers & Qt.ShiftModifier))) {
            scrollBy(page)
        } else if (event.key === Qt.Key_PageUp || event.key === Qt.Key_Space) {
            scrollBy(-page)
        } else if (event.key === Qt.Key_Home) {
            reader.noteUserScroll()
            list.positionViewAtBeginning()
        } else if (event.key === Qt.Key_End) {
            reader.noteUserScroll()
            list.positionViewAtEnd()
        } else {
            return
        }
        event.accepted = true
    }

    // --- Top bar -------------------------------------------------------------------------------

    Rectangle {
        id: bar
        objectName: "reader-bar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        color: reader.pageColor

        RowLayout {
            anchors { fill: parent; leftMargin: 4; rightMargin: 4 }
            spacing: 0

            ReaderBarButton {
                objectName: "reader-back"
                iconName: "arrow-back"
                tint: reader.textColor
                tip: qsTr("Back")
                onClicked: screen.goBack()
            }
            Text {
                objectName: "reader-title"
                Layout.fillWidth: true
                Layout.leftMargin: 4
                text: reader.title
                color: reader.textColor
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
            // On narrow windows these two live in the More menu, leaving room for the title.
            ReaderBarButton {
                objectName: "reader-outline"
                visible: !screen.narrow
                iconName: "toc"
                tint: reader.textColor
                tip: qsTr("Outline")
                selected: screen.outlineShown || outlineSheet.opened
                enabled: reader.phase === ReaderModel.Ready
                onClicked: screen.toggleOutline()
            }
            ReaderBarButton {
                objectName: "reader-find"
                visible: !screen.narrow
                iconName: "search"
                tint: reader.textColor
                tip: qsTr("Find in the article")
                selected: reader.find.active
                enabled: reader.phase === ReaderModel.Ready
                onClicked: reader.find.active ? screen.closeFind() : screen.openFind()
            }
            TranslateAction {
                mode: reader.translateMode
                shown: reader.translationShown
                narrow: screen.narrow
                tint: reader.textColor
                onToggled: reader.toggleTranslation()
                onRequested: reader.requestTranslation()
            }
            ReaderBarButton {
                objectName: "reader-settings"
                iconName: "text-fields"
                tint: reader.textColor
                tip: qsTr("Font and theme")
                onClicked: screen.openSettings()
            }
            ReaderBarButton {
                objectName: "reader-pdf"
                iconName: "pdf"
                tint: reader.textColor
                tip: qsTr("Original PDF")
                enabled: reader.phase === ReaderModel.Ready
                onClicked: screen.openPdf()
            }
            ReaderBarButton {
                objectName: "reader-panel-toggle"
                visible: screen.wide
                iconName: reader.panelOpen ? "sidebar-filled" : "sidebar"
                tint: reader.textColor
                tip: qsTr("References panel")
                onClicked: reader.panelOpen = !reader.panelOpen
            }
            ReaderBarButton {
                id: moreButton
                objectName: "reader-more"
                iconName: "more"
                tint: reader.textColor
                tip: qsTr("More")
                onClicked: moreMenu.popup(moreButton, 0, moreButton.height)

                VelmoMenu {
                    id: moreMenu
                    objectName: "reader-more-menu"
                    VelmoMenuItem {
                        objectName: "reader-menu-outline"
                        visible: screen.narrow
                        height: screen.narrow ? implicitHeight : 0
                        text: qsTr("Outline")
                        enabled: reader.phase === ReaderModel.Ready
                        onTriggered: Qt.callLater(screen.toggleOutline)
                    }
                    VelmoMenuItem {
                        objectName: "reader-menu-find"
                        visible: screen.narrow
                        height: screen.narrow ? implicitHeight : 0
                        text: qsTr("Find in the article")
                        enabled: reader.phase === ReaderModel.Ready
                        onTriggered: Qt.callLater(screen.openFind)
                    }
                    VelmoMenuItem {
                        objectName: "reader-edit-record"
                        text: qsTr("Edit metadata")
                        enabled: screen.library !== null
                        onTriggered: Qt.callLater(() => biblioComponent.createObject(T.Overlay.overlay, {
                            library: screen.library,
                            articleId: screen.articleId
                        }).open())
                    }
                    VelmoMenuItem {
                        objectName: "reader-export-notes"
                        text: qsTr("Export notes (Markdown)")
                        enabled: screen.library !== null
                        onTriggered: Qt.callLater(() => {
                            notesDialog.selectedFile = reader.suggestedNotesFile()
                            notesDialog.open()
                        })
                    }
                    VelmoMenuItem {
                        objectName: "reader-reconvert"
                        text: qsTr("Reconvert")
                        enabled: !reader.busy
                        // Asked once the menu has closed, or the click that chose the entry would
                        // dismiss the question at once.
                        onTriggered: Qt.callLater(() => reconvertPrompt.ask(qsTr("Reconvert article?"),
                            reader.reconvertExplanation(), qsTr("Reconvert")))
                    }
                }
            }
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: VelmoTheme.withOpacity(reader.textColor, 0.08)
        }
    }

    // --- Body ----------------------------------------------------------------------------------

    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        Text {
            objectName: "reader-status"
            visible: reader.phase !== ReaderModel.Ready
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 480)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: reader.phase === ReaderModel.Failed ? qsTr("Could not open this article")
                                                      : qsTr("Still downloading this article…")
            color: reader.textColor
            font.pixelSize: 16
        }

        ListView {
            id: list
            objectName: "reader-list"
            visible: reader.phase === ReaderModel.Ready
            // Full width, so the wheel and the scroll bar work beside the column too; each block
            // centres its text in a column at most 680 wide.
            anchors {
                top: parent.top; bottom: percent.top
                left: outlineColumn.visible ? outlineColumn.right : parent.left
                right: sidePanel.visible ? sidePanel.left : parent.right
            }
            topMargin: 16
            bottomMargin: 16
            clip: true
            model: reader.blocks
            boundsBehavior: Flickable.StopAtBounds
            // The pointer selects text; the wheel, keys and scroll bar scroll.
            interactive: false
            cacheBuffer: 600
            delegate: BlockView { reader: screen.model }

            onContentYChanged: {
                Qt.callLater(screen.report)
                Qt.callLater(screen.updateSelectionAnchors)
            }
            onHeightChanged: Qt.callLater(screen.report)
            onContentHeightChanged: Qt.callLater(screen.report)

            ScrollBar.vertical: VelmoScrollBar {
                objectName: "reader-scrollbar"
                onPressedChanged: if (pressed) reader.noteUserScroll()
            }
        }

        // The pointer over the reading column: selection (press, drag, Shift+click, double-click),
        // taps on highlights and figures, the wheel, and the cursor over what it points at.
        MouseArea {
            id: pointer
            objectName: "reader-pointer"
            visible: list.visible
            anchors { fill: list; rightMargin: 12 }
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            cursorShape: hoverKind === "highlight" || hoverKind === "media" ? Qt.PointingHandCursor
                       : hoverKind === "text" ? Qt.IBeamCursor : Qt.ArrowCursor

            property string hoverKind: ""
            property bool moved: false
            property var pressHit: null
            property real lastX: 0
            property real lastY: 0

            // (block, offset) under a point of this area, with what lies there.
            function hitAt(x, y) {
                const p = mapToItem(list, x, y)
                const cx = Math.max(0, Math.min(p.x, list.width - 1))
                const cy = p.y + list.contentY
                let item = list.itemAt(cx, cy)
                if (!item) {
                    if (list.count === 0)
                        return null
                    const above = cy < list.originY + (list.itemAtIndex(0) ? list.itemAtIndex(0).y : 0)
                    return { block: above ? 0 : list.count - 1, offset: above ? 0 : 1 << 30, kind: "", highlight: "" }
                }
                const local = item.mapFromItem(list, cx, p.y)
                const offset = item.offsetAt(local.x, local.y)
                const highlight = item.highlightAt(offset)
                return {
                    block: item.blockIndex, offset: offset, highlight: highlight,
                    kind: highlight.length > 0 ? "highlight" : item.tappableMedia ? "media" : item.isMedia ? "" : "text",
                    image: item.imageSource
                }
            }

            onWheel: wheel => {
                reader.noteUserScroll()
                const dy = wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y : wheel.angleDelta.y / 120 * reader.fontSize * 1.6 * 3
                list.contentY = screen.clampedContentY(list.contentY - dy)
                if (pressed)
                    drag(lastX, lastY)
            }
            onPressed: mouse => {
                screen.forceActiveFocus()
                moved = false
                lastX = mouse.x
                lastY = mouse.y
                pressHit = hitAt(mouse.x, mouse.y)
                if (pressHit)
                    reader.selection.press(pressHit.block, pressHit.offset, (mouse.modifiers & Qt.ShiftModifier) !== 0)
            }
            onPositionChanged: mouse => {
                lastX = mouse.x
                lastY = mouse.y
                if (!pressed) {
                    const hit = hitAt(mouse.x, mouse.y)
                    hoverKind = hit ? hit.kind : ""
                    return
                }
                moved = true
                drag(mouse.x, mouse.y)
            }
            onReleased: mouse => {
                autoScroll.stop()
                if (moved || !pressHit || (mouse.modifiers & Qt.ShiftModifier))
                    return
                if (pressHit.kind === "highlight")
                    reader.tapHighlight(pressHit.highlight)
                else if (pressHit.kind === "media")
                    screen.openFigure(pressHit.image)
            }
            onDoubleClicked: mouse => {
                const hit = hitAt(mouse.x, mouse.y)
                if (hit)
                    reader.selection.selectWord(hit.block, hit.offset)
            }

            function drag(x, y) {
                const hit = hitAt(x, y)
                if (hit)
                    reader.selection.dragTo(hit.block, hit.offset)
                // Near an edge the list scrolls on by itself while the button is held.
                if (y < edge || y > height - edge)
                    autoScroll.start()
                else
                    autoScroll.stop()
            }
            readonly property real edge: 36

            Timer {
                id: autoScroll
                interval: 16
                repeat: true
                onTriggered: {
                    if (!pointer.pressed) {
                        stop()
                        return
                    }
                    const y = pointer.lastY
                    const depth = y < pointer.edge ? y - pointer.edge : y - (pointer.height - pointer.edge)
                    screen.scrollBy(Math.max(-40, Math.min(40, depth / 2)))
                    const hit = pointer.hitAt(pointer.lastX, Math.max(0, Math.min(y, pointer.height - 1)))
                    if (hit)
                        reader.selection.dragTo(hit.block, hit.offset)
                }
            }
        }

        // The outline beside the text on wide windows.
        Rectangle {
            id: outlineColumn
            objectName: "outline-panel"
            visible: screen.outlineShown
            anchors { top: parent.top; bottom: parent.bottom; left: parent.left }
            width: visible ? 280 : 0
            color: reader.panelPalette.background

            Rectangle {
                anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
                width: 1
                color: reader.panelPalette.border
            }
            Text {
                id: outlineTitle
                anchors { left: parent.left; right: closeOutline.left; top: parent.top; leftMargin: 16; topMargin: 18 }
                text: qsTr("Outline")
                color: reader.panelPalette.ink
                font.pixelSize: 17
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            ReaderBarButton {
                id: closeOutline
                objectName: "outline-close"
                anchors { right: parent.right; rightMargin: 6; verticalCenter: outlineTitle.verticalCenter }
                iconName: "close"
                tint: reader.panelPalette.ink
                tip: qsTr("Close outline")
                onClicked: { screen.outlineOpen = false; screen.forceActiveFocus() }
            }
            OutlineList {
                id: outlinePanel
                anchors { left: parent.left; right: parent.right; top: closeOutline.bottom; bottom: parent.bottom }
                anchors { leftMargin: 8; rightMargin: 9; topMargin: 4; bottomMargin: 8 }
                model: reader.outline
                colors: reader.panelPalette
                onChosen: block => screen.goToHeading(block)
                Keys.onEscapePressed: screen.forceActiveFocus()
            }
        }

        FindBar {
            id: findBar
            visible: reader.find.active && reader.phase === ReaderModel.Ready
            z: 5
            anchors { top: parent.top; topMargin: 8; right: list.right; rightMargin: 20 }
            width: Math.min(list.width - 40, 460)
            find: reader.find
            colors: reader.panelPalette
            onCloseRequested: screen.closeFind()
        }

        SidePanel {
            id: sidePanel
            visible: reader.panelShown
            anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
            width: visible ? 360 : 0
            library: screen.library
            annotations: screen.annotations
            flashId: reader.flashId
            colors: reader.panelPalette
            onCloseRequested: reader.panelOpen = false
        }

        Text {
            id: percent
            objectName: "reader-percent"
            visible: list.visible
            anchors { bottom: parent.bottom; bottomMargin: 6; horizontalCenter: list.horizontalCenter }
            topPadding: 6
            text: reader.percentText
            color: VelmoTheme.withOpacity(reader.textColor, 0.6)
            font.pixelSize: 12
        }
    }

    // --- Annotating ----------------------------------------------------------------------------

    // Over the selection once the pointer lets go; Copy puts it away, a new selection brings it back.
    SelectionBar {
        id: selectionBar
        visible: reader.selection.hasSelection && !reader.selection.toolbarHidden && !pointer.pressed
                 && reader.phase === ReaderModel.Ready
        z: 10
        primary: screen.mapFromItem(null, reader.selection.primaryAnchor.x, reader.selection.primaryAnchor.y)
        secondary: screen.mapFromItem(null, reader.selection.secondaryAnchor.x, reader.selection.secondaryAnchor.y)
        hasSecondary: true
        onHighlight: { reader.highlightSelection(); screen.forceActiveFocus() }
        onReference: shift => { reader.referenceSelection(shift); screen.forceActiveFocus() }
        onCopy: { reader.copySelection(); screen.forceActiveFocus() }
        onDismissed: { reader.selection.clear(); screen.forceActiveFocus() }
    }

    // The open save sheet (it lives in the window's overlay; it closes with the screen).
    property var saveSheet: null
    function openSaveSheet(passage) {
        const sheet = saveSheetComponent.createObject(T.Overlay.overlay, {
            library: screen.library,
            annotations: screen.annotations,
            articleId: screen.articleId,
            passage: passage
        })
        sheet.saved.connect(id => reader.flashSaved(id))
        sheet.closed.connect(() => {
            if (screen && screen.saveSheet === sheet) {
                screen.saveSheet = null
                screen.forceActiveFocus()
            }
        })
        saveSheet = sheet
        sheet.open()
        return sheet
    }
    Component {
        id: saveSheetComponent
        SaveSheet { }
    }

    function openRemoveSheet(highlightId) {
        removeSheet.highlightId = highlightId
        removeSheet.open()
    }
    BottomSheet {
        id: removeSheet
        objectName: "remove-highlight-sheet"
        property string highlightId
        topPadding: 32
        bottomPadding: 16
        onClosed: screen.forceActiveFocus()
        onOpened: removeButton.forceActiveFocus()
        contentItem: AbstractButton {
            id: removeButton
            objectName: "remove-highlight"
            implicitHeight: 52
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            text: qsTr("Remove")
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: {
                removeSheet.close()
                reader.removeHighlight(removeSheet.highlightId)
            }
            background: Rectangle {
                radius: 10
                color: removeButton.down || removeButton.hovered ? VelmoTheme.palette.surfaceMuted : "transparent"
                FocusRing { control: removeButton; inset: 2; radius: 8 }
            }
            contentItem: Row {
                leftPadding: 12
                spacing: 16
                VelmoIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "delete-outline"
                    color: VelmoTheme.palette.error
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: removeButton.text
                    color: VelmoTheme.palette.error
                    font.pixelSize: 15
                }
            }
        }
    }

    // --- Sheets and pages ----------------------------------------------------------------------

    // The outline on narrower windows.
    BottomSheet {
        id: outlineSheet
        objectName: "outline-sheet"
        onOpened: outlineInSheet.takeFocus()
        onClosed: screen.forceActiveFocus()
        contentItem: Column {
            objectName: "outline-sheet-content"
            spacing: 8
            Text {
                width: parent.width
                leftPadding: 12
                text: qsTr("Outline")
                color: VelmoTheme.palette.ink
                font.pixelSize: 17
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            OutlineList {
                id: outlineInSheet
                width: parent.width
                height: Math.min(implicitHeight, screen.height * 0.6)
                model: reader.outline
                onChosen: block => screen.goToHeading(block)
            }
        }
    }

    function openSettings() {
        settingsSheet.open()
    }
    ReaderSettingsSheet {
        id: settingsSheet
        reader: screen.model
    }

    function openFigure(source) {
        figureViewer.source = source
        figureViewer.open()
    }
    FigureViewer {
        id: figureViewer
    }

    function openPdf() {
        if (!navigator)
            return
        navigator.push(pdfPage, {
            objectName: "pdf",
            fileUrl: reader.pdfUrl(),
            fileExists: reader.pdfExists(),
            page: reader.pdfPage(),
            title: reader.pdfTitle()
        })
    }
    Component {
        id: pdfPage
        PdfScreen { onBack: screen.navigator.pop() }
    }

    Component {
        id: biblioComponent
        BiblioDialog { }
    }

    ConfirmPrompt {
        id: reconvertPrompt
        wide: screen.wide
        onAnswered: yes => {
            if (yes)
                reader.reconvert()
        }
    }

    FilePicker {
        id: notesDialog
        objectName: "notes-save-dialog"
        title: qsTr("Save the notes")
        acceptLabel: qsTr("Save")
        fileMode: FilePicker.SaveFile
        nameFilters: [qsTr("Markdown (*.md)")]
        defaultSuffix: "md"
        onAccepted: reader.saveNotes(selectedFile)
    }
}
