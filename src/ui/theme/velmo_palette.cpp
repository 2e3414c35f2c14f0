/*
 * Builds the light and dark palettes once each, looks colours up in them, blends one palette into
 * another and measures contrast. The fixed roles are reached through one table of member pointers,
 * which both blending and equality walk; the state, collection and topic colours are handled
 * beside it. A new colour therefore has to be set in both builders and be covered by that table or
 * by its own loop. Text colours are chosen through a chain that runs from contrast ratio to
 * luminance to linear channels.
 */
#include "velmo_palette.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// Goes through fromRgba because the QColor constructor that takes a QRgb ignores alpha and would
// make the translucent roles opaque.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// Both variants of a topic sit in one row, so the light and dark maps end up with the same keys
// and a blend finds a partner for each topic.
struct TopicEntry
{
    const char *name;
    QRgb light;
    QRgb dark;
};

// The names are lookup keys, matched exactly, accents and letter case included. A changed spelling
// makes topicColor() fall back to violet for that topic.
constexpr TopicEntry topicTable[] = {
    {"IA e aprendizado de máquina", 0xFF7B2CBF, 0xFFC084FC},
    {"Detecção de anomalia", 0xFFC11C52, 0xFFFF5B8F},
    {"Manutenção preditiva", 0xFFA64C08, 0xFFFFA94D},
    {"Sensores virtuais", 0xFF047454, 0xFF34D399},
    {"Linguagem natural", 0xFF0369A1, 0xFF38BDF8},
    {"Peças e estoque", 0xFF4338CA, 0xFFA5B4FC},
    {"Dados sintéticos", 0xFF47720E, 0xFFA3E635},
    {"IA explicável", 0xFFA21CAF, 0xFFF0ABFC},
    {"Visão computacional", 0xFF0D6F8A, 0xFF22D3EE},
};

VelmoPalette makeLight()
{
    VelmoPalette p;
    p.background = argb(0xFFF8F9FA);
    p.surface = argb(0xFFFFFFFF);
    // The leading byte is opacity: 0xB8 is 184 of 255, about 72 %.
    p.surfaceTranslucent = argb(0xB8FFFFFF);
    p.surfaceMuted = argb(0xFFEEF1F6);
    p.border = argb(0xFFDDE2EA);
    p.ink = argb(0xFF0B132B);
    p.inkMuted = argb(0xFF5D6880);
    p.primary = argb(0xFF0F6E78);
    p.onPrimary = argb(0xFFFFFFFF);
    p.link = argb(0xFF0F6E78);
    p.violetSoft = argb(0xFFF1E7FC);
    p.violet = argb(0xFF6A1FB0);
    p.success = argb(0xFF12A886);
    p.successSoft = argb(0x2612A886);
    p.successInk = argb(0xFF0D765E);
    p.warningSoft = argb(0x29E89A00);
    p.warningInk = argb(0xFF6B4600);
    p.inverseSurface = argb(0xFF1E1E1E);
    p.onInverseSurface = argb(0xFFF2F2F2);
    p.neutral = argb(0xFFD9D9D9);
    p.focusRing = argb(0xFF0F6E78);
    // Read by position: the enumerator's numeric value is the index, so reordering the enum or
    // this list alone gives states each other's colours. The same holds for the collection colours
    // below.
    p.stateColors = {argb(0xFF7A859C), argb(0xFF4A63D9), argb(0xFFE89A00), argb(0xFF12A886), argb(0xFFD0574F)};
    p.collectionColors = {argb(0xFF0F6E78), argb(0xFFA64C08), argb(0xFFC11C52),
                          argb(0xFF4A63D9), argb(0xFF7B2CBF), argb(0xFF047454)};
    // The table holds UTF-8 bytes; decoding them as such keeps the accented names equal to the
    // QString asked for.
    for (const auto &topic : topicTable)
        p.topicColors.insert(QString::fromUtf8(topic.name), argb(topic.light));
    return p;
}

VelmoPalette makeDark()
{
    VelmoPalette p;
    p.background = argb(0xFF121212);
    p.surface = argb(0xFF1E1E1E);
    p.surfaceTranslucent = argb(0xB81E1E1E);
    p.surfaceMuted = argb(0xFF262626);
    p.border = argb(0xFF333333);
    p.ink = argb(0xFFE0E1DD);
    p.inkMuted = argb(0xFF9A9A9A);
    p.primary = argb(0xFF0F6E78);
    p.onPrimary = argb(0xFFFFFFFF);
    p.link = argb(0xFF4FB3BE);
    p.violetSoft = argb(0xFF2B1F4A);
    p.violet = argb(0xFFC9A7F5);
    p.success = argb(0xFF48E5C2);
    p.successSoft = argb(0x2648E5C2);
    p.successInk = argb(0xFF48E5C2);
    p.warningSoft = argb(0x29FFB020);
    p.warningInk = argb(0xFFFFCF70);
    p.inverseSurface = argb(0xFF1E1E1E);
    p.onInverseSurface = argb(0xFFF2F2F2);
    p.neutral = argb(0xFF3A3A3A);
    p.focusRing = argb(0xFF4FB3BE);
    p.stateColors = {argb(0xFF5C5C5C), argb(0xFF6C8CFF), argb(0xFFFFB020), argb(0xFF48E5C2), argb(0xFFFF6B6B)};
    p.collectionColors = {argb(0xFF4FB3BE), argb(0xFFFFA94D), argb(0xFFFF5B8F),
                          argb(0xFF6C8CFF), argb(0xFFC084FC), argb(0xFF34D399)};
    for (const auto &topic : topicTable)
        p.topicColors.insert(QString::fromUtf8(topic.name), argb(topic.dark));
    return p;
}

double linearChannel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

// A role left out here would stay an invalid colour in every result of lerp() and would go
// unnoticed by operator==. The array size must follow the list: too few rows leave null member
// pointers at the end, which those loops would dereference.
const std::array<std::pair<const char *, VelmoPalette::Role>, 21> &VelmoPalette::roles()
{
    static const std::array<std::pair<const char *, Role>, 21> all = {{
        {"background", &VelmoPalette::background},
        {"surface", &VelmoPalette::surface},
        {"surfaceTranslucent", &VelmoPalette::surfaceTranslucent},
        {"surfaceMuted", &VelmoPalette::surfaceMuted},
        {"border", &VelmoPalette::border},
        {"ink", &VelmoPalette::ink},
        {"inkMuted", &VelmoPalette::inkMuted},
        {"primary", &VelmoPalette::primary},
        {"onPrimary", &VelmoPalette::onPrimary},
        {"link", &VelmoPalette::link},
        {"violetSoft", &VelmoPalette::violetSoft},
        {"violet", &VelmoPalette::violet},
        {"success", &VelmoPalette::success},
        {"successSoft", &VelmoPalette::successSoft},
        {"successInk", &VelmoPalette::successInk},
        {"warningSoft", &VelmoPalette::warningSoft},
        {"warningInk", &VelmoPalette::warningInk},
        {"inverseSurface", &VelmoPalette::inverseSurface},
        {"onInverseSurface", &VelmoPalette::onInverseSurface},
        {"neutral", &VelmoPalette::neutral},
        {"focusRing", &VelmoPalette::focusRing},
    }};
    return all;
}

// Built on the first call and kept for the life of the process, so callers may hold the reference.
const VelmoPalette &VelmoPalette::light()
{
    static const VelmoPalette palette = makeLight();
    return palette;
}

const VelmoPalette &VelmoPalette::dark()
{
    static const VelmoPalette palette = makeDark();
    return palette;
}

// at() throws std::out_of_range for a value cast from outside the enum instead of reading past the
// five colours.
QColor VelmoPalette::stateColor(ReadingState state) const
{
    return stateColors.at(static_cast<std::size_t>(state));
}

QColor VelmoPalette::collectionColor(CollectionColor color) const
{
    return collectionColors.at(static_cast<std::size_t>(color));
}

QColor VelmoPalette::topicColor(const QString &topic) const
{
    return topicColors.value(topic, violet);
}

// Starts from an empty palette, so each group of colours has to be written below. Names found only
// in `other` are dropped from the topic map.
VelmoPalette VelmoPalette::lerp(const VelmoPalette &other, double t) const
{
    VelmoPalette result;
    for (const auto &[name, role] : roles())
        result.*role = lerpColor(this->*role, other.*role, t);
    for (std::size_t i = 0; i < stateColors.size(); ++i)
        result.stateColors[i] = lerpColor(stateColors[i], other.stateColors[i], t);
    for (std::size_t i = 0; i < collectionColors.size(); ++i)
        result.collectionColors[i] = lerpColor(collectionColors[i], other.collectionColors[i], t);
    // The fallback is the other palette's own violet, the colour its topicColor() would answer for
    // that name, so the blend ends on what that palette would show.
    for (auto it = topicColors.cbegin(); it != topicColors.cend(); ++it)
        result.topicColors.insert(it.key(), lerpColor(it.value(), other.topicColors.value(it.key(), other.violet), t));
    return result;
}

// Works on 8-bit channels, with opacity blended separately from the colour. From 15 to 79 at t =
// 0.5 a channel becomes 15 + 64 * 0.5 = 47. The clamp keeps a t outside 0..1 from pushing a
// channel beyond its byte.
QColor VelmoPalette::lerpColor(const QColor &a, const QColor &b, double t)
{
    const auto mix = [t](int x, int y) { return std::clamp(qRound(x + (y - x) * t), 0, 255); };
    const QRgb p = a.rgba();
    const QRgb q = b.rgba();
    return QColor::fromRgba(qRgba(mix(qRed(p), qRed(q)), mix(qGreen(p), qGreen(q)), mix(qBlue(p), qBlue(q)),
                                  mix(qAlpha(p), qAlpha(q))));
}

// For 0xFF0F6E78 white wins with about 6.0 against 3.1; for 0xFFE89A00 near-black wins with about
// 8.1 against 2.3.
QColor VelmoPalette::onColorFor(const QColor &color)
{
    static const QColor white = QColor::fromRgba(0xFFFFFFFF);
    static const QColor nearBlack = QColor::fromRgba(0xFF121212);
    return contrastRatio(color, white) >= contrastRatio(color, nearBlack) ? white : nearBlack;
}

// The weights add up to 1, so black gives 0 and white gives 1.
double VelmoPalette::relativeLuminance(const QColor &color)
{
    const QRgb rgb = color.rgb();
    return 0.2126 * linearChannel(qRed(rgb) / 255.0) + 0.7152 * linearChannel(qGreen(rgb) / 255.0)
           + 0.0722 * linearChannel(qBlue(rgb) / 255.0);
}

// Taking the larger luminance as numerator makes the argument order irrelevant. The 0.05 keeps the
// divisor above zero for black: white on black is 1.05 / 0.05 = 21.
double VelmoPalette::contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// VelmoTheme relies on this to tell whether a finished fade has reached its target.
bool operator==(const VelmoPalette &a, const VelmoPalette &b)
{
    for (const auto &[name, role] : VelmoPalette::roles())
        if (a.*role != b.*role)
            return false;
    return a.stateColors == b.stateColors && a.collectionColors == b.collectionColors
           && a.topicColors == b.topicColors;
}

} // namespace velmo
