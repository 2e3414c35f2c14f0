import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Velmo

// The text button of the account screens: full width, 46 high, a label in the link colour.
// Without a `pressAction` it is disabled.
Button {
    id: control

    // A function run on press, or null.
    property var pressAction: null
    property int pixelSize: 15
    property color color: VelmoTheme.palette.link

    Layout.fillWidth: true
    implicitHeight: 46
    enabled: typeof pressAction === "function"
    opacity: enabled ? 1 : 0.45
    font.pixelSize: pixelSize
    font.weight: Font.DemiBold
    Accessible.name: text

    onClicked: {
        if (typeof pressAction === "function")
            pressAction()
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.color
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        FocusRing { control: control; radius: parent.radius + 3 }
        radius: AccountKit.accountRadius(Window.width)
        color: control.down ? VelmoTheme.withOpacity(control.color, 0.14)
                            : control.hovered || control.visualFocus ? VelmoTheme.withOpacity(control.color, 0.07)
                                                                     : "transparent"
    }
}
