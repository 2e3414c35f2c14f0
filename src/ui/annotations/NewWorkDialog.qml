import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velmo

// Creates a work: a name (Enter creates) and a citation style, ABNT in a Portuguese interface and
// APA otherwise. created(workId) follows "Create" with a name; "Cancel" or any other way of closing
// makes nothing. Open it with open(); it starts empty each time.
VelmoDialog {
    id: dialog

    property QtObject annotations: null
    signal created(string workId)

    objectName: "new-work-dialog"
    title: qsTr("New project")
    parent: T.Overlay.overlay
    width: Math.min(parent ? parent.width - 48 : 420, 420)
    focus: true
    onAboutToShow: {
        model.name = ""
        nameField.text = ""
    }
    onOpened: nameField.forceActiveFocus()

    function create() {
        model.name = nameField.text
        const id = model.create()
        if (id.length === 0) {
            nameField.forceActiveFocus()
            return
        }
        close()
        created(id)
    }

    NewWorkModel {
        id: model
        annotations: dialog.annotations
    }

    contentItem: ColumnLayout {
        spacing: 12

        Text {
            text: qsTr("Name")
            color: VelmoTheme.palette.inkMuted
            font.pixelSize: 12
        }
        InputField {
            id: nameField
            objectName: "work-name"
            Layout.fillWidth: true
            Accessible.name: qsTr("Name")
            onAccepted: dialog.create()
        }
        Row {
            objectName: "work-style"
            Layout.topMargin: 4
            spacing: 0
            Repeater {
                model: ["ABNT", "APA", "IEEE"]
                AbstractButton {
                    id: segment
                    required property int index
                    required property string modelData
                    objectName: "work-style-" + modelData.toLowerCase()
                    checked: model.styleIndex === index
                    checkable: true
                    focusPolicy: Qt.StrongFocus
                    implicitWidth: 84
                    implicitHeight: 38
                    text: modelData
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: modelData
                    Accessible.checked: checked
                    onClicked: model.styleIndex = index
                    background: Rectangle {
                        FocusRing { control: segment; radius: parent.radius + 3 }
                        radius: 10
                        color: segment.checked ? VelmoTheme.withOpacity(VelmoTheme.palette.primary, 0.14)
                                               : segment.hovered ? VelmoTheme.palette.surfaceMuted : VelmoTheme.palette.surface
                        border.width: segment.checked || segment.visualFocus ? 1.5 : 1
                        border.color: segment.checked || segment.visualFocus ? VelmoTheme.palette.primary : VelmoTheme.palette.border
                    }
                    contentItem: Text {
                        text: segment.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: segment.checked ? VelmoTheme.palette.primary : VelmoTheme.palette.ink
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 8
            Item { Layout.fillWidth: true }
            LinkButton {
                objectName: "new-work-cancel"
                text: qsTr("Cancel")
                onClicked: dialog.close()
            }
            FilledButton {
                objectName: "new-work-create"
                text: qsTr("Create")
                onClicked: dialog.create()
            }
        }
    }
}
