// The keyboard in real windows, driven by real key and mouse events: the focus ring shows for
// focus from Tab and not for a click, F1 and Ctrl+/ list the keys of the screen shown, Ctrl+1 to
// Ctrl+5 go to the destinations, the state dots keep their places and carry their names, tiles are
// named for tooltips and screen readers, and destructive answers are drawn in the error colour.

#include "app/velmo_app.h"
#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "library_screen_model.h"
#include "profile_fixture.h"
#include "qml_harness.h"
#include "shortcuts_model.h"
#include "state/library_controller.h"
#include "velmo_theme.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTest>

using namespace velmo;
using velmo::test::QmlHarness;
using namespace std::chrono_literals;

namespace {

bool isShown(QObject *root, const QString &key)
{
    QQuickItem *item = QmlHarness::find(root, key);
    return item && item->isVisible() && item->width() > 0 && item->height() > 0;
}

// An attached object of an item (Accessible, ToolTip), found by its class.
QObject *attached(QQuickItem *item, const char *className)
{
    for (QObject *child : item->children())
        if (qstrcmp(child->metaObject()->className(), className) == 0)
            return child;
    return nullptr;
}

QString accessibleName(QQuickItem *item)
{
    QObject *accessible = attached(item, "QQuickAccessibleAttached");
    return accessible ? accessible->property("name").toString() : QString();
}

// Whether the control shows its focus ring.
bool ringShown(QQuickItem *control)
{
    QQuickItem *ring = QmlHarness::find(control, QStringLiteral("focus-ring"));
    return ring && ring->isVisible();
}

// Presses Tab until the item with `key` has the keyboard (at most `limit` times).
bool tabTo(QObject *root, const QString &key, int limit = 60)
{
    QQuickWindow *window = QmlHarness::windowOf(root);
    for (int i = 0; i < limit; ++i) {
        QQuickItem *item = QmlHarness::find(root, key);
        if (item && item->hasActiveFocus())
            return true;
        QTest::keyClick(window, Qt::Key_Tab);
    }
    QQuickItem *item = QmlHarness::find(root, key);
    return item && item->hasActiveFocus();
}

void activate(QObject *root)
{
    QQuickWindow *window = QmlHarness::windowOf(root);
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Items of the overlay (dialogs, sheets) are outside the screen's tree.
QQuickItem *overlayItem(QObject *root, const QString &key)
{
    return QmlHarness::find(QmlHarness::windowOf(root)->contentItem(), key);
}

// Every open pop-up has finished its entrance (menus grow as they open).
bool popupsSettled(QObject *root)
{
    const QList<QObject *> objects = QmlHarness::windowOf(root)->findChildren<QObject *>();
    for (QObject *object : objects)
        if (object->inherits("QQuickPopup") && object->property("visible").toBool()
            && !object->property("opened").toBool())
            return false;
    return true;
}

QPointF centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

// The texts of the sheet's rows, in order.
QStringList sheetActions(QObject *root)
{
    QQuickItem *list = overlayItem(root, QStringLiteral("shortcuts-list"));
    auto *model = list ? list->property("model").value<QAbstractItemModel *>() : nullptr;
    QStringList actions;
    for (int row = 0; model && row < model->rowCount(); ++row)
        actions << model->index(row, 0).data(ShortcutsModel::ActionRole).toString();
    return actions;
}

} // namespace

class TestKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        VelmoTheme::loadFonts();
        VelmoTheme::instance()->setAnimationDuration(0);
    }

    void init()
    {
        m_fixture = std::make_unique<velmo::test::SettingsFixture>();
        m_store = std::make_shared<LocalStore>(m_fixture->dir.filePath(QStringLiteral("library")));
        m_app = std::make_unique<VelmoApp>(*m_fixture->settings, m_store);
        m_harness = std::make_unique<QmlHarness>();
    }

    void cleanup()
    {
        const QStringList warnings = m_harness ? m_harness->takeWarnings() : QStringList();
        m_harness.reset();
        m_controller.reset();
        m_app.reset();
        m_store.reset();
        m_fixture.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // Tab to a destination of the rail: its ring shows. A click on another gives that one the
    // keyboard without a ring, and the first loses its own.
    void focusRingFollowsTheKeyboard()
    {
        QObject *window = loadShell(1200);
        QVERIFY(window);
        activate(window);
        QQuickItem *references = QmlHarness::find(window, QStringLiteral("nav-references"));
        QVERIFY(!ringShown(references));
        QVERIFY(tabTo(window, QStringLiteral("nav-references")));
        QVERIFY(ringShown(references));
        QmlHarness::saveShot(window, QStringLiteral("keys-rail-ring"));

        QQuickItem *home = QmlHarness::find(window, QStringLiteral("nav-home"));
        QmlHarness::click(home);
        QTRY_VERIFY(isShown(window, QStringLiteral("home-screen")));
        QTRY_VERIFY(home->hasActiveFocus());
        QVERIFY(!ringShown(home));
        QVERIFY(!ringShown(references));
    }

    void destinationKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("screen");
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << "home-screen";
        QTest::newRow("Ctrl+2") << int(Qt::Key_2) << "search-screen";
        QTest::newRow("Ctrl+3") << int(Qt::Key_3) << "library-screen";
        QTest::newRow("Ctrl+4") << int(Qt::Key_4) << "references-screen";
        QTest::newRow("Ctrl+5") << int(Qt::Key_5) << "profile-screen";
    }

    // Ctrl+1 ... Ctrl+5 show the destinations, also from the reader over the tabs, which closes.
    void destinationKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, screen);
        QObject *window = loadShell(1200);
        QVERIFY(window);
        activate(window);
        QQuickItem *shell = QmlHarness::find(window, QStringLiteral("app-shell"));
        // Start elsewhere, so that every key changes the screen.
        QTest::keyClick(QmlHarness::windowOf(window), key == Qt::Key_4 ? Qt::Key_1 : Qt::Key_4, Qt::ControlModifier);
        QVERIFY(!isShown(window, screen));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key(key), Qt::ControlModifier);
        QTRY_VERIFY(isShown(window, screen));

        QMetaObject::invokeMethod(shell, "openAt", Q_ARG(QVariant, QStringLiteral("a1")), Q_ARG(QVariant, 0));
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("reader")));
        QObject *navigator = shell->property("navigator").value<QObject *>();
        QTRY_VERIFY(!navigator->property("busy").toBool());
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key(key), Qt::ControlModifier);
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("reader")));
        QVERIFY(isShown(window, screen));
    }

    // F1 lists the keys of the library in the main window, Escape closes the sheet, Ctrl+/ opens
    // the list of the screen shown then; a language switch rewrites it; signed out, the sign-in
    // screen's keys show, without destinations.
    void shortcutsSheetListsTheScreensKeys()
    {
        QObject *window = m_harness->load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        QQuickWindow *quick = QmlHarness::windowOf(window);
        activate(window);
        // A session on a closed port: the library opens offline.
        m_fixture->signIn(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("tok"));
        QTRY_VERIFY(isShown(window, QStringLiteral("library-screen")));

        QTest::keyClick(quick, Qt::Key_F1);
        QQuickItem *sheet = nullptr;
        QTRY_VERIFY((sheet = overlayItem(window, QStringLiteral("shortcuts-list"))) && sheet->isVisible());
        QStringList actions = sheetActions(window);
        QCOMPARE(actions.size(), int(ShortcutsModel::entriesFor(QStringLiteral("library")).size()));
        QVERIFY(actions.contains(QStringLiteral("Import PDFs")));
        QVERIFY(actions.contains(QStringLiteral("Go to References")));
        // The sheet has the keyboard: Escape closes it, not the screen's selection.
        QTRY_VERIFY(quick->activeFocusItem() && sheet->isAncestorOf(quick->activeFocusItem()));
        QmlHarness::saveShot(window, QStringLiteral("keys-sheet-library"));
        QTest::keyClick(quick, Qt::Key_Escape);
        QTRY_VERIFY(!overlayItem(window, QStringLiteral("shortcuts-list")));

        QTest::keyClick(quick, Qt::Key_2, Qt::ControlModifier);
        QTRY_VERIFY(isShown(window, QStringLiteral("search-screen")));
        QTest::keyClick(quick, Qt::Key_Slash, Qt::ControlModifier);
        QTRY_VERIFY(overlayItem(window, QStringLiteral("shortcuts-list")));
        actions = sheetActions(window);
        QVERIFY(actions.contains(QStringLiteral("Go to the search box")));
        QVERIFY(!actions.contains(QStringLiteral("Import PDFs")));
        m_fixture->settings->setAppLocale(QStringLiteral("pt"));
        QTRY_VERIFY(sheetActions(window).contains(QStringLiteral("Ir para a caixa de busca")));
        QTest::keyClick(quick, Qt::Key_Escape);
        QTRY_VERIFY(!overlayItem(window, QStringLiteral("shortcuts-list")));

        velmo::waitFor(m_fixture->settings->clearSession());
        QTRY_VERIFY(isShown(window, QStringLiteral("sign-in")));
        QTest::keyClick(quick, Qt::Key_F1);
        QTRY_VERIFY(overlayItem(window, QStringLiteral("shortcuts-list")));
        actions = sheetActions(window);
        QCOMPARE(actions.size(), int(ShortcutsModel::entriesFor(QStringLiteral("sign-in")).size()));
        QVERIFY(actions.contains(QStringLiteral("Ir para o próximo campo, ou enviar o formulário")));
        QVERIFY(!actions.contains(QStringLiteral("Ir para Estante")));
    }

    // Choosing a state with the mouse moves none of the dots; each is named by its state for
    // screen readers and in its tooltip.
    void stateDotsKeepTheirPlaces()
    {
        QObject *window = showLibrary(1280, 6);
        QVERIFY(window);
        const QStringList keys{"all", "reading", "want", "notStarted", "read", "abandoned"};
        const QStringList names{"All", "Reading", "Want to read", "Not started", "Read", "Abandoned"};
        QList<QQuickItem *> dots;
        for (const QString &key : keys) {
            QQuickItem *dot = nullptr;
            QTRY_VERIFY((dot = QmlHarness::find(window, QStringLiteral("state-dot-") + key)));
            dots << dot;
        }
        const auto places = [&] {
            QList<double> xs;
            for (QQuickItem *dot : dots)
                xs << dot->mapToScene(QPointF(0, 0)).x();
            return xs;
        };
        const QList<double> before = places();
        for (const QString &chosen : {QStringLiteral("read"), QStringLiteral("notStarted"), QStringLiteral("all")}) {
            QQuickItem *dot = dots.at(keys.indexOf(chosen));
            QTest::mouseClick(QmlHarness::windowOf(window), Qt::LeftButton, {}, centreOf(dot).toPoint());
            QTRY_VERIFY(dot->property("expanded").toBool());
            QTRY_COMPARE(dot->property("progress").toDouble(), 1.0);
            QCOMPARE(places(), before);
        }
        for (int i = 0; i < dots.size(); ++i) {
            QCOMPARE(accessibleName(dots.at(i)), names.at(i));
            QObject *toolTip = attached(dots.at(i), "QQuickToolTipAttached");
            QVERIFY(toolTip);
            QCOMPARE(toolTip->property("text").toString(), names.at(i));
        }
    }

    // Tab to a state dot: its ring shows; a click on it keeps the keyboard there without one.
    void stateDotRing()
    {
        QObject *window = showLibrary(1280, 2);
        QVERIFY(window);
        activate(window);
        QTRY_VERIFY(isShown(window, QStringLiteral("state-dot-reading")));
        QVERIFY(tabTo(window, QStringLiteral("state-dot-reading")));
        QQuickItem *reading = QmlHarness::find(window, QStringLiteral("state-dot-reading"));
        QVERIFY(ringShown(reading));
        QmlHarness::saveShot(window, QStringLiteral("keys-dot-ring"));
        QTest::mouseClick(QmlHarness::windowOf(window), Qt::LeftButton, {}, centreOf(reading).toPoint());
        QTRY_VERIFY(reading->property("expanded").toBool());
        QVERIFY(reading->hasActiveFocus());
        QVERIFY(!ringShown(reading));
    }

    // A tile is named by its title, first author and year, for screen readers and when hovered.
    void tilesAreNamed()
    {
        QObject *window = showLibrary(1280, 2);
        QVERIFY(window);
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = QmlHarness::find(window, QStringLiteral("tile-p1"))));
        const QString name = QStringLiteral("Paper 1 — Silva, 2021");
        QCOMPARE(accessibleName(tile), name);
        QCOMPARE(accessibleName(QmlHarness::find(window, QStringLiteral("tile-p2"))), QStringLiteral("Paper 2"));

        QQuickItem *cover = QmlHarness::find(window, QStringLiteral("cover-p1"));
        QObject *toolTip = attached(cover->parentItem(), "QQuickToolTipAttached");
        QVERIFY(toolTip);
        QCOMPARE(toolTip->property("text").toString(), name);
        QVERIFY(!toolTip->property("visible").toBool());
        QTest::mouseMove(QmlHarness::windowOf(window), centreOf(cover).toPoint());
        QTRY_VERIFY(toolTip->property("visible").toBool());
        auto *popup = toolTip->property("toolTip").value<QObject *>();
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        QCOMPARE(popup->property("text").toString(), name);
    }

    // Deleting an article: its menu entry and the confirming button are in the error colour, and
    // Tab shows which button of the dialog has the keyboard before Space presses it.
    void destructiveAnswersInTheErrorColour()
    {
        QObject *window = showLibrary(1280, 2);
        QVERIFY(window);
        activate(window);
        const QColor error = VelmoTheme::instance()->palette().error();
        const auto askToDelete = [&] {
            QQuickItem *more = nullptr;
            QTRY_VERIFY((more = QmlHarness::find(window, QStringLiteral("more-p1"))) && more->isVisible());
            QmlHarness::click(more);
            QQuickItem *entry = nullptr;
            QTRY_VERIFY((entry = overlayItem(window, QStringLiteral("more-delete"))) && entry->isVisible()
                        && entry->height() > 0 && popupsSettled(window));
            QCOMPARE(entry->property("contentItem").value<QQuickItem *>()->property("color").value<QColor>(), error);
            QmlHarness::click(entry);
            QTRY_VERIFY(overlayItem(window, QStringLiteral("confirm-yes")) && popupsSettled(window));
        };
        // The question has the keyboard: Escape answers no.
        askToDelete();
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Escape);
        QTRY_VERIFY(!overlayItem(window, QStringLiteral("confirm-yes")));

        askToDelete();
        QQuickItem *yes = overlayItem(window, QStringLiteral("confirm-yes"));
        QCOMPARE(QmlHarness::find(yes, QStringLiteral("button-background"))->property("color").value<QColor>(), error);
        QVERIFY(tabTo(window, QStringLiteral("confirm-yes"), 4));
        QVERIFY(ringShown(yes));
        QQuickItem *no = overlayItem(window, QStringLiteral("confirm-no"));
        QVERIFY(!ringShown(no));
        QmlHarness::saveShot(window, QStringLiteral("keys-confirm-ring"));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Tab);
        QTRY_VERIFY(ringShown(no));
        QVERIFY(!ringShown(yes));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Space);
        QTRY_VERIFY(!overlayItem(window, QStringLiteral("confirm-yes")));
    }

private:
    QObject *loadShell(int width)
    {
        QObject *window = m_harness->loadSource(QByteArrayLiteral(R"(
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

    // The library screen alone over `articles` readable articles "p1".."pN" ("Paper N"; p1 with
    // an author and a year), signed in to a port where no server answers.
    QObject *showLibrary(int width, int articles)
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return nullptr;
        const QUrl dead(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
        probe.close();
        auto api = std::make_shared<ApiClient>(
            dead, QStringLiteral("token"), ApiClient::UnauthorizedHandler{}, ApiTimeouts{2000ms, 4000ms});
        m_controller = std::make_unique<LibraryController>(api, m_store);
        for (int i = 1; i <= articles; ++i) {
            Article meta;
            meta.id = QStringLiteral("p%1").arg(i);
            meta.filename = meta.id + QStringLiteral(".pdf");
            meta.title = QStringLiteral("Paper %1").arg(i);
            meta.status = ArticleStatus::ready;
            meta.createdAt = i;
            if (i == 1)
                meta.csl = SharedJson(Json{{"author", Json::array({Json{{"family", "Silva"}}})},
                    {"issued", Json{{"date-parts", Json::array({Json::array({2021})})}}}});
            auto entry = std::make_shared<LocalArticle>(meta);
            entry->downloadedConvertedAt = 1;
            m_controller->library().addArticle(entry);
        }
        const QByteArray qml = "import QtQuick\nimport Velmo\n"
                               "Window { width: "
            + QByteArray::number(width)
            + "; height: 820; visible: true\n"
              "  color: VelmoTheme.palette.background\n"
              "  LibraryScreen { anchors.fill: parent; wide: width >= 1000 }\n}\n";
        QObject *window = m_harness->loadSource(qml);
        if (!window || !QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)))
            return nullptr;
        QQuickItem *screen = QmlHarness::find(window, QStringLiteral("library-screen"));
        screen->property("model").value<LibraryScreenModel *>()->setControllers(m_controller.get(), nullptr);
        return window;
    }

    std::unique_ptr<velmo::test::SettingsFixture> m_fixture;
    std::shared_ptr<LocalStore> m_store;
    std::unique_ptr<VelmoApp> m_app;
    std::unique_ptr<QmlHarness> m_harness;
    std::unique_ptr<LibraryController> m_controller;
};

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
