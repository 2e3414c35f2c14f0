import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Velmo

// Opens the sources screen the way the window calls for: a dialog 560 wide and 80 % of the
// window's height on windows at least 1000 wide, otherwise the page "sources" pushed on
// `navigator` (a dialog as well when there is no navigator). closed() follows either.
Item {
    id: opener

    property StackView navigator: null
    signal closed()

    function open() {
        const width = Window.window ? Window.window.width : 0
        if (sourcesModel.opensAsDialog(width) || !navigator) {
            const dialog = dialogComponent.createObject(opener)
            dialog.closed.connect(() => {
                dialog.destroy()
                opener.closed()
            })
            dialog.open()
        } else {
            navigator.push(pageComponent, { objectName: "sources" })
        }
    }

    SourcesModel { id: sourcesModel }

    Component {
        id: dialogComponent
        SourcesDialog {}
    }

    Component {
        id: pageComponent
        SourcesScreen {
            onBack: {
                opener.navigator.pop()
                opener.closed()
            }
        }
    }
}
