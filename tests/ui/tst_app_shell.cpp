// The shell of a signed-in user: the tab state and the navigation form in the view model, and the
// QML shell driven through its keys (rail on wide windows, floating bar on narrow ones), with the
// keyboard: the focus ring of the destinations and Ctrl+1 to Ctrl+5.

#include "app_shell_model.h"
#include "keyboard_kit.h"
#include "qml_harness.h"
#include "velmo_theme.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using velmo::AppShellModel;
using velmo::test::QmlHarness;

class TestAppShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        velmo::VelmoTheme::loadFonts();
    }

    // A new model has had no width set, and the starting tab and the navigation flag must already
    // be right without it.
    void startsOnLibrary()
    {
        AppShellModel model;
        QCOMPARE(model.selectedIndex(), int(AppShellModel::Library));
        QVERIFY(!model.hideNavigation());
    }

    // In these rows the bar is visible only when the window is narrow and hiding is off. The value
    // 999.5 shows that the width is compared unrounded, since rounding would make it 1000 and
    // therefore wide. At 1400 the bar stays away whatever the hide flag says.
    void layoutForWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("barVisible");
        QTest::newRow("narrow") << 999.5 << false << false << true;
        QTest::newRow("exactly 1000 is wide") << 1000.0 << false << true << false;
        QTest::newRow("wide ignores hiding") << 1400.0 << true << true << false;
        QTest::newRow("narrow while selecting") << 600.0 << true << false << false;
    }

    void layoutForWidth()
    {
        QFETCH(double, width);
        QFETCH(bool, hide);
        QFETCH(bool, wide);
        QFETCH(bool, barVisible);
        AppShellModel model;
        model.setAvailableWidth(width);
        model.setHideNavigation(hide);
        QCOMPARE(model.wide(), wide);
        QCOMPARE(model.barVisible(), barVisible);
    }

    // Selecting any tab shows the bar again, in one change; a bad index changes nothing.
    void selectShowsTheBar()
    {
        AppShellModel model;
        model.setAvailableWidth(700);
        // Hiding comes before the spies are created, so they count only the changes made by
        // select().
        model.setHideNavigation(true);
        QSignalSpy selection(&model, &AppShellModel::selectionChanged);
        QSignalSpy bar(&model, &AppShellModel::barVisibleChanged);
        // Library is already the selected tab, as startsOnLibrary() shows. Selecting it again must
        // still signal once, because that is what brings the hidden bar back.
        model.select(AppShellModel::Library);
        QCOMPARE(selection.size(), 1);
        QCOMPARE(bar.size(), 1);
        QVERIFY(model.barVisible());
        model.select(AppShellModel::Home);
        QCOMPARE(model.selectedIndex(), int(AppShellModel::Home));
        QCOMPARE(selection.size(), 2);
        // One value lies below the range and one above it. The selection stays on Home and the
        // count of 2 from the valid calls does not grow.
        for (int bad : {-1, 5}) {
            model.select(bad);
            QCOMPARE(model.selectedIndex(), int(AppShellModel::Home));
        }
        QCOMPARE(selection.size(), 2);
    }

    // Narrowing the window swaps the rail for the bar and keeps the tab; every destination selects.
    void railAndBar()
    {
        QmlHarness harness;
        QObject *window = loadShell(harness, 1200);
        QVERIFY(window);
        QQuickItem *shell = QmlHarness::find(window, QStringLiteral("app-shell"));
        QVERIFY(shell);
        QVERIFY(isShown(window, "nav-rail"));
        QVERIFY(!isShown(window, "nav-bar"));
        QVERIFY(isShown(window, "library-screen"));
        QmlHarness::saveShot(window, QStringLiteral("shell-wide"));

        QmlHarness::click(QmlHarness::find(window, QStringLiteral("nav-references")));
        QVERIFY(isShown(window, "references-screen"));
        // The screen left behind is not just hidden: find() no longer returns it.
        QVERIFY(!QmlHarness::find(window, QStringLiteral("library-screen")));

        // The new width is under 1000, so the model turns narrow. The switch is awaited because
        // the resize reaches the shell through window events.
        window->setProperty("width", 700);
        QTRY_VERIFY(isShown(window, "nav-bar"));
        QVERIFY(!isShown(window, "nav-rail"));
        QVERIFY(isShown(window, "references-screen"));
        // The screen extends under the floating bar, which floats above the bottom edge.
        QQuickItem *screen = QmlHarness::find(window, QStringLiteral("references-screen"));
        QQuickItem *bar = QmlHarness::find(window, QStringLiteral("nav-bar"));
        // The bottom edge of the screen is mapped to window coordinates and must equal the window
        // height of 800. The bar's bottom edge must lie between 780 and 800, which leaves a gap of
        // less than 20 pixels beneath it.
        QCOMPARE(screen->mapToScene(QPointF(0, screen->height())).y(), 800.0);
        const double barBottom = bar->mapToScene(QPointF(0, bar->height())).y();
        QVERIFY(barBottom < 800.0 && barBottom > 780.0);
        QmlHarness::saveShot(window, QStringLiteral("shell-narrow"));

        const char *keys[] = {"home", "search", "library", "references", "profile"};
        for (const char *key : keys) {
            // The key gives both names: "home" clicks nav-home and expects home-screen. The same
            // nav- names work in the rail, where nav-references was clicked earlier.
            QmlHarness::click(QmlHarness::find(window, QStringLiteral("nav-") + QLatin1String(key)));
            QVERIFY2(isShown(window, QByteArray(key) + "-screen"), key);
        }
        VERIFY_NO_QML_WARNINGS(harness);
    }

    // The library's selection mode hides the bar; choosing a tab brings it back.
    void hiddenBarComesBack()
    {
        QmlHarness harness;
        QObject *window = loadShell(harness, 700);
        QVERIFY(window);
        // The test takes the model the shell itself uses, so changes made from C++ must show up in
        // the QML items. The width of 700 matters, since a wide window would have no bar to hide.
        auto *model = QmlHarness::find(window, QStringLiteral("app-shell"))->property("model").value<AppShellModel *>();
        QVERIFY(model);
        QVERIFY(isShown(window, "nav-bar"));
        model->setHideNavigation(true);
        QVERIFY(!isShown(window, "nav-bar"));
        model->select(AppShellModel::Search);
        QVERIFY(isShown(window, "nav-bar"));
        QVERIFY(isShown(window, "search-screen"));
        VERIFY_NO_QML_WARNINGS(harness);
    }

    // Home: the title, and the profile button of its bar selects the profile tab.
    void homeTitleAndBar()
    {
        QmlHarness harness;
        QObject *window = loadShell(harness, 1200);
        QVERIFY(window);
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("nav-home")));
        QQuickItem *title = QmlHarness::find(window, QStringLiteral("home-title"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Home"));
        QCOMPARE(title->property("font").value<QFont>().pixelSize(), 28);
        QCOMPARE(title->property("color").value<QColor>(), velmo::VelmoTheme::instance()->palette().ink);
        QmlHarness::saveShot(window, QStringLiteral("shell-home"));
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("profile-button")));
        QVERIFY(isShown(window, "profile-screen"));
        VERIFY_NO_QML_WARNINGS(harness);
    }

    // Opening an article pushes the reader page over the tabs; going back shows the same tab.
    void openAtPushesTheReader()
    {
        QmlHarness harness;
        QObject *window = loadShell(harness, 1200);
        QVERIFY(window);
        QQuickItem *shell = QmlHarness::find(window, QStringLiteral("app-shell"));
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("nav-references")));
        // The arguments are wrapped in QVariant because a QML function with untyped parameters is
        // exposed to C++ with that signature. Plain QString or int arguments would not match it.
        QMetaObject::invokeMethod(shell, "openAt", Q_ARG(QVariant, QStringLiteral("a1")), Q_ARG(QVariant, 7));
        QQuickItem *reader = nullptr;
        // The assignment sits inside the macro so that the lookup is repeated until the reader
        // appears, and the pointer is then ready for the checks below.
        QTRY_VERIFY((reader = QmlHarness::find(window, QStringLiteral("reader"))));
        QCOMPARE(reader->property("articleId").toString(), QStringLiteral("a1"));
        QCOMPARE(reader->property("startBlock").toInt(), 7);
        QObject *navigator = shell->property("navigator").value<QObject *>();
        QVERIFY(navigator);
        // The push has to finish before the back button is clicked, or the click could fall in the
        // middle of the page change.
        QTRY_VERIFY(!navigator->property("busy").toBool());
        QmlHarness::click(QmlHarness::find(reader, QStringLiteral("reader-back")));
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("reader")));
        QVERIFY(isShown(window, "references-screen"));
        VERIFY_NO_QML_WARNINGS(harness);
    }

    // Tab to a destination of the rail: its ring shows. A click on another gives that one the
    // keyboard without a ring, and the first loses its own.
    void focusRingFollowsTheKeyboard()
    {
        QmlHarness harness;
        QObject *window = loadShell(harness, 1200);
        QVERIFY(window);
        QVERIFY(velmo::test::activateWindow(window));
        QQuickItem *references = QmlHarness::find(window, QStringLiteral("nav-references"));
        QVERIFY(!velmo::test::ringShown(references));
        QVERIFY(velmo::test::tabTo(window, QStringLiteral("nav-references")));
        QVERIFY(velmo::test::ringShown(references));

        QQuickItem *home = QmlHarness::find(window, QStringLiteral("nav-home"));
        QmlHarness::click(home);
        QTRY_VERIFY(isShown(window, "home-screen"));
        QTRY_VERIFY(home->hasActiveFocus());
        QVERIFY(!velmo::test::ringShown(home));
        QVERIFY(!velmo::test::ringShown(references));
        VERIFY_NO_QML_WARNINGS(harness);
    }

    void destinationKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("screen");
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << QByteArray("home-screen");
        QTest::newRow("Ctrl+2") << int(Qt::Key_2) << QByteArray("search-screen");
        QTest::newRow("Ctrl+3") << int(Qt::Key_3) << QByteArray("library-screen");
        QTest::newRow("Ctrl+4") << int(Qt::Key_4) << QByteArray("references-screen");
        QTest::newRow("Ctrl+5") << int(Qt::Key_5) << QByteArray("profile-screen");
    }

    // Ctrl+1 ... Ctrl+5 show the destinations, also from the reader over the tabs, which closes.
    void destinationKeys()
    {
        QFETCH(int, key);
        QFETCH(QByteArray, screen);
        QmlHarness harness;
        QObject *window = loadShell(harness, 1200);
        QVERIFY(window);
        QVERIFY(velmo::test::activateWindow(window));
        QWindow *keys = QmlHarness::windowOf(window);
        QQuickItem *shell = QmlHarness::find(window, QStringLiteral("app-shell"));
        // Start elsewhere, so that every key changes the screen.
        QTest::keyClick(keys, key == Qt::Key_4 ? Qt::Key_1 : Qt::Key_4, Qt::ControlModifier);
        QTRY_VERIFY(!isShown(window, screen));
        QTest::keyClick(keys, Qt::Key(key), Qt::ControlModifier);
        QTRY_VERIFY(isShown(window, screen));

        QMetaObject::invokeMethod(shell, "openAt", Q_ARG(QVariant, QStringLiteral("a1")), Q_ARG(QVariant, 0));
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("reader")));
        QObject *navigator = shell->property("navigator").value<QObject *>();
        QTRY_VERIFY(!navigator->property("busy").toBool());
        QTest::keyClick(keys, Qt::Key(key), Qt::ControlModifier);
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("reader")));
        QVERIFY(isShown(window, screen));
        VERIFY_NO_QML_WARNINGS(harness);
    }

    // The blur behind the floating bar (used where the graphics stack has shader effects) loads and
    // follows the panel's area.
    void backdropBlurLoads()
    {
        QmlHarness harness;
        // The area is bound to the item's own geometry, so the expected rectangle is x 20, y 200,
        // width 360 and height 72. The source sibling named as backdrop fills the window behind
        // it.
        QObject *window = harness.loadSource(R"(
            import QtQuick
            import Velmo
            ThemedWindow {
                width: 400; height: 300; visible: true
                Rectangle { id: content; anchors.fill: parent; color: "tomato" }
                BackdropBlur {
                    objectName: "blur"
                    x: 20; y: 200; width: 360; height: 72
                    backdrop: content
                    area: Qt.rect(x, y, width, height)
                }
            })");
        QVERIFY2(window, qPrintable(harness.warnings().join(u'\n')));
        QVERIFY(QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        QQuickItem *blur = QmlHarness::find(window, QStringLiteral("blur"));
        QVERIFY(blur);
        QCOMPARE(blur->property("area").toRectF(), QRectF(20, 200, 360, 72));
        VERIFY_NO_QML_WARNINGS(harness);
    }

private:
    // The width is spliced into the QML between two raw strings. Null means that the source did
    // not load or that the window was not exposed in time. The harness comes from the caller,
    // which asks it for the warnings later.
    static QObject *loadShell(QmlHarness &harness, int width)
    {
        QObject *window = harness.loadSource(QByteArrayLiteral(R"(
            import QtQuick
            import Velmo
            ThemedWindow {
                width: )") + QByteArray::number(width) + QByteArrayLiteral(R"(; height: 800; visible: true
                AppShell { anchors.fill: parent }
            })"));
        if (window && !QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)))
            return nullptr;
        return window;
    }

    // Whether the item with that key exists and is visible on screen.
    static bool isShown(QObject *root, const QByteArray &key)
    {
        QQuickItem *item = QmlHarness::find(root, QString::fromLatin1(key));
        return item && item->isVisible() && item->width() > 0 && item->height() > 0;
    }
};

QTEST_MAIN(TestAppShell)
#include "tst_app_shell.moc"
