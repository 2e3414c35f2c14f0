/*
 * Resolves the theme mode and the system's setting to light or dark, and moves the displayed
 * palette towards the result. Setters and the application's palette event both end in retarget(),
 * which compares dark() before and after the change and starts the fade only when it differs. The
 * animation supplies a progress from 0 to 1, and its handler writes the blend of `m_from` and
 * `m_to` into `m_palette`, which the colour helpers read. Fonts are registered separately;
 * loadFonts() should run before QML reads the constant font properties, since those are not read
 * again.
 */
#include "velmo_theme.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

namespace velmo {

namespace {

// QPointer turns null when the theme is destroyed, so instance() then makes a new one instead of
// returning a dangling pointer.
QPointer<VelmoTheme> &currentTheme()
{
    static QPointer<VelmoTheme> theme;
    return theme;
}

// Position i here must name the state at position i of ReadingStates::all. The match is
// case-sensitive.
std::optional<ReadingState> stateNamed(const QString &name)
{
    static const char *const names[] = {"notStarted", "want", "reading", "read", "abandoned"};
    for (std::size_t i = 0; i < std::size(names); ++i)
        if (name == QLatin1String(names[i]))
            return ReadingStates::all[i];
    return std::nullopt;
}

std::optional<CollectionColor> collectionColorNamed(const QString &name)
{
    for (const auto color : CollectionColors::all)
        if (CollectionColors::name(color) == name)
            return color;
    return std::nullopt;
}

} // namespace

VelmoTheme::VelmoTheme(QObject *parent)
    : QObject(parent)
    , m_systemDark(readSystemDark())
{
    // The first theme constructed becomes the shared one; later ones leave it in place.
    if (!currentTheme())
        currentTheme() = this;
    // All three start on the resolved palette, so the interface opens in its final colours without
    // a fade.
    m_palette = m_from = m_to = dark() ? VelmoPalette::dark() : VelmoPalette::light();
    m_animation.setDuration(defaultAnimationDuration);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_palette = m_from.lerp(m_to, value.toDouble());
        Q_EMIT paletteChanged();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        // Land exactly on the target, whatever the easing's last step was.
        if (m_palette != m_to) {
            m_palette = m_to;
            Q_EMIT paletteChanged();
        }
    });
    // A filter on the application object sees the events of other objects too, which is why
    // eventFilter() checks `watched`.
    if (qApp)
        qApp->installEventFilter(this);
}

VelmoTheme::~VelmoTheme() = default;

VelmoTheme *VelmoTheme::instance()
{
    if (!currentTheme())
        currentTheme() = new VelmoTheme(qApp);
    return currentTheme();
}

VelmoTheme *VelmoTheme::create(QQmlEngine *, QJSEngine *)
{
    auto *theme = instance();
    // The theme is shared with C++ code, so the QML engine must not delete it.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

QStringList VelmoTheme::loadFonts()
{
    QDirIterator it(QStringLiteral(":/fonts"), QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.endsWith(QLatin1String(".otf")) || file.endsWith(QLatin1String(".ttf"))
            || file.endsWith(QLatin1String(".woff2")) || file.endsWith(QLatin1String(".woff"))) {
            // A font that fails to load is logged and skipped; the others are still registered.
            if (QFontDatabase::addApplicationFont(file) < 0)
                qDebug("velmo: cannot load the packaged font %s", qPrintable(file));
        }
    }
    QStringList available;
    const QStringList families = QFontDatabase::families();
    // Asks the database, not the loop above, so a family already installed on the system counts as
    // available as well.
    for (const QString &family : {fontFamily(), readingFontFamily(), packagedCodeFontFamily()})
        if (families.contains(family))
            available.append(family);
    // Every text without a family of its own (plain Text items included) is set in Inter.
    if (available.contains(fontFamily()) && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QFont font = QGuiApplication::font();
        font.setFamily(fontFamily());
        font.setPixelSize(14);
        QGuiApplication::setFont(font);
    }
    return available;
}

QString VelmoTheme::codeFontFamily()
{
    if (QFontDatabase::hasFamily(packagedCodeFontFamily()))
        return packagedCodeFontFamily();
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

// Anything other than "light" or "dark" becomes "system". Moving from "system" to "dark" on a dark
// system emits modeChanged but neither darkChanged nor a fade.
void VelmoTheme::setMode(const QString &mode)
{
    const QString normalised = (mode == QLatin1String("light") || mode == QLatin1String("dark"))
                                   ? mode
                                   : QStringLiteral("system");
    if (normalised == m_mode)
        return;
    // Must be read before the mode is stored, because dark() depends on it.
    const bool wasDark = dark();
    m_mode = normalised;
    Q_EMIT modeChanged();
    retarget(wasDark);
}

bool VelmoTheme::dark() const
{
    if (m_mode == QLatin1String("dark"))
        return true;
    if (m_mode == QLatin1String("light"))
        return false;
    return m_systemDark;
}

// Under a fixed mode the value is still stored and announced, but the palette stays; it takes
// effect once the mode returns to "system".
void VelmoTheme::setSystemDark(bool systemDark)
{
    if (systemDark == m_systemDark)
        return;
    const bool wasDark = dark();
    m_systemDark = systemDark;
    Q_EMIT systemDarkChanged();
    retarget(wasDark);
}

void VelmoTheme::retarget(bool wasDark)
{
    if (dark() == wasDark)
        return;
    Q_EMIT darkChanged();
    // start() does nothing on a running animation, so it is stopped first to begin again from 0.
    // Stopping it early does not emit finished(), so the old target is not applied.
    m_animation.stop();
    // Start from what is on screen, so a change during an animation turns around smoothly.
    m_from = m_palette;
    m_to = dark() ? VelmoPalette::dark() : VelmoPalette::light();
    // With no duration the target is applied here and announced once.
    if (m_animation.duration() <= 0) {
        m_palette = m_to;
        Q_EMIT paletteChanged();
        return;
    }
    m_animation.start();
}

// Infers the setting from the palette: a window darker than its text, say lightness 30 against
// 220, means dark. Equal values, or no GUI application, mean light.
bool VelmoTheme::readSystemDark()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QPalette system = QGuiApplication::palette();
    return system.color(QPalette::Window).lightness() < system.color(QPalette::WindowText).lightness();
}

bool VelmoTheme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        setSystemDark(readSystemDark());
    // The event is only observed and passes on to its receiver.
    return QObject::eventFilter(watched, event);
}

// Reads the palette of the moment, so a call during a fade answers an in-between colour. A QML
// binding that should follow the fade must also read `palette`, as the call itself registers no
// dependency.
QColor VelmoTheme::stateColor(const QString &state) const
{
    const auto value = stateNamed(state);
    return value ? m_palette.stateColor(*value) : m_palette.ink;
}

QColor VelmoTheme::onStateColor(const QString &state) const
{
    return onColorFor(stateColor(state));
}

QColor VelmoTheme::collectionColor(const QString &color) const
{
    const auto value = collectionColorNamed(color);
    return value ? m_palette.collectionColor(*value) : m_palette.ink;
}

// Unlike the two lookups above, an unknown name gives violet, not ink.
QColor VelmoTheme::topicColor(const QString &topic) const
{
    return m_palette.topicColor(topic);
}

QColor VelmoTheme::onColorFor(const QColor &color)
{
    return VelmoPalette::onColorFor(color);
}

// Scales the existing opacity: a colour at 0.5 with `opacity` 0.15 ends at 0.075. The clamp holds
// the result within the range setAlphaF accepts.
QColor VelmoTheme::withOpacity(const QColor &color, double opacity)
{
    QColor result = color;
    result.setAlphaF(std::clamp(color.alphaF() * opacity, 0.0, 1.0));
    return result;
}

} // namespace velmo
