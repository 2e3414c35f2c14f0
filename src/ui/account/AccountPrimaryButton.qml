import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Velmo

// The filled button of the account screens: full width, 46 high. Without a `pressAction` it is
// disabled (its background at half opacity); while `busy` it is disabled whatever the action and
// shows a progress ring in place of its label.
Button {
    id: control

    // A function run on press, or null.
    property var pressAction: null
    property bool busy: false

    Layout.fillWidth: true
    implicitHeight: 46
    enabled: typeof pressAction === "function" && !busy
    font.pixelSize: 15
    font.weight: Font.DemiBold
    Accessible.name: text

    onClicked: {
        if (typeof pressAction === "function" && !busy)
            pressAction()
    }

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        Text {
            id: label
            anchors.fill: parent
            visible: !control.busy
            text: control.text
            font: control.font
            color: VelmoTheme.palette.onPrimary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        AccountBusyRing {
            objectName: "busy-ring"
            anchors.centerIn: parent
            visible: control.busy
            color: VelmoTheme.palette.onPrimary
        }
    }

    background: Rectangle {
        FocusRing { control: control; radius: parent.radius + 3 }
        radius: AccountKit.accountRadius(Window.width)
        color: {
            const primary = VelmoTheme.palette.primary
            if (!control.enabled)
                return VelmoTheme.withOpacity(primary, 0.5)
            return control.down ? Qt.darker(primary, 1.15) : control.hovered ? Qt.lighter(primary, 1.08) : primary
        }
    }
}
