// The search screen offscreen, driven through its keys as a user would (typing, Enter, Escape,
// Ctrl+F and "/", the buttons), alone and in the main window from a search to an article
// converted on the shelf, against the in-process server whose search asks local stand-ins of the
// scholarly services.

#include "app/velmo_app.h"
#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "profile_fixture.h"
#include "qml_harness.h"
#include "ui_input.h"
#include "scholarly_upstream.h"
#include "search/search_screen_model.h"
#include "server_fixture.h"
#include "state/library_controller.h"
#include "velmo_theme.h"

#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

// A key that finds no item counts as not shown, so a negated check holds both for an item that was
// never made and for one that is hidden or has no size.
bool isShown(QObject *root, const QString &key)
{
    QQuickItem *item = QmlHarness::find(root, key);
    return item && item->isVisible() && item->width() > 0 && item->height() > 0;
}

// A missing item reads as an empty string, so a comparison with real text fails with both values
// printed instead of crashing on a null pointer.
QString textOf(QObject *root, const QString &key)
{
    QQuickItem *item = QmlHarness::find(root, key);
    return item ? item->property("text").toString() : QString();
}

// Waits until the item can really be hit, then clicks it. It has to return void, because the QTRY
// macro inside leaves the function with a plain return when the time runs out.
void tap(QObject *root, const QString &key)
{
    QQuickItem *item = nullptr;
    // The item is looked up anew on every poll, since a view may replace its delegates while the
    // test waits; the captured pointer then holds the one that passed, which is the one clicked.
    const auto placed = [&] {
        item = QmlHarness::find(root, key);
        if (!item || !item->isVisible() || item->width() <= 0 || !item->window() || !item->isEnabled())
            return false;
        // The centre is taken in window coordinates and must lie inside the window: an item 100
        // wide that starts at x = 780 in an 800 wide window has its centre at 830, so the wait
        // goes on until it moves in.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        return QRectF(QPointF(0, 0), item->window()->size()).contains(centre);
    };
    QTRY_VERIFY2(placed(), qPrintable(key));
    QmlHarness::click(item);
}

// The keys go to the window, which passes them to whatever has the focus, so the field must be
// focused first. The text must be Latin-1, as toLatin1() turns other characters into 0.
void type(QQuickWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// Result cards the list has made so far.
int cardsMade(QObject *root)
{
    int n = 0;
    // The name prefix alone would also match parts of a card such as result-add; requiring an
    // action property as well leaves those out. The && yields 0 or 1, which is what gets added.
    for (QQuickItem *item : root->findChildren<QQuickItem *>())
        n += item->objectName().startsWith(QLatin1String("result-")) && item->property("action").isValid();
    return n;
}

} // namespace

// Each test starts with its own settings, store, app and QML harness from init(); the servers, the
// library and the window are made by the tests themselves.
class TestSearchScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        VelmoTheme::loadFonts();
        // With no animation time, items reach their final place and visibility at once, so the
        // checks do not depend on how far a transition has got.
        VelmoTheme::instance()->setAnimationDuration(0);
    }

    void init()
    {
        // The fixture comes first: its directory holds the store and its settings object is handed
        // to the app by reference.
        m_fixture = std::make_unique<SettingsFixture>();
        m_store = std::make_shared<LocalStore>(m_fixture->dir.filePath(QStringLiteral("library")));
        m_app = std::make_unique<VelmoApp>(*m_fixture->settings, m_store);
        m_harness = std::make_unique<QmlHarness>();
    }

    void cleanup()
    {
        // The warnings are collected before the harness that gathered them is destroyed.
        const QStringList warnings = m_harness ? m_harness->takeWarnings() : QStringList();
        // Torn down in the reverse order of init(), so the app goes before the settings it refers
        // to.
        m_harness.reset();
        m_app.reset();
        m_store.reset();
        m_fixture.reset();
        // This check comes last because a failing QVERIFY2 returns at once, and the resets above
        // must have run by then. A single QML warning is enough to fail the test.
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    void searchesWithTheKeyboard()
    {
        ScholarlyUpstream upstream;
        // 100 works make exactly five full pages of 20, which is what the paging below counts on.
        upstream.generate(QStringLiteral("openalex"), 100);
        // The upstream is declared before the server, so it is destroyed after it and is still
        // there for as long as the server may ask it.
        ServerFixture server([&](server::ServerConfig &c) { upstream.configure(c.search); });
        const Account account = server.signUp(QStringLiteral("ana@example.org"));
        // With one source on, the result counts below come from the generated works alone.
        for (const QString &id : AppSettings::knownSources())
            m_fixture->settings->setSourceEnabled(id, id == QLatin1String("openalex"));
        // Stored before the screen exists, so the initial content already has a recent search to
        // show.
        m_fixture->settings->addRecentSearch(QStringLiteral("older words"));
        LibraryController library(std::make_shared<ApiClient>(QUrl(server.baseUrl()), account.access), m_store);
        velmo::waitFor(library.init());

        QObject *window = show(800, &library);
        QVERIFY(window);
        QQuickWindow *w = QmlHarness::windowOf(window);
        // Narrow: the sources block leads the initial content, with no side panel.
        QVERIFY(isShown(window, QStringLiteral("search-sources")));
        QVERIFY(!isShown(window, QStringLiteral("search-side")));
        QCOMPARE(textOf(window, QStringLiteral("search-sources-line")), QStringLiteral("In OpenAlex"));
        QVERIFY(isShown(window, QStringLiteral("recent-0")));

        // "/" goes to the box; Enter searches.
        QTest::keyClick(w, Qt::Key_Slash);
        QQuickItem *field = QmlHarness::find(window, QStringLiteral("search-field"));
        QTRY_VERIFY(field->hasActiveFocus());
        // Typed only after the focus check above; earlier keys would not land in the box.
        type(w, QStringLiteral("generated"));
        QVERIFY(isShown(window, QStringLiteral("search-clear")));
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_VERIFY(isShown(window, QStringLiteral("result-0")));
        QCOMPARE(textOf(window, QStringLiteral("search-summary")), QStringLiteral("20 results"));

        // Load more four times: 100 results, of which the list has made only those near the view.
        QQuickItem *list = QmlHarness::find(window, QStringLiteral("search-results"));
        // The button is looked up on each call, because the list may not have made it yet or may
        // have dropped it after scrolling.
        const auto loadMoreInSight = [&] {
            return velmo::test::inSight(list, QmlHarness::find(list, QStringLiteral("search-load-more")));
        };
        // The first page gave 20, so the loop expects 40, 60, 80 and 100 after its four loads.
        for (int loaded = 40; loaded <= 100; loaded += 20) {
            QVERIFY(velmo::test::wheelUntil(list, velmo::test::WheelKind::notches, loadMoreInSight));
            tap(window, QStringLiteral("search-load-more"));
            QTRY_COMPARE(textOf(window, QStringLiteral("search-summary")), QStringLiteral("%1 results").arg(loaded));
        }
        // The fifth page was full, so a sixth is asked for; it is empty and ends the paging.
        QVERIFY(velmo::test::wheelUntil(list, velmo::test::WheelKind::pixels, loadMoreInSight));
        tap(window, QStringLiteral("search-load-more"));
        // A full page cannot tell whether more follows, so the button goes away only once the
        // empty sixth page has come; the count stays at 100.
        QTRY_VERIFY(!isShown(window, QStringLiteral("search-load-more")));
        QCOMPARE(textOf(window, QStringLiteral("search-summary")), QStringLiteral("100 results"));
        // Checked after scrolling through all 100 results, so it also shows that cards left behind
        // do not pile up.
        QVERIFY2(cardsMade(window) < 40, qPrintable(QString::number(cardsMade(window))));

        // Home in the list goes back to the top; the card's button adds the first result, which
        // then shows it is in the library.
        list->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(w, Qt::Key_Home);
        QQuickItem *first = nullptr;
        // The assignment sits inside the polled expression: the first card may have been destroyed
        // while the list was at its end, and only a fresh lookup finds the new one.
        QTRY_VERIFY((first = QmlHarness::find(window, QStringLiteral("result-0"))) && velmo::test::inSight(list, first));
        // Searched for inside the first card, since other cards have a button with the same key.
        tap(first, QStringLiteral("result-add"));
        // The longer limit leaves room for the server to fetch the PDF before the card changes.
        QTRY_VERIFY_WITH_TIMEOUT(isShown(first, QStringLiteral("result-in-library")), 20000);
        QVERIFY(!isShown(first, QStringLiteral("result-add")));
        // Every third generated work has no free PDF: "Open page".
        QVERIFY(isShown(QmlHarness::find(window, QStringLiteral("result-2")), QStringLiteral("result-open-page")));

        // Escape clears; Ctrl+F comes back to the box.
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("search-summary")));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(isShown(window, QStringLiteral("recent-searches")));
        QCOMPARE(field->property("text").toString(), QString());
        // The newest search comes first, ahead of the one stored at the start of the test.
        QCOMPARE(textOf(window, QStringLiteral("recent-0")), QStringLiteral("generated"));
        QCOMPARE(textOf(window, QStringLiteral("recent-1")), QStringLiteral("older words"));
        // Choosing a recent search runs it again and puts its words back into the box.
        tap(window, QStringLiteral("recent-0"));
        QTRY_VERIFY(isShown(window, QStringLiteral("result-0")));
        QCOMPARE(field->property("text").toString(), QStringLiteral("generated"));
        QTest::keySequence(w, QKeySequence::Find);
        QTRY_VERIFY(field->hasActiveFocus());
        // The screen's model was given a pointer to the library, a local of this function, so the
        // window goes first.
        delete window;
    }

    void messagesAndTheSidePanel()
    {
        // The one source searched is down: every search of the screen reaches it once, so its
        // requests count the screen's searches.
        ScholarlyUpstream upstream;
        // The source answers 503 each time, and as it is the only one enabled, the whole search
        // counts as having no connection.
        upstream.answer(QStringLiteral("openalex"), Reply::empty(503));
        ServerFixture server([&](server::ServerConfig &c) { upstream.configure(c.search); });
        const Account account = server.signUp(QStringLiteral("ana@example.org"));
        for (const QString &id : AppSettings::knownSources())
            m_fixture->settings->setSourceEnabled(id, id == QLatin1String("openalex"));
        LibraryController library(std::make_shared<ApiClient>(QUrl(server.baseUrl()), account.access), m_store);
        velmo::waitFor(library.init());
        // The two widths sit on either side of the limit: 999 has no side panel and no tip, 1000
        // has both.
        for (const int width : {999, 1000}) {
            QObject *window = show(width, &library);
            QVERIFY(window);
            QCOMPARE(isShown(window, QStringLiteral("search-side")), width >= 1000);
            QCOMPARE(isShown(window, QStringLiteral("search-tip")), width >= 1000);
            delete window;
        }
        // Without internet every source fails: the offline message, whose button tries again.
        QObject *window = show(1000, &library);
        // The model is taken from the screen's own property, so a search started here changes the
        // window under test.
        auto *model = qvariant_cast<SearchScreenModel *>(
            QmlHarness::find(window, QStringLiteral("search-screen"))->property("model"));
        model->search(QStringLiteral("protein folding"));
        QTRY_VERIFY(isShown(window, QStringLiteral("search-offline")));
        QCOMPARE(upstream.searchCount(QStringLiteral("openalex")), 1);
        tap(window, QStringLiteral("search-message-button"));
        // The offline message was already on show before the click, so only the second request
        // proves that the button searched again.
        QTRY_COMPARE(upstream.searchCount(QStringLiteral("openalex")), 2);
        QTRY_VERIFY(isShown(window, QStringLiteral("search-offline")));
        QCOMPARE(model->phase(), SearchScreenModel::Offline);
        // The last request carries the same words, so the retry repeats the query without anything
        // being typed.
        QCOMPARE(upstream.requests().last().queryValue(QStringLiteral("search")), QStringLiteral("protein folding"));
        // A refusal of the server: the error message with its sentence; no source is asked.
        model->search(QStringLiteral("a"));
        QTRY_VERIFY(isShown(window, QStringLiteral("search-error")));
        // The text is looked up inside search-error, so it is this message's sentence that gets
        // compared.
        QCOMPARE(
            textOf(QmlHarness::find(window, QStringLiteral("search-error")), QStringLiteral("search-message-text")),
            QStringLiteral("Search query too short"));
        // Still 2 after the one-letter query: the server turned it down before asking the source.
        QCOMPARE(upstream.searchCount(QStringLiteral("openalex")), 2);
        delete window;
    }

    // In the main window: sign in, search from the tab, load more, add a result and find it
    // converted on the shelf.
    void fromSearchToTheShelf()
    {
        ScholarlyUpstream upstream;
        // 30 works give a full first page of 20 and a second one of 10, hence the 20 and then 30
        // results below.
        upstream.generate(QStringLiteral("openalex"), 30);
        ServerFixture server([&](server::ServerConfig &c) { upstream.configure(c.search); });
        const Account account = server.signUp(QStringLiteral("ana@example.org"));
        for (const QString &id : AppSettings::knownSources())
            m_fixture->settings->setSourceEnabled(id, id == QLatin1String("openalex"));

        QObject *window = m_harness->load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        // The test signs in by storing the server and both tokens in the settings; the shell is
        // expected to appear from that alone.
        velmo::waitFor(m_fixture->settings->setServer(QUrl(server.baseUrl()), account.access, account.refresh));
        QTRY_VERIFY(isShown(window, QStringLiteral("app-shell")));
        QQuickItem *shell = QmlHarness::find(window, QStringLiteral("app-shell"));
        // This is the app's own library, not one built by the test, reached through the shell's
        // root object. A property of another type would cast to null, which the next check
        // catches.
        auto *library = qvariant_cast<LibraryController *>(
            qvariant_cast<QObject *>(shell->property("root"))->property("library"));
        QVERIFY(library);

        // A QML function without declared parameter types takes its arguments as QVariant, so the
        // index has to be passed as one. Tab 1 is the search, tab 2 the shelf.
        QVERIFY(QMetaObject::invokeMethod(shell, "select", Q_ARG(QVariant, 1)));
        QTRY_VERIFY(isShown(window, QStringLiteral("search-screen")));
        QQuickWindow *w = QmlHarness::windowOf(window);
        QTest::keySequence(w, QKeySequence::Find);
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("search-field"))->hasActiveFocus());
        type(w, QStringLiteral("generated works"));
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_COMPARE(textOf(window, QStringLiteral("search-summary")), QStringLiteral("20 results"));
        // Page Down in the list until its end shows, then Home.
        QQuickItem *list = QmlHarness::find(window, QStringLiteral("search-results"));
        list->forceActiveFocus(Qt::TabFocusReason);
        // The limit of 30 presses ends the loop if the button never comes into sight; tap() below
        // would then fail and name it.
        for (int press = 0;
             press < 30 && !velmo::test::inSight(list, QmlHarness::find(list, QStringLiteral("search-load-more")));
             ++press) {
            QTest::keyClick(w, Qt::Key_PageDown);
            // Waits for the scrolling to stop, so that the loop condition judges a settled
            // position and not one in passing.
            QTRY_VERIFY(velmo::test::atRest(list));
        }
        tap(window, QStringLiteral("search-load-more"));
        QTRY_COMPARE(textOf(window, QStringLiteral("search-summary")), QStringLiteral("30 results"));
        // The click on the button may have moved the focus, and Home must reach the list.
        list->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(w, Qt::Key_Home);
        QTRY_VERIFY(isShown(window, QStringLiteral("result-1")));
        tap(QmlHarness::find(window, QStringLiteral("result-1")), QStringLiteral("result-add"));
        QTRY_VERIFY_WITH_TIMEOUT(
            isShown(QmlHarness::find(window, QStringLiteral("result-1")), QStringLiteral("result-in-library")), 20000);
        QCOMPARE(library->articles().size(), 1);
        // The tile and its veil carry the article's id in their keys, so it is read here for the
        // checks on the shelf.
        const QString id = library->articles().first()->meta.id;

        // The shelf shows it, converted once the sync has brought the content.
        QVERIFY(QMetaObject::invokeMethod(shell, "select", Q_ARG(QVariant, 2)));
        QTRY_VERIFY(isShown(window, QStringLiteral("tile-") + id));
        // The lambda is called again on each poll, so every try runs a whole sync and then looks
        // for the converted content, for up to 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                velmo::waitFor(library->sync());
                const LocalArticlePtr a = library->byId(id);
                return a && a->downloadedConvertedAt.has_value();
            }(),
            60000);
        QTRY_VERIFY(!isShown(window, QStringLiteral("cover-veil-") + id));
        delete window;
    }

private:
    // Shows the screen alone in a window of the given width and a fixed height. Returns null if
    // the QML does not load or the window is not exposed in time; otherwise the calling test
    // deletes the window.
    QObject *show(int width, LibraryController *library)
    {
        const QByteArray qml = "import QtQuick\nimport Velmo\n"
                               "Window { width: "
            + QByteArray::number(width)
            + "; height: 820; visible: true\n"
              "  color: VelmoTheme.palette.background\n"
              "  SearchScreen { anchors.fill: parent }\n}\n";
        QObject *window = m_harness->loadSource(qml);
        if (!window || !QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)))
            return nullptr;
        QQuickItem *screen = QmlHarness::find(window, QStringLiteral("search-screen"));
        // Without the main window nothing else hands the model a library, so it is set here. The
        // library must outlive the window.
        qvariant_cast<SearchScreenModel *>(screen->property("model"))->setLibrary(library);
        return window;
    }

    // Members are destroyed from the last to the first, which matches the order cleanup() uses.
    std::unique_ptr<SettingsFixture> m_fixture;
    // Shared, because the tests that build their own LibraryController give it this same store.
    std::shared_ptr<LocalStore> m_store;
    std::unique_ptr<VelmoApp> m_app;
    std::unique_ptr<QmlHarness> m_harness;
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included below.
QTEST_MAIN(TestSearchScreen)
#include "tst_search_screen.moc"
