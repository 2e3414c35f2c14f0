#pragma once

// VelmoPalette: every colour of the interface as a named role, in a light and a dark variant, plus
// the colours that carry meaning (reading states, collection colours, topics) and the contrast rule
// that picks the text colour drawn on them. Screens ask for a role, never for a literal colour.

#include "data/annotations.h"
#include "data/models.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <utility>

namespace velmo {

class VelmoPalette
{
    Q_GADGET
    QML_VALUE_TYPE(velmoPalette)
    Q_PROPERTY(QColor background MEMBER background)
    Q_PROPERTY(QColor surface MEMBER surface)
    Q_PROPERTY(QColor surfaceTranslucent MEMBER surfaceTranslucent)
    Q_PROPERTY(QColor surfaceMuted MEMBER surfaceMuted)
    Q_PROPERTY(QColor border MEMBER border)
    Q_PROPERTY(QColor ink MEMBER ink)
    Q_PROPERTY(QColor inkMuted MEMBER inkMuted)
    Q_PROPERTY(QColor primary MEMBER primary)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary)
    Q_PROPERTY(QColor link MEMBER link)
    Q_PROPERTY(QColor violetSoft MEMBER violetSoft)
    Q_PROPERTY(QColor violet MEMBER violet)
    Q_PROPERTY(QColor success MEMBER success)
    Q_PROPERTY(QColor successSoft MEMBER successSoft)
    Q_PROPERTY(QColor successInk MEMBER successInk)
    Q_PROPERTY(QColor warningSoft MEMBER warningSoft)
    Q_PROPERTY(QColor warningInk MEMBER warningInk)
    Q_PROPERTY(QColor inverseSurface MEMBER inverseSurface)
    Q_PROPERTY(QColor onInverseSurface MEMBER onInverseSurface)
    Q_PROPERTY(QColor neutral MEMBER neutral)
    Q_PROPERTY(QColor focusRing MEMBER focusRing)
    // The error colour of the whole interface: the abandoned state's colour.
    Q_PROPERTY(QColor error READ error)

public:
    QColor background;
    QColor surface;
    QColor surfaceTranslucent;
    QColor surfaceMuted;
    QColor border;
    QColor ink;
    QColor inkMuted;
    QColor primary;
    QColor onPrimary;
    QColor link;
    QColor violetSoft;
    QColor violet;
    QColor success;
    QColor successSoft;
    QColor successInk;
    QColor warningSoft;
    QColor warningInk;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor neutral;
    // The ring around the control that has the keyboard focus.
    QColor focusRing;

    // Indexed by ReadingState and CollectionColor.
    std::array<QColor, 5> stateColors;
    std::array<QColor, 6> collectionColors;
    // Keyed by the exact topic name as the server delivers it.
    QHash<QString, QColor> topicColors;

    using Role = QColor VelmoPalette::*;
    // Every colour role with its name, in the palette's order.
    [[nodiscard]] static const std::array<std::pair<const char *, Role>, 21> &roles();

    [[nodiscard]] static const VelmoPalette &light();
    [[nodiscard]] static const VelmoPalette &dark();

    [[nodiscard]] QColor error() const { return stateColor(ReadingState::abandoned); }
    [[nodiscard]] QColor stateColor(ReadingState state) const;
    [[nodiscard]] QColor onStateColor(ReadingState state) const { return onColorFor(stateColor(state)); }
    [[nodiscard]] QColor collectionColor(CollectionColor color) const;
    // The topic's colour; `violet` for a topic outside the map.
    [[nodiscard]] QColor topicColor(const QString &topic) const;

    // The palette between this one (t = 0) and `other` (t = 1), every channel including opacity
    // interpolated. The topic map follows this palette's names; a name missing on either side
    // takes that side's violet.
    [[nodiscard]] VelmoPalette lerp(const VelmoPalette &other, double t) const;
    [[nodiscard]] VelmoPalette lerp(const VelmoPalette *other, double t) const { return other ? lerp(*other, t) : *this; }

    // White or near-black (0xFF121212), whichever contrasts more with `color`; white on a tie.
    [[nodiscard]] static QColor onColorFor(const QColor &color);
    // WCAG 2.0 relative luminance of the colour's sRGB channels; opacity is ignored.
    [[nodiscard]] static double relativeLuminance(const QColor &color);
    // (L1 + 0.05) / (L2 + 0.05) with L1 the larger luminance: 1 for equal colours, 21 at most.
    [[nodiscard]] static double contrastRatio(const QColor &a, const QColor &b);
    // Channel-by-channel interpolation (rounded), opacity included.
    [[nodiscard]] static QColor lerpColor(const QColor &a, const QColor &b, double t);

    friend bool operator==(const VelmoPalette &a, const VelmoPalette &b);
    friend bool operator!=(const VelmoPalette &a, const VelmoPalette &b) { return !(a == b); }
};

} // namespace velmo
