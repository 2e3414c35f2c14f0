// Collections in the main window against the real local server: two uploaded articles are put in
// a new collection through the collections view and its sheet; after a sync a second local store
// of the same account sees the collection with both articles.

#include "app/library_root_model.h"
#include "app/velmo_app.h"
#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "pdf_samples.h"
#include "profile_fixture.h"
#include "qml_harness.h"
#include "server_fixture.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"
#include "state/settings.h"
#include "velmo_theme.h"

#include <QTest>

using namespace velmo;
using velmo::test::QmlHarness;
using velmo::test::ServerFixture;

namespace {

// Waits up to 10 seconds for the item to be visible, enabled and laid out with its centre inside
// the window, then clicks it. On a timeout the test fails with the key as its message and nothing
// is clicked.
void tap(QObject *root, const QString &key)
{
    QQuickItem *item = nullptr;
    // Looks the item up again on every poll, because QML may create or replace it during the wait.
    const auto placed = [&] {
        item = QmlHarness::find(root, key);
        if (!item || !item->isVisible() || item->width() <= 0 || !item->window() || !item->isEnabled())
            return false;
        // An item 100 wide at x 1150 has its centre at 1200, so in a window 1180 wide it is not
        // ready to be clicked.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        return QRectF(QPointF(0, 0), item->window()->size()).contains(centre);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(placed(), qPrintable(key), 10000);
    QmlHarness::click(item);
}

} // namespace

class TestCollectionsEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        VelmoTheme::loadFonts();
        VelmoTheme::instance()->setAnimationDuration(0);
    }

    void createInTheWindowAndSeeItElsewhere()
    {
        // Declared first and so destroyed last, after the app and the second library that talk to
        // it.
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("collector@example.org"));
        QStringList ids;
        for (const char *title : {"Rivers and deltas", "Glaciers in retreat"}) {
            const test::HttpResult uploaded = server.upload(
                account.access, test::makeArticlePdf({.pages = 2, .title = QString::fromLatin1(title)}));
            // A refused upload ends the test here, before its body is read for an id.
            QCOMPARE(uploaded.status, 201);
            ids.append(QString::fromStdString(uploaded.json()["id"].get<std::string>()));
        }

        test::SettingsFixture fixture;
        // Chosen before the app and its window exist, so the first tap can go straight to the
        // empty collections view.
        fixture.settings->setLibraryView(ShelfView::collections);
        auto store = std::make_shared<LocalStore>(fixture.dir.filePath(QStringLiteral("library")));
        VelmoApp app(*fixture.settings, store);
        QmlHarness harness;
        QObject *window = harness.load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        velmo::waitFor(fixture.settings->setServer(QUrl(server.baseUrl()), account.access, account.refresh));
        QQuickItem *shell = nullptr;
        // The assignment sits inside the polled condition, so `shell` holds the item found by the
        // last, successful poll.
        QTRY_VERIFY((shell = QmlHarness::find(window, QStringLiteral("app-shell"))));
        auto *root = shell->property("root").value<LibraryRootModel *>();
        QTRY_VERIFY(root && root->library());
        LibraryController *library = root->library();
        // Both articles must have arrived from the server before the sheet can offer them as rows
        // to tap.
        QTRY_VERIFY_WITH_TIMEOUT(library->byId(ids[0]) && library->byId(ids[1]), 30000);

        tap(window, QStringLiteral("collections-empty-new"));
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("collection-name")));
        // The keys below are sent to the window, not to the field, so they only land in the name
        // once it has focus.
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("collection-name"))->hasActiveFocus());
        for (const QChar c : QStringLiteral("Water"))
            QTest::keyClick(QmlHarness::windowOf(window), c.toLatin1());
        tap(window, QStringLiteral("collection-article-") + ids[0]);
        tap(window, QStringLiteral("collection-article-") + ids[1]);
        QTRY_COMPARE(QmlHarness::find(window, QStringLiteral("collection-chosen"))->property("text").toString(),
            QStringLiteral("2 chosen"));
        tap(window, QStringLiteral("collection-save"));
        QTRY_COMPARE(root->annotations()->collections().size(), 1);
        const Collection made = root->annotations()->collections().first();
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("collection-card-") + made.id));
        velmo::waitFor(library->sync());
        // Waits until no annotation is still marked as unsent; otherwise the second store could
        // sync before the server has the collection.
        QTRY_VERIFY_WITH_TIMEOUT(library->library().dirtyAnnotations.isEmpty(), 20000);

        // Another computer of the same account.
        QTemporaryDir elsewhere;
        // Same account but an empty directory of its own, so whatever this library sees can only
        // have come from the server.
        auto api = std::make_shared<ApiClient>(QUrl(server.baseUrl()), account.access);
        LibraryController second(api, std::make_shared<LocalStore>(elsewhere.filePath(QStringLiteral("library"))));
        velmo::waitFor(second.init());
        AnnotationsController secondAnnotations(second);
        velmo::waitFor(second.sync());
        const QList<Collection> seen = secondAnnotations.collections();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().id, made.id);
        QCOMPARE(seen.first().name, QStringLiteral("Water"));
        // Compared as sets: the order of the two articles is not part of this check.
        QCOMPARE(QSet<QString>(seen.first().articleIds.cbegin(), seen.first().articleIds.cend()),
            QSet<QString>(ids.cbegin(), ids.cend()));
        QCOMPARE(secondAnnotations.articlesIn(made.id).size(), 2);
        VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestCollectionsEndToEnd)
#include "tst_collections_end_to_end.moc"
