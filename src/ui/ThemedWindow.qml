import QtQuick
import QtQuick.Controls.Basic
import Velmo

// A window in Velmo's look: the palette's background, the Inter typeface, and the Basic style's
// colour roles mapped onto the palette so that stock controls (sliders, check boxes, menus, text
// selection) follow the theme and fade with it.
ApplicationWindow {
    id: window

    readonly property var pal: VelmoTheme.palette

    color: pal.background
    font.family: VelmoTheme.fontFamily
    font.pixelSize: 14

    palette.window: pal.background
    palette.windowText: pal.ink
    palette.base: pal.surfaceMuted
    palette.alternateBase: pal.surface
    palette.text: pal.ink
    palette.button: pal.surface
    palette.buttonText: pal.ink
    palette.brightText: pal.onPrimary
    palette.highlight: pal.primary
    palette.highlightedText: pal.onPrimary
    palette.light: pal.surface
    palette.midlight: pal.surfaceMuted
    palette.mid: pal.border
    palette.dark: pal.inkMuted
    palette.shadow: pal.inverseSurface
    palette.toolTipBase: pal.inverseSurface
    palette.toolTipText: pal.onInverseSurface
    palette.placeholderText: pal.inkMuted
    palette.link: pal.link
    palette.linkVisited: pal.link
}
