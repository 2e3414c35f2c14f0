import QtQuick
import Velmo

// The painted mark of a sign-in provider, `size` × `size` (20 on the account screens); an unknown
// provider shows nothing.
AccountOAuthMark {
    property real size: 20

    objectName: "oauth-logo-" + provider
    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    ink: VelmoTheme.palette.ink
}
