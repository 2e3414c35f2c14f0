import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Velmo

// An outlined button for one sign-in provider: its mark and "Continue with …", scaled down when
// the row does not fit. Disabled while `busy`.
Button {
    id: control

    property string provider
    property bool busy: false
    signal pressedProvider(string provider)

    readonly property string label: provider === "google" ? qsTr("Continue with Google")
                                  : provider === "apple" ? qsTr("Continue with Apple")
                                  : provider === "orcid" ? qsTr("Continue with ORCID")
                                  : qsTr("Continue")

    objectName: "oauth-" + provider
    Layout.fillWidth: true
    implicitHeight: 46
    enabled: !busy
    opacity: enabled ? 1 : 0.5
    text: label
    font.pixelSize: 15
    font.weight: Font.DemiBold
    Accessible.name: label

    onClicked: pressedProvider(provider)

    contentItem: Item {
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10
            scale: Math.min(1, parent.width / Math.max(1, implicitWidth))
            AccountOAuthLogo {
                anchors.verticalCenter: parent.verticalCenter
                provider: control.provider
                size: 20
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.label
                font: control.font
                color: VelmoTheme.palette.ink
            }
        }
    }
    background: Rectangle {
        FocusRing { control: control; radius: parent.radius + 3 }
        radius: AccountKit.accountRadius(Window.width)
        color: control.down ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.10)
                            : control.hovered ? VelmoTheme.withOpacity(VelmoTheme.palette.ink, 0.05) : "transparent"
        border.width: 1
        border.color: VelmoTheme.palette.border
    }
}
