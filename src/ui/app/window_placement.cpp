/*
 * Computes the window's opening rectangle from the saved one and the current screens, and tracks
 * the rectangle to save for next time. The calls are meant to run in the order restore(), show(),
 * save(): restore() fills m_start, show() applies it and connects follow(), and follow() keeps
 * m_normal up to date for save(). The fitting itself is a static function of plain rectangles, so
 * it needs no real screen.
 */
#include "window_placement.h"

#include "platform/preferences_store.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>

namespace velmo {

namespace {

constexpr char geometryKey[] = "window_geometry";
constexpr char maximizedKey[] = "window_maximized";

// `size` no larger than `room`, and no smaller than the minimum unless `screen` is.
QSize shrinkTo(const QSize &size, const QSize &room, const QSize &screen)
{
    // The minimum is applied last and wins over `room`. On a 400x500 screen the room is 336x436,
    // which the minimum of 360x480 raises to 360x480, so part of the margin is given up.
    return size.boundedTo(room).expandedTo(WindowPlacement::minimumSize.boundedTo(screen));
}

// `rect` moved (not resized) to lie inside `area` as far as its size allows.
QRect moveInto(QRect rect, const QRect &area)
{
    // QRect::right() is left + width - 1, hence the + 1: in an area 1920 wide starting at 0, a
    // rectangle 800 wide can start at 1919 - 800 + 1 = 1120 at most. std::max keeps the upper
    // bound from falling below the lower one, which std::clamp forbids; a rectangle wider than the
    // area is aligned to its left edge.
    rect.moveLeft(std::clamp(rect.left(), area.left(), std::max(area.left(), area.right() - rect.width() + 1)));
    rect.moveTop(std::clamp(rect.top(), area.top(), std::max(area.top(), area.bottom() - rect.height() + 1)));
    return rect;
}

} // namespace

WindowPlacement::Placement WindowPlacement::fit(const std::optional<QRect> &saved, bool maximized,
                                                const QList<QRect> &screens)
{
    // With no screen to fit to, the saved geometry is passed through unchanged.
    if (screens.isEmpty())
        return {saved.value_or(QRect(QPoint(0, 0), defaultSize)), maximized};
    if (saved && saved->isValid()) {
        for (const QRect &screen : screens) {
            if (!screen.contains(saved->center()))
                continue;
            // A saved window may fill the whole screen, with no margin. On a 1920x1080 screen at
            // the origin, 800x600 saved at 1400,100 has its centre at x 1799, so it stays on that
            // screen and moves left to 1120,100.
            QRect placed(saved->topLeft(), shrinkTo(saved->size(), screen.size(), screen.size()));
            return {moveInto(placed, screen), maximized};
        }
    }
    // A first run, or a window last seen on a screen that is gone: the default, on the primary.
    const QRect &primary = screens.first();
    // A 1024x768 primary screen leaves room for 960x704, so the default 1280x820 shrinks to that
    // and, once centred, starts at 32,32.
    const QSize room = primary.size() - QSize(2 * screenMargin, 2 * screenMargin);
    QRect placed(QPoint(0, 0), shrinkTo(defaultSize, room, primary.size()));
    placed.moveCenter(primary.center());
    // A window whose screen is gone still opens maximized if it was so before; without a saved
    // geometry the flag is dropped.
    return {moveInto(placed, primary), saved ? maximized : false};
}

std::optional<WindowPlacement::Placement> WindowPlacement::load(const PreferencesStore &preferences)
{
    const std::optional<QString> text = preferences.getString(QString::fromLatin1(geometryKey));
    if (!text)
        return std::nullopt;
    const QStringList parts = text->split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QRect geometry(numbers[0], numbers[1], numbers[2], numbers[3]);
    // Rejects a width or height of zero or less. Negative positions pass, since a screen left of
    // or above the primary one has them.
    if (!geometry.isValid())
        return std::nullopt;
    return Placement{geometry, preferences.getBool(QString::fromLatin1(maximizedKey)).value_or(false)};
}

void WindowPlacement::store(PreferencesStore &preferences, const Placement &placement)
{
    const QRect &g = placement.geometry;
    preferences.setValue(QString::fromLatin1(geometryKey),
                         QStringLiteral("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
    preferences.setValue(QString::fromLatin1(maximizedKey), placement.maximized);
}

WindowPlacement *WindowPlacement::instance()
{
    static WindowPlacement *placement = new WindowPlacement();
    return placement;
}

WindowPlacement *WindowPlacement::create(QQmlEngine *, QJSEngine *)
{
    WindowPlacement *placement = instance();
    QJSEngine::setObjectOwnership(placement, QJSEngine::CppOwnership);
    return placement;
}

void WindowPlacement::restore(std::shared_ptr<PreferencesStore> preferences)
{
    m_preferences = std::move(preferences);
    QList<QRect> screens;
    // fit() takes the first entry as the primary screen, so that one is added first and skipped in
    // the loop.
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screens.append(primary->availableGeometry());
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            screens.append(screen->availableGeometry());
    }
    const std::optional<Placement> saved = load(*m_preferences);
    m_start = fit(saved ? std::optional<QRect>(saved->geometry) : std::nullopt, saved && saved->maximized, screens);
}

void WindowPlacement::show(QQuickWindow *window)
{
    if (!window)
        return;
    m_window = window;
    window->setGeometry(m_start.geometry);
    // Recorded here because a window that opens maximized gives follow() no normal geometry;
    // save() can then still write the restored one.
    m_normal = m_start.geometry;
    if (m_start.maximized)
        window->showMaximized();
    else
        window->show();
    connect(window, &QWindow::xChanged, this, &WindowPlacement::follow);
    connect(window, &QWindow::yChanged, this, &WindowPlacement::follow);
    connect(window, &QWindow::widthChanged, this, &WindowPlacement::follow);
    connect(window, &QWindow::heightChanged, this, &WindowPlacement::follow);
}

void WindowPlacement::follow()
{
    // Only a window in its normal state says where it goes back to after un-maximizing.
    if (m_window && m_window->windowStates() == Qt::WindowNoState && m_window->isVisible())
        m_normal = m_window->geometry();
}

void WindowPlacement::save()
{
    if (!m_preferences || !m_normal.isValid())
        return;
    // The state is tested as a flag, since several can be set at once. The window must still exist
    // here: with m_window null, `maximized` is stored as false.
    const bool maximized = m_window && (m_window->windowStates() & Qt::WindowMaximized);
    store(*m_preferences, Placement{m_normal, maximized});
}

} // namespace velmo
