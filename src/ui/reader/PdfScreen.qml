import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Pdf
import Velmo

// The article's original PDF, every page in one scrolling view opened at the reader's page, with
// zoom buttons. A file that is not on this device or cannot be read says so instead of a blank page.
Rectangle {
    id: screen

    property url fileUrl
    property bool fileExists: false
    // Counted from 1.
    property int page: 1
    property string title
    signal back()

    objectName: "pdf-screen"
    color: VelmoTheme.palette.background
    focus: true
    Keys.onEscapePressed: back()

    readonly property bool failed: fileExists && pdfDocument.status === PdfDocument.Error

    PdfDocument {
        id: pdfDocument
        source: screen.fileExists ? screen.fileUrl : ""
        // A local file may be ready before the view's handlers connect: start in both cases.
        onStatusChanged: screen.showStartPage()
    }
    Component.onCompleted: showStartPage()

    property bool started: false
    function showStartPage() {
        if (started || pdfDocument.status !== PdfDocument.Ready || !viewLoader.item)
            return
        started = true
        viewLoader.item.goToPage(Math.max(0, Math.min(page - 1, pdfDocument.pageCount - 1)))
    }

    Rectangle {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        color: VelmoTheme.palette.surface
        RowLayout {
            anchors { fill: parent; leftMargin: 4; rightMargin: 4 }
            ReaderBarButton {
                objectName: "pdf-back"
                iconName: "arrow-back"
                tint: VelmoTheme.palette.ink
                tip: qsTr("Back")
                onClicked: screen.back()
            }
            Text {
                objectName: "pdf-title"
                Layout.fillWidth: true
                text: screen.title
                color: VelmoTheme.palette.ink
                elide: Text.ElideRight
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
            ReaderBarButton {
                objectName: "pdf-zoom-out"
                visible: viewLoader.status === Loader.Ready
                iconName: "zoom-out"
                tint: VelmoTheme.palette.ink
                tip: qsTr("Zoom out")
                onClicked: viewLoader.item.renderScale = Math.max(0.25, viewLoader.item.renderScale / 1.25)
            }
            ReaderBarButton {
                objectName: "pdf-zoom-in"
                visible: viewLoader.status === Loader.Ready
                iconName: "zoom-in"
                tint: VelmoTheme.palette.ink
                tip: qsTr("Zoom in")
                onClicked: viewLoader.item.renderScale = Math.min(5, viewLoader.item.renderScale * 1.25)
            }
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: VelmoTheme.palette.border
        }
    }

    Loader {
        id: viewLoader
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        active: screen.fileExists && !screen.failed
        onLoaded: screen.showStartPage()
        sourceComponent: PdfMultiPageView {
            objectName: "pdf-view"
            document: pdfDocument
        }
    }

    Text {
        objectName: "pdf-message"
        visible: !viewLoader.active
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: !screen.fileExists ? qsTr("The original PDF is not on this device yet. It downloads with the next sync.")
                                 : qsTr("Could not open the original PDF: the file is damaged or unreadable.")
        color: VelmoTheme.palette.ink
        font.pixelSize: 16
    }
}
