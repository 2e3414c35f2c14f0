// Where the main window opens: the default size fitted to small screens, the last run's size and
// position kept, shrunk or brought back onto a screen that exists, and the round trip through a
// real preferences file with a real window that was moved, resized and maximized.

#include "app/window_placement.h"
#include "data/wait.h"
#include "platform/qsettings_preferences_store.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using velmo::WindowPlacement;
using Placement = WindowPlacement::Placement;

Q_DECLARE_METATYPE(std::optional<QRect>)

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fit_data()
    {
        QTest::addColumn<std::optional<QRect>>("saved");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("expected");
        QTest::addColumn<bool>("expectMaximized");
        const QRect fullHd(0, 0, 1920, 1040);
        const QRect small(0, 0, 1280, 800);
        const QRect right(1920, 0, 1280, 1024);

        // A first run: the default size, centred; on an 800-pixel screen it shrinks to fit.
        QTest::newRow("first run, large screen")
            << std::optional<QRect>() << false << QList<QRect>{fullHd} << QRect(320, 110, 1280, 820) << false;
        QTest::newRow("first run, 800-pixel screen")
            << std::optional<QRect>() << false << QList<QRect>{small} << QRect(32, 32, 1216, 736) << false;
        QTest::newRow("first run, tiny screen keeps the minimum")
            << std::optional<QRect>() << false << QList<QRect>{QRect(0, 0, 380, 500)} << QRect(10, 10, 360, 480)
            << false;
        // The last run's placement.
        QTest::newRow("saved, fits") << std::optional<QRect>(QRect(100, 50, 900, 700)) << false
                                     << QList<QRect>{fullHd} << QRect(100, 50, 900, 700) << false;
        QTest::newRow("saved maximized") << std::optional<QRect>(QRect(100, 50, 900, 700)) << true
                                         << QList<QRect>{fullHd} << QRect(100, 50, 900, 700) << true;
        QTest::newRow("saved on the second screen")
            << std::optional<QRect>(QRect(2000, 100, 1000, 800)) << false << QList<QRect>{fullHd, right}
            << QRect(2000, 100, 1000, 800) << false;
        QTest::newRow("saved partly off its screen is moved onto it")
            << std::optional<QRect>(QRect(1200, 300, 1000, 800)) << false << QList<QRect>{fullHd}
            << QRect(920, 240, 1000, 800) << false;
        QTest::newRow("saved larger than the screen now")
            << std::optional<QRect>(QRect(0, 0, 1900, 1000)) << false << QList<QRect>{small}
            << QRect(0, 0, 1280, 800) << false;
        QTest::newRow("saved on a screen that is gone")
            << std::optional<QRect>(QRect(2000, 100, 1000, 800)) << true << QList<QRect>{fullHd}
            << QRect(320, 110, 1280, 820) << true;
    }

    void fit()
    {
        QFETCH(std::optional<QRect>, saved);
        QFETCH(bool, maximized);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        QFETCH(bool, expectMaximized);
        const Placement placed = WindowPlacement::fit(saved, maximized, screens);
        QCOMPARE(placed.geometry, expected);
        QCOMPARE(placed.maximized, expectMaximized);
    }

    // Stored and read back through a real preferences file; unreadable values are no placement.
    void storedPlacement()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.ini"));
        auto prefs = velmo::QSettingsPreferencesStore::openFile(file);
        QCOMPARE(WindowPlacement::load(*prefs), std::nullopt);
        WindowPlacement::store(*prefs, Placement{QRect(-10, 20, 900, 700), true});
        QVERIFY(velmo::waitFor(prefs->flush()));
        auto reopened = velmo::QSettingsPreferencesStore::openFile(file);
        QCOMPARE(WindowPlacement::load(*reopened), std::optional<Placement>(Placement{QRect(-10, 20, 900, 700), true}));

        for (const char *text : {"1,2,3", "a,b,c,d", "0,0,-5,10"}) {
            reopened->setValue(QStringLiteral("window_geometry"), QString::fromLatin1(text));
            QCOMPARE(WindowPlacement::load(*reopened), std::nullopt);
        }
    }

    // A real window: opened fitted to the screen, then moved and resized by the user, then
    // maximized; what is saved is the last normal geometry and the maximized state.
    void windowRoundTrip()
    {
        QTemporaryDir dir;
        auto prefs = velmo::QSettingsPreferencesStore::openFile(dir.filePath(QStringLiteral("prefs.ini")));
        WindowPlacement &placement = *WindowPlacement::instance();
        placement.restore(prefs);
        QVERIFY(placement.active());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(placement.start(), WindowPlacement::fit(std::nullopt, false, {screen}));
        QVERIFY(screen.contains(placement.start().geometry));

        QQuickWindow window;
        placement.show(&window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.geometry(), placement.start().geometry);

        // What is saved once the window system has reported the change.
        const auto saved = [&] {
            placement.save();
            return WindowPlacement::load(*prefs);
        };
        window.setGeometry(QRect(50, 60, 520, 500));
        QTRY_COMPARE(saved(), std::optional<Placement>(Placement{QRect(50, 60, 520, 500), false}));

        window.showMaximized();
        QTRY_COMPARE(saved(), std::optional<Placement>(Placement{QRect(50, 60, 520, 500), true}));

        // The next run opens there, maximized again.
        placement.restore(prefs);
        QCOMPARE(placement.start(), (Placement{QRect(50, 60, 520, 500), true}));
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
