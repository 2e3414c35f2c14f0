#pragma once

// WindowPlacement: where the main window opens, and what it remembers. The size and position of
// the last run (saved in the preferences when the application ends, with whether it was maximized)
// come back fitted to the screens there are now; a first run opens at the default size shrunk to
// the primary screen's available geometry, centred on it. QML reads it as the singleton
// `WindowPlacement`; only the application activates it (tests keep the window's own size).

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;
class QQuickWindow;

namespace velmo {

class PreferencesStore;

class WindowPlacement : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // True once the application restored a placement: the window then waits hidden until show().
    Q_PROPERTY(bool active READ active CONSTANT)

public:
    static constexpr QSize defaultSize{1280, 820};
    static constexpr QSize minimumSize{360, 480};
    // Room kept free around a fitted default window (the frame and title bar lie outside it).
    static constexpr int screenMargin = 32;

    struct Placement
    {
        QRect geometry;
        bool maximized = false;

        friend bool operator==(const Placement &, const Placement &) = default;
    };

    // Where a window opens: `saved` (the last run's geometry, if any) kept when its centre lies on
    // one of `screens` (available geometries; the first is the primary one), shrunk to that
    // screen and moved fully onto it; otherwise `defaultSize` shrunk to the primary screen less
    // the margin, centred on it. Never smaller than minimumSize unless the screen is.
    [[nodiscard]] static Placement fit(const std::optional<QRect> &saved, bool maximized, const QList<QRect> &screens);

    // The stored placement, none when absent or unreadable.
    [[nodiscard]] static std::optional<Placement> load(const PreferencesStore &preferences);
    static void store(PreferencesStore &preferences, const Placement &placement);

    [[nodiscard]] static WindowPlacement *instance();
    static WindowPlacement *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    [[nodiscard]] bool active() const { return m_preferences != nullptr; }
    [[nodiscard]] const Placement &start() const { return m_start; }

    // Reads the last run's placement and fits it to the current screens; from now on the window
    // waits for show(). Call before the interface is loaded.
    void restore(std::shared_ptr<PreferencesStore> preferences);
    // Places and shows the window, then follows its normal (not maximized) geometry.
    void show(QQuickWindow *window);
    // Writes the window's last normal geometry and whether it is maximized to the preferences.
    void save();

private:
    WindowPlacement() = default;
    void follow();

    std::shared_ptr<PreferencesStore> m_preferences;
    QPointer<QQuickWindow> m_window;
    Placement m_start;
    QRect m_normal;
};

} // namespace velmo
