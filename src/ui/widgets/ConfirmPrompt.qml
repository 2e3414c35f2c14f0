import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velmo

// Asks for a confirmation: a dialog at most 440 wide on wide windows, a bottom sheet otherwise.
// ask() opens it, with the confirming button in the error colour when `destructive` is true (the
// answer destroys something); answered(true) follows only the confirming button, anything else (Cancel,
// Escape, a click outside, a swipe) answers false.
Item {
    id: prompt

    // Whether the window is wide (at least 1000 logical pixels).
    property bool wide: false
    property string title
    property string explanation
    property string confirmLabel
    property bool destructive: false
    property bool confirmed: false
    // The dialog or sheet on screen, made for each question.
    property var popup: null
    signal answered(bool yes)

    function ask(titleText, explanationText, confirmText, destroys) {
        if (popup)
            return
        title = titleText
        explanation = explanationText
        confirmLabel = confirmText
        destructive = destroys === true
        confirmed = false
        popup = (wide ? dialogComponent : sheetComponent).createObject(prompt)
        popup.open()
    }

    function finish(yes) {
        confirmed = yes
        if (popup)
            popup.close()
    }

    function closed(which) {
        if (popup === which)
            popup = null
        which.destroy()
        answered(confirmed)
    }

    Component {
        id: dialogComponent
        VelmoDialog {
            id: confirmDialog
            objectName: "confirm-dialog"
            parent: T.Overlay.overlay
            width: Math.min(parent ? parent.width - 48 : 440, 440)
            onClosed: prompt.closed(confirmDialog)
            contentItem: ConfirmBody {
                objectName: "confirm-dialog"
                title: prompt.title
                explanation: prompt.explanation
                confirmLabel: prompt.confirmLabel
                destructive: prompt.destructive
                onConfirmed: prompt.finish(true)
                onCancelled: prompt.finish(false)
            }
        }
    }

    Component {
        id: sheetComponent
        BottomSheet {
            id: confirmSheet
            objectName: "confirm-sheet"
            onClosed: prompt.closed(confirmSheet)
            contentItem: ConfirmBody {
                objectName: "confirm-sheet"
                title: prompt.title
                explanation: prompt.explanation
                confirmLabel: prompt.confirmLabel
                destructive: prompt.destructive
                onConfirmed: prompt.finish(true)
                onCancelled: prompt.finish(false)
            }
        }
    }
}
