// Two devices of one account, each with its own store and controllers, against one in-process
// server; and two accounts taking turns on one computer. Each scenario scripts an interleaving and
// ends with every store equal to the server (newer versions win, tombstones win on the pull, the
// server's list decides which articles exist) and with no change lost.

#include "data/api_client.h"
#include "data/local_store.h"
#include "data/sync_service.h"
#include "data/wait.h"
#include "fake_velmo.h"
#include "pdf_samples.h"
#include "platform/memory_secure_store.h"
#include "platform/qsettings_preferences_store.h"
#include "server_fixture.h"
#include "state/annotations_controller.h"
#include "state/library_controller.h"
#include "state/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using velmo::test::Account;
using velmo::test::FakeVelmo;
using velmo::test::HttpTestServer;
using velmo::test::RecordedRequest;
using velmo::test::Reply;
using velmo::test::ReplyGate;
using velmo::test::ServerFixture;
using namespace std::chrono_literals;

namespace {

// Every reading is a later millisecond; devices start apart so that which edit is newer is known.
Clock steppingClock(qint64 start)
{
    auto now = std::make_shared<qint64>(start);
    return [now] { return ++*now; };
}

Anchor anchorAt(qint64 block)
{
    return Anchor{block, 0, block, 4};
}

struct Device
{
    Device(const QString &url, const QString &token, qint64 clockStart) { open(url, token, clockStart); }
    ~Device()
    {
        annotations.reset();
        library.reset();
    }

    void open(const QString &url, const QString &token, qint64 clockStart)
    {
        annotations.reset();
        library.reset();
        auto api = std::make_shared<ApiClient>(
            QUrl(url), token, ApiClient::UnauthorizedHandler{}, ApiTimeouts{5000ms, 10000ms});
        library = std::make_unique<LibraryController>(api, store, steppingClock(clockStart));
        annotations = std::make_unique<AnnotationsController>(*library);
        velmo::waitFor(library->init());
    }
    SyncOutcome pass()
    {
        velmo::waitFor(library->sync());
        return library->lastOutcome().value_or(SyncOutcome::offline);
    }
    LocalLibrary &lib() { return library->library(); }

    QTemporaryDir dir;
    std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(dir.path() + QStringLiteral("/library"));
    std::unique_ptr<LibraryController> library;
    std::unique_ptr<AnnotationsController> annotations;
};

QList<Article> serverArticles(ServerFixture &f, const QString &token)
{
    QList<Article> out;
    for (const Json &item : f.get(QStringLiteral("/articles"), token).json())
        out.append(Article::fromJson(item));
    return out;
}

// The account's annotations as a client keeps them: decoded, without the highlights of articles
// the account no longer has (they go with their article; the server keeps them).
LocalLibrary serverAnnotations(ServerFixture &f, const QString &token)
{
    LocalLibrary remote;
    // Every page of changes.
    qint64 since = 0;
    for (bool more = true; more;) {
        const Json answer = f.get(QStringLiteral("/annotations?since=%1").arg(since), token).json();
        for (const Json &item : answer.at("items"))
            remote.adoptAnnotation(json::toQString(item.at("kind").get<std::string>()), item);
        since = answer.at("rev").get<qint64>();
        more = answer.value("more", false);
    }
    QSet<QString> listed;
    for (const Article &article : serverArticles(f, token))
        listed.insert(article.id);
    OrderedMap<QString, Highlight> kept;
    for (const auto &[id, highlight] : remote.highlights)
        if (listed.contains(highlight.articleId))
            kept.insert(id, highlight);
    remote.highlights = std::move(kept);
    return remote;
}

QMap<QString, QByteArray> annotationTexts(const LocalLibrary &library)
{
    QMap<QString, QByteArray> out;
    const auto add = [&](const QString &kind, const QList<QString> &ids) {
        for (const QString &id : ids) {
            const QString key = annotationKey(kind, id);
            out.insert(key, json::dump(*library.annotationJson(key)));
        }
    };
    add(AnnotationKinds::work, library.works.keys());
    add(AnnotationKinds::excerpt, library.excerpts.keys());
    add(AnnotationKinds::highlight, library.highlights.keys());
    add(AnnotationKinds::collection, library.collections.keys());
    return out;
}

// The device holds what the server holds, in memory and on disk, with nothing left to send.
void expectMirrors(Device &d, ServerFixture &f, const QString &token)
{
    LocalLibrary &lib = d.lib();
    QVERIFY2(lib.dirtyAnnotations.isEmpty(), qPrintable(lib.dirtyAnnotations.values().join(", ")));
    QVERIFY(lib.uploads.isEmpty());
    const QMap<QString, QByteArray> remote = annotationTexts(serverAnnotations(f, token));
    QCOMPARE(annotationTexts(lib).keys(), remote.keys());
    QVERIFY(annotationTexts(lib) == remote);

    const QList<Article> listed = serverArticles(f, token);
    QStringList listedIds;
    for (const Article &article : listed) {
        listedIds.append(article.id);
        const LocalArticlePtr entry = lib.articles.value(article.id);
        QVERIFY2(entry, qPrintable(article.id));
        QVERIFY(!entry->progressDirty && !entry->markDirty);
        QCOMPARE(entry->progress, article.progress);
        QCOMPARE(entry->mark, article.readingState);
        QCOMPARE(entry->meta.convertedAt, article.convertedAt);
    }
    QStringList localIds = lib.articles.keys();
    listedIds.sort();
    localIds.sort();
    QCOMPARE(localIds, listedIds);

    const LocalLibrary saved = velmo::waitFor(d.store->load());
    QVERIFY(annotationTexts(saved) == remote);
    QStringList savedIds = saved.articles.keys();
    savedIds.sort();
    QCOMPARE(savedIds, listedIds);
}

// Uploads a one-page article and waits for its conversion: a conversion that ended after the
// scenario's last pass would leave every device rightly behind the server.
QString uploadArticle(ServerFixture &f, const Account &account)
{
    velmo::test::SamplePdf sample;
    sample.pages = 1;
    sample.figure = false;
    const QString id = json::toQString(
        f.upload(account.access, velmo::test::makeArticlePdf(sample)).json().at("id").get<std::string>());
    f.waitForConversion(account.access, id);
    return id;
}

// One account with one article on a fresh server, and two devices of it whose clocks start apart
// (the second device's edits are the newer ones).
struct Scene
{
    Scene()
        : account(f.signUp(QStringLiteral("ana@example.org")))
        , x(uploadArticle(f, account))
        , one(f.baseUrl(), account.access, 10000)
        , two(f.baseUrl(), account.access, 20000)
    { }

    ServerFixture f;
    Account account;
    QString x;
    Device one;
    Device two;
};

// Waits until a controller's run (if any) has ended.
void settle(Device &d)
{
    QTRY_VERIFY_WITH_TIMEOUT(!d.library->syncing(), 10000);
}

} // namespace

Q_DECLARE_METATYPE(velmo::SyncOutcome)

class TestSyncScenarios : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accountSignedOutDuringASlowDownloadLeavesNothingToTheNext();
    void actionsBeforeTheFirstLoadLandInTheLoadedLibrary();
    void bothDevicesEditOfflineThenSync_data();
    void bothDevicesEditOfflineThenSync();
    void deleteOnOneDeviceWhileTheOtherReads();
    void reconvertWhileTheOtherDeviceReads();
    void workDeletedWhileTheOtherDeviceSavesAnExcerptIntoIt();
    void anotherUserSignsInBetweenPasses();
    void serverKilledMidPassAndRestarted();
    void firstSyncOfManyAnnotationsGoesInBatches();
    void mirrorAsksOnlyForChanges();
};

// User A signs out while a pass downloads slowly and B signs in on the same computer: A's pass
// stops with A's session, nothing of A lands in B's store or B's account, and A's client never
// borrows B's session.
void TestSyncScenarios::accountSignedOutDuringASlowDownloadLeavesNothingToTheNext()
{
    QTemporaryDir dir;
    HttpTestServer server;
    FakeVelmo a;
    FakeVelmo b;
    bool aSignedOut = false;
    QList<QByteArray> refreshTokensSeen;
    server.onRequest("*", QStringLiteral("/*"), [&](const RecordedRequest &request) {
        if (request.decodedPath() == QLatin1String("/auth/refresh")) {
            const QByteArray token = QByteArray::fromStdString(request.json().value("refresh_token", std::string()));
            refreshTokensSeen.append(token);
            if (token == "b-refresh")
                return Reply::json(200, Json{{"access_token", "b-access"}, {"refresh_token", "b-refresh"}});
            return Reply::json(401, Json{{"detail", "invalid_token"}});
        }
        const QByteArray authorization = request.header("authorization");
        if (authorization == "Bearer a-access" && !aSignedOut)
            return a.respond(request);
        if (authorization == "Bearer b-access")
            return b.respond(request);
        return Reply::json(401, Json{{"detail", "invalid_token"}});
    });
    Json articleOfA = FakeVelmo::article(QStringLiteral("a1"), 1, 7);
    articleOfA["cover_at"] = 3;
    a.putArticle(articleOfA);
    // The cover's answer is held until B has signed in and synced.
    auto coverOfA = std::make_shared<ReplyGate>();
    a.hook = [&](const RecordedRequest &request) -> std::optional<Reply> {
        if (request.decodedPath() == QLatin1String("/articles/a1/cover"))
            return Reply::bytes(200, "JPEG of A").heldBy(coverOfA);
        return std::nullopt;
    };
    b.putArticle(FakeVelmo::article(QStringLiteral("b1"), 2, 8));
    b.putAnnotation(AnnotationKinds::work, QStringLiteral("wB"),
        Work{QStringLiteral("wB"), QStringLiteral("of B"), CitationStyle::apa, 5, false}.toJson());

    auto preferences = QSettingsPreferencesStore::openFile(dir.filePath(QStringLiteral("preferences.ini")));
    preferences->setString(SettingsKeys::serverUrl, server.url().toString());
    auto secure = std::make_shared<MemorySecureStore>();
    secure->values.insert(SettingsKeys::token, QStringLiteral("a-access"));
    secure->values.insert(SettingsKeys::refreshToken, QStringLiteral("a-refresh"));
    const std::unique_ptr<AppSettings> settings
        = velmo::waitFor(AppSettings::load(preferences, secure, AppSettings::defaultAuthApiFactory()));
    auto store = std::make_shared<LocalStore>(dir.filePath(QStringLiteral("library")));

    // A's library syncs; its download of a1's cover is slow.
    auto libraryOfA = std::make_unique<LibraryController>(std::shared_ptr<ApiClient>(settings->apiClient()), store);
    AnnotationsController annotationsOfA(*libraryOfA);
    velmo::waitFor(libraryOfA->init());
    auto runOfA = libraryOfA->sync();
    QTRY_COMPARE_WITH_TIMEOUT(coverOfA->held(), 1, 5000);
    // A keeps working and asks for more passes (the final sync of the sign-out among them).
    const Work unsent = annotationsOfA.createWork(QStringLiteral("unsent work of A"), CitationStyle::abnt);
    auto finalSync = libraryOfA->sync();

    // Sign-out: the server forgets A's tokens, the session is cleared, the library root goes and
    // the library is wiped; then B signs in on the same computer.
    aSignedOut = true;
    velmo::waitFor(settings->clearSession());
    libraryOfA->dispose();
    velmo::waitFor(store->clear());
    velmo::waitFor(settings->setServer(server.url(), QStringLiteral("b-access"), QStringLiteral("b-refresh")));
    LibraryController ofB(std::shared_ptr<ApiClient>(settings->apiClient()), store);
    velmo::waitFor(ofB.init());
    velmo::waitFor(ofB.sync());
    // A's pass ended with A's session, without its answer; the answer comes late and changes nothing.
    QVERIFY(!libraryOfA->syncing());
    coverOfA->release();
    velmo::waitFor(ofB.sync());
    QCOMPARE(ofB.lastOutcome(), SyncOutcome::ok);

    // B's store and account hold B's library only.
    const LocalLibrary saved = velmo::waitFor(store->load());
    QCOMPARE(saved.articles.keys(), QList<QString>{QStringLiteral("b1")});
    QCOMPARE(saved.works.keys(), QList<QString>{QStringLiteral("wB")});
    QCOMPARE(ofB.library().articles.keys(), QList<QString>{QStringLiteral("b1")});
    QVERIFY(!QDir(store->articleDir(QStringLiteral("a1"))).exists());
    QVERIFY(!QDir(store->partialArticleDir(QStringLiteral("a1"))).exists());
    QVERIFY(!b.annotations.contains(annotationKey(AnnotationKinds::work, unsent.id)));
    QCOMPARE(b.articles.keys(), QList<QString>{QStringLiteral("b1")});
    // A's client never used B's session, and A's library took nothing of B's.
    QVERIFY(!refreshTokensSeen.contains("b-refresh"));
    QVERIFY(!libraryOfA->library().articles.contains(QStringLiteral("b1")));
    QVERIFY(!libraryOfA->library().works.contains(QStringLiteral("wB")));
    for (const RecordedRequest &request : server.requests())
        if (request.header("authorization") == "Bearer b-access")
            QVERIFY2(!request.decodedPath().contains(QLatin1String("a1")), request.target.constData());
    QVERIFY(!a.annotations.contains(annotationKey(AnnotationKinds::work, QStringLiteral("wB"))));
    (void)runOfA;
    (void)finalSync;
}

// The shell is usable while the stored library loads: what the user does meanwhile (an
// annotation, a reading state, a requested sync) lands in the loaded library and reaches the disk
// and the server; nothing writes the half-empty library over the stored one.
void TestSyncScenarios::actionsBeforeTheFirstLoadLandInTheLoadedLibrary()
{
    QTemporaryDir dir;
    FakeVelmo fake;
    const Json stored = FakeVelmo::article(QStringLiteral("s1"), 1);
    fake.putArticle(stored);
    auto store = std::make_shared<LocalStore>(dir.filePath(QStringLiteral("library")));
    {
        LocalLibrary before;
        before.addArticle(std::make_shared<LocalArticle>(Article::fromJson(stored)));
        const Work work{QStringLiteral("w0"), QStringLiteral("Kept"), CitationStyle::apa, 2, false};
        before.works.insert(work.id, work);
        before.dirtyAnnotations.insert(annotationKey(AnnotationKinds::work, work.id));
        // Enough old records that reading the file takes a while: the load is still running when
        // the actions below come (asserted).
        for (int i = 0; i < 60000; ++i) {
            const QString id = QStringLiteral("old%1").arg(i);
            before.works.insert(id, Work{id, QStringLiteral("Old work"), CitationStyle::apa, 1, true});
        }
        velmo::waitFor(store->save(before));
    }
    auto api = std::make_shared<ApiClient>(
        fake.server.url(), QStringLiteral("token"), ApiClient::UnauthorizedHandler{}, ApiTimeouts{2000ms, 4000ms});
    LibraryController library(api, store, steppingClock(1000));
    AnnotationsController annotations(library);

    auto loading = library.init();
    QVERIFY(library.loading());
    const Highlight early = annotations.addHighlight(QStringLiteral("s1"), anchorAt(0), QStringLiteral("early"));
    auto marking = library.setReadingState(QStringLiteral("s1"), ReadingState::want);
    auto syncing = library.sync();
    velmo::waitFor(std::move(loading));
    velmo::waitFor(std::move(marking));
    velmo::waitFor(std::move(syncing));
    QTRY_VERIFY_WITH_TIMEOUT(!library.syncing(), 5000);
    velmo::waitFor(library.sync());

    const LocalLibrary &lib = library.library();
    QVERIFY(lib.highlights.contains(early.id));
    QVERIFY(lib.works.contains(QStringLiteral("w0")));
    const LocalArticlePtr s1 = lib.articles.value(QStringLiteral("s1"));
    QVERIFY(s1);
    QVERIFY(s1->mark);
    QCOMPARE(s1->mark->state, ReadingState::want);
    QVERIFY(lib.dirtyAnnotations.isEmpty());
    QVERIFY(fake.annotations.contains(annotationKey(AnnotationKinds::highlight, early.id)));
    QVERIFY(fake.annotations.contains(annotationKey(AnnotationKinds::work, QStringLiteral("w0"))));
    QVERIFY(fake.articles.contains(QStringLiteral("s1")));
    const Json &s1OnServer = *fake.articles.find(QStringLiteral("s1"));
    QVERIFY(s1OnServer.contains("reading_state"));
    QCOMPARE(ReadingMark::fromJson(s1OnServer["reading_state"]).state, ReadingState::want);
    const LocalLibrary saved = velmo::waitFor(store->load());
    QVERIFY(saved.highlights.contains(early.id));
    QVERIFY(saved.works.contains(QStringLiteral("w0")));
}

void TestSyncScenarios::bothDevicesEditOfflineThenSync_data()
{
    QTest::addColumn<int>("first");
    QTest::newRow("older device first") << 0;
    QTest::newRow("newer device first") << 1;
}

// Both devices edit the same article's reading data, highlights, excerpts, works and collections
// while apart, then sync in either order. Different records all survive; for the same record the
// newer version wins everywhere.
void TestSyncScenarios::bothDevicesEditOfflineThenSync()
{
    QFETCH(int, first);
    Scene scene;
    ServerFixture &f = scene.f;
    const Account &account = scene.account;
    const QString &x = scene.x;
    Device &older = scene.one;
    Device &newer = scene.two;
    QCOMPARE(older.pass(), SyncOutcome::ok);
    const QString shared = older.annotations->createCollection(QStringLiteral("Shared"), CollectionColor::blue, {});
    QCOMPARE(older.pass(), SyncOutcome::ok);
    QCOMPARE(newer.pass(), SyncOutcome::ok);
    QVERIFY(newer.lib().collections.contains(shared));

    // Apart: each device edits.
    velmo::waitFor(older.library->saveProgress(x, Progress{1, 0, 0.3, 5000}));
    velmo::waitFor(newer.library->saveProgress(x, Progress{4, 2, 0.6, 6000}));
    velmo::waitFor(newer.library->setReadingState(x, ReadingState::abandoned));
    const Highlight h1 = older.annotations->addHighlight(x, anchorAt(1), QStringLiteral("one"));
    const Highlight h2 = newer.annotations->addHighlight(x, anchorAt(2), QStringLiteral("two"));
    const Work w1 = older.annotations->createWork(QStringLiteral("Thesis"), CitationStyle::abnt);
    const Excerpt e1 = older.annotations->saveExcerpt(anchorAt(3), x, QStringLiteral("quote one"), w1.id);
    const Work w2 = newer.annotations->createWork(QStringLiteral("Paper"), CitationStyle::apa);
    const Excerpt e2 = newer.annotations->saveExcerpt(anchorAt(4), x, QStringLiteral("quote two"), w2.id);
    older.annotations->renameCollection(shared, QStringLiteral("Renamed on the older device"));
    newer.annotations->setCollectionArticles(shared, {x});
    const QString own = older.annotations->createCollection(QStringLiteral("Own"), CollectionColor::green, {x});

    Device &one = first == 0 ? older : newer;
    Device &two = first == 0 ? newer : older;
    QCOMPARE(one.pass(), SyncOutcome::ok);
    QCOMPARE(two.pass(), SyncOutcome::ok);
    QCOMPARE(one.pass(), SyncOutcome::ok);

    expectMirrors(older, f, account.access);
    expectMirrors(newer, f, account.access);
    LocalLibrary &lib = older.lib();
    const LocalArticlePtr entry = lib.articles.value(x);
    QVERIFY(entry);
    QCOMPARE(entry->progress, (Progress{4, 2, 0.6, 6000}));
    QVERIFY(entry->mark);
    QCOMPARE(entry->mark->state, ReadingState::abandoned);
    QVERIFY(lib.highlights.contains(h1.id) && lib.highlights.contains(h2.id));
    QVERIFY(lib.works.contains(w1.id) && lib.works.contains(w2.id));
    QCOMPARE(lib.excerpts.value(e1.id).text, QStringLiteral("quote one"));
    QCOMPARE(lib.excerpts.value(e2.id).workId, w2.id);
    QVERIFY(lib.collections.contains(own));
    // One record edited on both: the newer edit is the record everywhere.
    QCOMPARE(lib.collections.value(shared).articleIds, QStringList{x});
    QCOMPARE(lib.collections.value(shared).name, QStringLiteral("Shared"));
}

// One device deletes the article the other has open: the reader's device drops it with its files
// and highlights at its next pass; its excerpts stay.
void TestSyncScenarios::deleteOnOneDeviceWhileTheOtherReads()
{
    Scene scene;
    ServerFixture &f = scene.f;
    const Account &account = scene.account;
    const QString &x = scene.x;
    Device &deleting = scene.one;
    Device &reading = scene.two;
    QCOMPARE(deleting.pass(), SyncOutcome::ok);
    QCOMPARE(reading.pass(), SyncOutcome::ok);
    QVERIFY(QFile::exists(reading.store->contentFile(x)));

    reading.library->beginReading(x);
    const Work work = reading.annotations->createWork(QStringLiteral("Notes"), CitationStyle::apa);
    const Excerpt kept = reading.annotations->saveExcerpt(anchorAt(0), x, QStringLiteral("kept"), work.id);
    reading.annotations->addHighlight(x, anchorAt(1), QStringLiteral("marked while reading"));
    QCOMPARE(velmo::waitFor(deleting.library->deleteArticle(x)), std::nullopt);
    settle(reading);

    QCOMPARE(reading.pass(), SyncOutcome::ok);
    reading.library->endReading(x);
    settle(reading);
    QCOMPARE(reading.pass(), SyncOutcome::ok);
    QCOMPARE(deleting.pass(), SyncOutcome::ok);
    QCOMPARE(reading.pass(), SyncOutcome::ok);

    QVERIFY(!reading.lib().articles.contains(x));
    QVERIFY(!QDir(reading.store->articleDir(x)).exists());
    QVERIFY(reading.annotations->highlightsOf(x).isEmpty());
    QCOMPARE(reading.lib().excerpts.value(kept.id).text, QStringLiteral("kept"));
    QVERIFY(deleting.lib().excerpts.contains(kept.id));
    expectMirrors(reading, f, account.access);
    expectMirrors(deleting, f, account.access);
}

// A reconversion asked for on one device while the other reads: the reader keeps its content
// until it closes the article, then takes the new one.
void TestSyncScenarios::reconvertWhileTheOtherDeviceReads()
{
    Scene scene;
    ServerFixture &f = scene.f;
    const Account &account = scene.account;
    const QString &x = scene.x;
    Device &asking = scene.one;
    Device &reading = scene.two;
    QCOMPARE(asking.pass(), SyncOutcome::ok);
    QCOMPARE(reading.pass(), SyncOutcome::ok);
    QVERIFY(reading.lib().articles.value(x));
    const std::optional<qint64> before = reading.lib().articles.value(x)->downloadedConvertedAt;
    QVERIFY(before);

    reading.library->beginReading(x);
    f.advance(1000); // the new conversion gets a later stamp
    QCOMPARE(velmo::waitFor(asking.library->reconvert(x)), std::nullopt);
    settle(asking);
    f.waitForConversion(account.access, x);
    QCOMPARE(asking.pass(), SyncOutcome::ok);
    QCOMPARE(reading.pass(), SyncOutcome::ok);
    const LocalArticlePtr entry = reading.lib().articles.value(x);
    QVERIFY(entry);
    QVERIFY(entry->meta.convertedAt);
    QVERIFY(entry->meta.convertedAt != before);
    QCOMPARE(entry->downloadedConvertedAt, before); // left alone while open
    QVERIFY(QFile::exists(reading.store->contentFile(x)));

    reading.library->endReading(x);
    settle(reading);
    const LocalArticlePtr afterReading = reading.lib().articles.value(x);
    const LocalArticlePtr ofAsking = asking.lib().articles.value(x);
    QVERIFY(afterReading && ofAsking);
    QCOMPARE(afterReading->downloadedConvertedAt, entry->meta.convertedAt);
    QCOMPARE(ofAsking->downloadedConvertedAt, entry->meta.convertedAt);
    QVERIFY(QFile::exists(reading.store->contentFile(x)));
    QVERIFY(QFile::exists(reading.store->pdfFile(x)));
    expectMirrors(reading, f, account.access);
    expectMirrors(asking, f, account.access);
}

// One device deletes a work while the other, not yet synced, saves an excerpt into it: the
// deletion wins for the work, the excerpt is not lost (it stays on the server and on both
// devices, hidden with its deleted work).
void TestSyncScenarios::workDeletedWhileTheOtherDeviceSavesAnExcerptIntoIt()
{
    Scene scene;
    ServerFixture &f = scene.f;
    const Account &account = scene.account;
    const QString &x = scene.x;
    Device &deleting = scene.one;
    Device &saving = scene.two;
    QCOMPARE(deleting.pass(), SyncOutcome::ok);
    const Work work = deleting.annotations->createWork(QStringLiteral("Chapter"), CitationStyle::ieee);
    const Excerpt first = deleting.annotations->saveExcerpt(anchorAt(0), x, QStringLiteral("first"), work.id);
    QCOMPARE(deleting.pass(), SyncOutcome::ok);
    QCOMPARE(saving.pass(), SyncOutcome::ok);
    QCOMPARE(saving.annotations->excerptsOf(work.id).size(), 1);

    deleting.annotations->deleteWork(work.id);
    QCOMPARE(deleting.pass(), SyncOutcome::ok);
    const Excerpt late = saving.annotations->saveExcerpt(anchorAt(5), x, QStringLiteral("late"), work.id);
    QCOMPARE(saving.pass(), SyncOutcome::ok);
    QCOMPARE(deleting.pass(), SyncOutcome::ok);

    for (Device *d : {&deleting, &saving}) {
        QVERIFY(!d->annotations->work(work.id));
        QVERIFY(d->lib().excerpts.value(first.id).deleted);
        QCOMPARE(d->lib().excerpts.value(late.id).text, QStringLiteral("late"));
        QVERIFY(!d->lib().excerpts.value(late.id).deleted);
        QVERIFY(d->annotations->excerptsInArticle(x).isEmpty());
    }
    expectMirrors(deleting, f, account.access);
    expectMirrors(saving, f, account.access);
}

// A signs out (the last pass never ran) and B signs in on the same computer between two passes:
// B's store holds B's library only, A's old controller sends and writes nothing any more, and
// neither account receives the other's records.
void TestSyncScenarios::anotherUserSignsInBetweenPasses()
{
    ServerFixture f;
    const Account ana = f.signUp(QStringLiteral("ana@example.org"));
    const Account bia = f.signUp(QStringLiteral("bia@example.org"));
    const QString ofAna = uploadArticle(f, ana);
    const QString ofBia = uploadArticle(f, bia);
    Device computer(f.baseUrl(), ana.access, 10000);
    QCOMPARE(computer.pass(), SyncOutcome::ok);
    // Changes no pass has sent yet.
    const Work unsent{QStringLiteral("unsent"), QStringLiteral("Ana's, not sent"), CitationStyle::apa, 6000, false};
    computer.lib().works.insert(unsent.id, unsent);
    computer.lib().dirtyAnnotations.insert(annotationKey(AnnotationKinds::work, unsent.id));
    velmo::waitFor(computer.library->saveProgress(ofAna, Progress{2, 0, 0.5, 7000}));

    // Sign-out without the last pass, then Bia's library on the same store.
    std::unique_ptr<LibraryController> anasLibrary = std::move(computer.library);
    std::unique_ptr<AnnotationsController> anasAnnotations = std::move(computer.annotations);
    anasLibrary->dispose();
    velmo::waitFor(computer.store->clear());
    computer.open(f.baseUrl(), bia.access, 20000);
    const Work biasWork = computer.annotations->createWork(QStringLiteral("Bia's"), CitationStyle::ieee);
    QCOMPARE(computer.pass(), SyncOutcome::ok);

    // A stale request of Ana's controller (a timer tick, a late action) changes nothing.
    velmo::waitFor(anasLibrary->sync());
    velmo::waitFor(anasLibrary->setReadingState(ofAna, ReadingState::read));
    QCOMPARE(computer.pass(), SyncOutcome::ok);

    expectMirrors(computer, f, bia.access);
    QCOMPARE(computer.lib().articles.keys(), QList<QString>{ofBia});
    QCOMPARE(computer.lib().works.keys(), QList<QString>{biasWork.id});
    QVERIFY(!QDir(computer.store->articleDir(ofAna)).exists());
    QVERIFY(!serverAnnotations(f, bia.access).works.contains(unsent.id));
    QVERIFY(!serverAnnotations(f, ana.access).works.contains(biasWork.id));
    QVERIFY(!serverAnnotations(f, ana.access).works.contains(unsent.id)); // never sent: wiped with Ana's library
    const QList<Article> anas = serverArticles(f, ana.access);
    QCOMPARE(anas.size(), 1);
    QCOMPARE(anas.first().id, ofAna);
    QVERIFY(!anas.first().readingState);
    anasAnnotations.reset();
    anasLibrary.reset();
}

// The server goes down in the middle of a pass and comes back on the same address: that pass
// ends early, the next one finishes the work and nothing is sent twice or lost.
void TestSyncScenarios::serverKilledMidPassAndRestarted()
{
    Scene scene;
    ServerFixture &f = scene.f;
    const Account &account = scene.account;
    const QString &x = scene.x;
    Device &d = scene.one;
    Device &other = scene.two;
    QCOMPARE(d.pass(), SyncOutcome::ok);
    // More than one batch of annotation writes: the server goes down between two of them.
    constexpr int count = 600;
    for (int i = 0; i < count; ++i)
        d.annotations->addHighlight(x, anchorAt(i), QStringLiteral("mark %1").arg(i));
    settle(d); // the passes the edits asked for; now edit without them
    velmo::waitFor(d.library->saveProgress(x, Progress{9, 0, 0.9, 9000}));
    for (int i = 0; i < count; ++i)
        d.lib().dirtyAnnotations.insert(annotationKey(AnnotationKinds::highlight, d.lib().highlights.keys().at(i)));

    auto run = d.library->sync();
    // The predicate is checked after every turn of the event loop, so the server goes down with
    // most of the pass still to come.
    QVERIFY(QTest::qWaitFor([&] { return d.lib().dirtyAnnotations.size() <= count - 500; }, 20000));
    const quint16 port = QUrl(f.baseUrl()).port();
    f.stop();
    velmo::waitFor(std::move(run));
    // That pass ended early: it failed and left edits to send.
    QCOMPARE(d.library->lastOutcome(), SyncOutcome::offline);
    QVERIFY(!d.lib().dirtyAnnotations.isEmpty());
    f.restart([port](server::ServerConfig &config) { config.port = port; });

    QCOMPARE(d.pass(), SyncOutcome::ok);
    QCOMPARE(other.pass(), SyncOutcome::ok);
    expectMirrors(d, f, account.access);
    expectMirrors(other, f, account.access);
    QCOMPARE(serverAnnotations(f, account.access).highlights.size(), count);
    QVERIFY(other.lib().articles.value(x));
    QCOMPARE(other.lib().articles.value(x)->progress, (Progress{9, 0, 0.9, 9000}));
}

// A first sync of many records goes to a server that takes batches in few requests: 1,100 works
// in three, and the excerpts of one of them in a fourth, after the answer that accepted their work.
void TestSyncScenarios::firstSyncOfManyAnnotationsGoesInBatches()
{
    int batches = 0;
    int single = 0;
    ServerFixture f([&](server::ServerConfig &config) {
        config.requestReceived = [&](const server::HttpRequest &request) {
            if (request.method == "PUT" && request.segments.value(0) == QLatin1String("annotations"))
                ++(request.segments.size() == 1 ? batches : single);
        };
    });
    const Account account = f.signUp(QStringLiteral("ana@example.org"));
    const QString x = uploadArticle(f, account);
    Device d(f.baseUrl(), account.access, 10000);
    constexpr int works = 1100;
    for (int i = 0; i < works; ++i) {
        const QString id = QStringLiteral("w%1").arg(i);
        d.lib().works.insert(id, Work{id, QStringLiteral("Work %1").arg(i), CitationStyle::apa, 5, false});
        d.lib().dirtyAnnotations.insert(annotationKey(AnnotationKinds::work, id));
    }
    for (int i = 0; i < 3; ++i) {
        const QString id = QStringLiteral("e%1").arg(i);
        Excerpt e;
        e.id = id;
        e.workId = QStringLiteral("w%1").arg(works - 1);
        e.articleId = x;
        e.anchor = anchorAt(i);
        e.text = QStringLiteral("quoted %1").arg(i);
        e.createdAt = e.updatedAt = 6;
        d.lib().excerpts.insert(id, e);
        d.lib().dirtyAnnotations.insert(annotationKey(AnnotationKinds::excerpt, id));
    }

    QCOMPARE(d.pass(), SyncOutcome::ok);
    QCOMPARE(single, 0);
    QCOMPARE(batches, 4);
    expectMirrors(d, f, account.access);
    const LocalLibrary remote = serverAnnotations(f, account.access);
    QCOMPARE(remote.works.size(), works);
    QCOMPARE(remote.excerpts.size(), 3);
}

// A server that lists changes is asked only for those since the last pass: a deletion and an
// upload made elsewhere arrive, an idle pass moves nothing, and a day later the whole list comes
// again. The revision is kept in the library file.
void TestSyncScenarios::mirrorAsksOnlyForChanges()
{
    QStringList asked; // the since= of every GET /articles ("-" for the plain list)
    ServerFixture f([&](server::ServerConfig &config) {
        config.requestReceived = [&](const server::HttpRequest &request) {
            if (request.method == "GET" && request.segments == QStringList{QStringLiteral("articles")})
                asked.append(request.query.hasQueryItem(QStringLiteral("since"))
                        ? request.query.queryItemValue(QStringLiteral("since"))
                        : QStringLiteral("-"));
        };
    });
    const Account account = f.signUp(QStringLiteral("ana@example.org"));
    auto upload = [&](const QString &title) {
        velmo::test::SamplePdf sample;
        sample.pages = 1;
        sample.figure = false;
        sample.title = title;
        const QString id = json::toQString(
            f.upload(account.access, velmo::test::makeArticlePdf(sample)).json().at("id").get<std::string>());
        f.waitForConversion(account.access, id);
        return id;
    };
    const QString x = upload(QStringLiteral("Kept"));
    const QString y = upload(QStringLiteral("Deleted elsewhere"));

    QTemporaryDir dir;
    auto store = std::make_shared<LocalStore>(dir.path() + QStringLiteral("/library"));
    auto api = std::make_shared<ApiClient>(QUrl(f.baseUrl()), account.access);
    qint64 now = 1'000'000'000;
    SyncService service(api, store, [&now] { return now; });
    auto library = std::make_shared<LocalLibrary>();
    auto pass = [&] { return velmo::waitFor(service.sync(library, {})); };

    QCOMPARE(pass(), SyncOutcome::ok);
    QCOMPARE(asked, QStringList{QStringLiteral("0")});
    QVERIFY(library->articles.contains(x) && library->articles.contains(y));
    const qint64 first = library->articlesRev;
    QVERIFY(first > 0);

    QCOMPARE(f.request("DELETE", QStringLiteral("/articles/") + y, {}, account.access).status, 200);
    const QString z = upload(QStringLiteral("Added elsewhere"));
    asked.clear();
    QCOMPARE(pass(), SyncOutcome::ok);
    QCOMPARE(asked, QStringList{QString::number(first)});
    QStringList ids = library->articles.keys();
    ids.sort();
    QStringList expected{x, z};
    expected.sort();
    QCOMPARE(ids, expected);
    QVERIFY(!QDir(store->articleDir(y)).exists());
    const qint64 second = library->articlesRev;
    QVERIFY(second > first);

    asked.clear();
    QCOMPARE(pass(), SyncOutcome::ok);
    QCOMPARE(asked, QStringList{QString::number(second)});
    QCOMPARE(library->articlesRev, second);

    now += 24LL * 60 * 60 * 1000;
    asked.clear();
    QCOMPARE(pass(), SyncOutcome::ok);
    QCOMPARE(asked, QStringList{QStringLiteral("0")});
    const LocalLibrary saved = velmo::waitFor(store->load());
    QCOMPARE(saved.articlesRev, second);
    QCOMPARE(saved.articlesFullAt, now);
    QCOMPARE(saved.articles.size(), 2);
}

QTEST_MAIN(TestSyncScenarios)
#include "tst_sync_scenarios.moc"
