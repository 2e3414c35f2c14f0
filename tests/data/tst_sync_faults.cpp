// Fault injection: many sync passes against a server that drops connections, answers 500, answers
// too slowly and sometimes refuses the session, while local edits keep arriving (also during
// requests). Once the faults stop, one more pass must leave both sides equal with no edit lost.

#include "data/api_client.h"
#include "data/local_store.h"
#include "data/sync_service.h"
#include "data/wait.h"
#include "fake_velmo.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace velmo;
using velmo::test::FakeVelmo;
using velmo::test::RecordedRequest;
using velmo::test::Reply;
using namespace std::chrono_literals;

class TestSyncFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void convergesAfterFaultsStop();
    void fileErrorOnAnEntryDeletedDuringItsDownloadSkipsIt_data();
    void fileErrorOnAnEntryDeletedDuringItsDownloadSkipsIt();
    void localFileErrorsFailThePassAndTheNextOneConverges();
    void uploadAcceptedWithAnUnreadableAnswerIsNotSentAgain();
    void pushAcceptedWithAnUnreadableAnswerIsNoLongerDirty();
    void pulledChangeThatCannotBeReadIsAskedForAgain();
    void mirrorKeepsEntriesChangedWhileTheListTravelled();
    void coverThatDoesNotComeLeavesNoFolder();
};

namespace {

// One library and one store against the fake, passes that report an escaping error as none.
struct Rig
{
    QTemporaryDir dir;
    FakeVelmo fake;
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(
        fake.server.url(), QStringLiteral("token"), ApiClient::UnauthorizedHandler{}, ApiTimeouts{2000ms, 4000ms});
    std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(dir.path() + QStringLiteral("/library"));
    SyncService service{api, store};
    std::shared_ptr<LocalLibrary> library = std::make_shared<LocalLibrary>();

    std::optional<SyncOutcome> pass()
    {
        try {
            return velmo::waitFor(service.sync(library, {}));
        } catch (const std::exception &e) {
            qWarning("the pass failed: %s", e.what());
            return std::nullopt;
        }
    }
    LocalArticlePtr add(const Json &article)
    {
        auto entry = std::make_shared<LocalArticle>(Article::fromJson(article));
        library->addArticle(entry);
        return entry;
    }
};

Json readyTranslation()
{
    return Json{{"status", "ready"}, {"translated_at", 9}};
}

} // namespace

void TestSyncFaults::convergesAfterFaultsStop()
{
    QTemporaryDir dir;
    FakeVelmo fake;
    for (int i = 0; i < 4; ++i)
        fake.putArticle(FakeVelmo::article(QStringLiteral("a%1").arg(i), i));
    auto api = std::make_shared<ApiClient>(
        fake.server.url(), QStringLiteral("token"), ApiClient::UnauthorizedHandler{}, ApiTimeouts{250ms, 500ms});
    auto store = std::make_shared<LocalStore>(dir.path() + QStringLiteral("/library"));
    SyncService service(api, store);
    auto library = std::make_shared<LocalLibrary>();
    QRandomGenerator random(20261215);
    qint64 clock = 1000;
    int edits = 0;
    // What the user last wrote, kept apart from the library so that an edit the pass overwrote shows.
    QHash<QString, QByteArray> written;
    QHash<QString, Progress> writtenProgress;
    const auto remember = [&](const QString &key) { written[key] = json::dump(*library->annotationJson(key)); };

    // One local edit, as the controllers make them: a new version marked dirty.
    const auto edit = [&] {
        ++clock;
        ++edits;
        switch (random.bounded(4)) {
        case 0: {
            const QString id = QStringLiteral("w%1").arg(random.bounded(5));
            library->works.insert(id, Work{id, QStringLiteral("name %1").arg(clock), CitationStyle::apa, clock, false});
            library->dirtyAnnotations.insert(annotationKey(AnnotationKinds::work, id));
            remember(annotationKey(AnnotationKinds::work, id));
            break;
        }
        case 1: {
            const QString id = QStringLiteral("e%1").arg(random.bounded(8));
            Excerpt e;
            e.id = id;
            e.workId = QStringLiteral("w%1").arg(random.bounded(5));
            e.articleId = QStringLiteral("a%1").arg(random.bounded(4));
            e.text = QStringLiteral("quote %1").arg(clock);
            e.updatedAt = e.createdAt = clock;
            library->excerpts.insert(id, e);
            library->dirtyAnnotations.insert(annotationKey(AnnotationKinds::excerpt, id));
            remember(annotationKey(AnnotationKinds::excerpt, id));
            break;
        }
        case 2: {
            const QString id = QStringLiteral("h%1").arg(random.bounded(8));
            const Highlight h{id, QStringLiteral("a%1").arg(random.bounded(4)), Anchor{1, 2, 3, 4},
                QStringLiteral("text %1").arg(clock), clock, clock, false};
            library->highlights.insert(id, h);
            library->dirtyAnnotations.insert(annotationKey(AnnotationKinds::highlight, id));
            remember(annotationKey(AnnotationKinds::highlight, id));
            break;
        }
        default: {
            const LocalArticlePtr entry = library->articles.value(QStringLiteral("a%1").arg(random.bounded(4)));
            if (entry) {
                entry->progress = Progress{clock % 50, 0, double(clock % 100) / 100, clock};
                entry->progressDirty = true;
                writtenProgress[entry->meta.id] = *entry->progress;
            }
        }
        }
    };

    bool faults = true;
    int injected = 0;
    fake.hook = [&](const RecordedRequest &) -> std::optional<Reply> {
        if (random.bounded(3) == 0)
            edit(); // the user keeps working while requests travel
        if (!faults || random.bounded(100) >= 30)
            return std::nullopt;
        ++injected;
        switch (random.bounded(4)) {
        case 0:
            return Reply::json(200, Json::object()).cutAfterBytes(1);
        case 1:
            return Reply::json(500, Json{{"detail", "internal_error"}});
        case 2:
            return Reply::json(200, Json::object()).withDelay(700ms); // past the time limit
        default:
            return Reply::json(401, Json{{"detail", "invalid_token"}});
        }
    };

    QMap<SyncOutcome, int> outcomes;
    for (int pass = 0; pass < 40; ++pass) {
        for (int i = random.bounded(3); i > 0; --i)
            edit();
        outcomes[velmo::waitFor(service.sync(library, {}))] += 1;
    }
    QVERIFY(injected > 20);
    QVERIFY(outcomes.value(SyncOutcome::offline) > 0);
    QVERIFY(outcomes.value(SyncOutcome::unauthorized) > 0);
    QVERIFY(edits > 40);

    // What the user last wrote locally is what must end up on both sides. The short time limits
    // above make slow answers fail; the final pass must not fail merely because a loaded machine
    // answered slowly, so it runs with ordinary ones.
    faults = false;
    fake.hook = {};
    auto patientApi = std::make_shared<ApiClient>(
        fake.server.url(), QStringLiteral("token"), ApiClient::UnauthorizedHandler{}, ApiTimeouts{20000ms, 60000ms});
    SyncService patient(patientApi, store);
    QCOMPARE(velmo::waitFor(patient.sync(library, {})), SyncOutcome::ok);
    QVERIFY2(library->dirtyAnnotations.isEmpty(), qPrintable(library->dirtyAnnotations.values().join(", ")));

    // Every record holds the user's last version here and on the server (which adds only its own
    // bookkeeping members), and the server holds nothing else.
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        const std::optional<Json> local = library->annotationJson(it.key());
        QVERIFY2(local && json::dump(*local) == it.value(), qPrintable(it.key()));
        const Json *remote = fake.annotations.find(it.key());
        QVERIFY2(remote, qPrintable(it.key()));
        Json stripped = *remote;
        stripped.erase("kind");
        stripped.erase("rev");
        QVERIFY2(json::dump(stripped) == it.value(), qPrintable(it.key()));
    }
    QCOMPARE(fake.annotations.size(), written.size());
    for (auto it = writtenProgress.cbegin(); it != writtenProgress.cend(); ++it) {
        const LocalArticlePtr entry = library->articles.value(it.key());
        QVERIFY(entry);
        QCOMPARE(*entry->progress, it.value());
        QVERIFY(!entry->progressDirty);
        QCOMPARE(Progress::fromJson((*fake.articles.find(it.key()))["progress"]), it.value());
    }
    // And the library on disk says the same.
    const LocalLibrary saved = velmo::waitFor(store->load());
    QVERIFY(saved.dirtyAnnotations.isEmpty());
    QCOMPARE(saved.annotationsRev, fake.rev);
}

void TestSyncFaults::fileErrorOnAnEntryDeletedDuringItsDownloadSkipsIt_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("cover") << "cover";
    QTest::newRow("translation") << "translation";
}

// The user deletes an article while its cover or translation arrives: the deletion takes the
// ".part" file with the folder, the transfer cannot be put in place, and the pass skips the entry
// as one that left the library (the next article is still served).
void TestSyncFaults::fileErrorOnAnEntryDeletedDuringItsDownloadSkipsIt()
{
    QFETCH(QString, file);
    Rig rig;
    for (const QString &id : {QStringLiteral("a1"), QStringLiteral("a2")}) {
        Json a = FakeVelmo::article(id, id == QLatin1String("a1") ? 2 : 1, 7);
        a["cover_at"] = 3;
        if (file == QLatin1String("translation"))
            a["translation"] = readyTranslation();
        rig.fake.putArticle(a);
        rig.fake.files[QStringLiteral("/articles/%1/translation").arg(id)] = "{\"blocks\":[]}";
        rig.add(a);
    }
    const QString slowPath = QStringLiteral("/articles/a1/") + file;
    rig.fake.hook = [&](const RecordedRequest &request) -> std::optional<Reply> {
        if (request.decodedPath() != slowPath)
            return std::nullopt;
        // Deleted by the user once the first bytes are on disk.
        QTimer::singleShot(120ms, [&] {
            rig.library->removeArticle(QStringLiteral("a1"));
            QDir(rig.store->articleDir(QStringLiteral("a1"))).removeRecursively();
        });
        return Reply::bytes(200, rig.fake.files.value(slowPath)).trickle(2, 60ms);
    };
    QCOMPARE(rig.pass(), std::optional<SyncOutcome>(SyncOutcome::ok));
    QVERIFY(!QDir(rig.store->articleDir(QStringLiteral("a1"))).exists());
    const LocalArticlePtr other = rig.library->articles.value(QStringLiteral("a2"));
    QCOMPARE(other->downloadedCoverAt, std::optional<qint64>(3));
    QVERIFY(QFile::exists(rig.store->coverFile(QStringLiteral("a2"))));
    if (file == QLatin1String("translation"))
        QCOMPARE(other->downloadedTranslatedAt, std::optional<qint64>(9));
}

// A local file error on an entry still held (the disk refuses the article folder: a file stands
// where it should be) fails the pass; nothing is half-written, and once the disk is usable again
// the next pass completes.
void TestSyncFaults::localFileErrorsFailThePassAndTheNextOneConverges()
{
    Rig rig;
    Json a = FakeVelmo::article(QStringLiteral("a1"), 1, 7);
    a["cover_at"] = 3;
    rig.fake.putArticle(a, FakeVelmo::content(QStringLiteral("text"), {QStringLiteral("f.png")}));
    rig.fake.files[QStringLiteral("/articles/a1/assets/f.png")] = "PNG";
    QVERIFY(QDir().mkpath(rig.store->root()));
    QFile blocker(rig.store->root() + QStringLiteral("/articles"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QCOMPARE(rig.pass(), std::nullopt);
    const LocalArticlePtr entry = rig.library->articles.value(QStringLiteral("a1"));
    QVERIFY(entry); // the mirror's work before the failure is kept
    QCOMPARE(entry->downloadedCoverAt, std::nullopt);
    QCOMPARE(entry->downloadedConvertedAt, std::nullopt);

    QVERIFY(QFile::remove(blocker.fileName()));
    QCOMPARE(rig.pass(), std::optional<SyncOutcome>(SyncOutcome::ok));
    QCOMPARE(entry->downloadedCoverAt, std::optional<qint64>(3));
    QCOMPARE(entry->downloadedConvertedAt, std::optional<qint64>(7));
    QVERIFY(QFile::exists(rig.store->assetFile(QStringLiteral("a1"), QStringLiteral("f.png"))));
    QVERIFY(!QDir(rig.store->partialArticleDir(QStringLiteral("a1"))).exists());
}

// The server stores the upload but its answer cannot be read: the upload is done (never sent
// again, which would make a second article), and the mirror brings the article.
void TestSyncFaults::uploadAcceptedWithAnUnreadableAnswerIsNotSentAgain()
{
    Rig rig;
    const QString staged = rig.dir.filePath(QStringLiteral("staged.pdf"));
    QFile pdf(staged);
    QVERIFY(pdf.open(QIODevice::WriteOnly) && pdf.write("%PDF-1.4") > 0);
    pdf.close();
    rig.library->uploads.append(PendingUpload{staged, QStringLiteral("paper.pdf"), std::nullopt});
    rig.fake.hook = [&](const RecordedRequest &request) -> std::optional<Reply> {
        if (request.method == "POST" && request.decodedPath() == QLatin1String("/articles")) {
            rig.fake.articles.insert(QStringLiteral("up1"), FakeVelmo::article(QStringLiteral("up1"), 5));
            return Reply::text(201, "<html>stored</html>");
        }
        return std::nullopt;
    };
    QCOMPARE(rig.pass(), std::optional<SyncOutcome>(SyncOutcome::ok));
    QCOMPARE(rig.pass(), std::optional<SyncOutcome>(SyncOutcome::ok));
    QCOMPARE(rig.fake.server.count("POST", QStringLiteral("/articles")), 1);
    QVERIFY(rig.library->uploads.isEmpty());
    QVERIFY(!QFile::exists(staged));
    QVERIFY(rig.library->articles.contains(QStringLiteral("up1")));
    QVERIFY(velmo::waitFor(rig.store->load()).uploads.isEmpty());
}

// The server stores a pushed record but answers something unreadable: the key is clean (the
// version sent is the server's), so it is not pushed again and again.
void TestSyncFaults::pushAcceptedWithAnUnreadableAnswerIsNoLongerDirty()
{
    Rig rig;
    const Highlight h{
        QStringLiteral("h1"), QStringLiteral("a1"), Anchor{0, 0, 0, 4}, QStringLiteral("text"), 1, 5, false};
    rig.library->highlights.insert(h.id, h);
    rig.library->dirtyAnnotations.insert(annotationKey(AnnotationKinds::highlight, h.id));
    rig.fake.putArticle(FakeVelmo::article(QStringLiteral("a1")));
    rig.fake.hook = [&](const RecordedRequest &request) -> std::optional<Reply> {
        if (request.method != "PUT" || !request.decodedPath().startsWith(QLatin1String("/annotations/")))
            return std::nullopt;
        rig.fake.putAnnotation(AnnotationKinds::highlight, h.id, request.json());
        return Reply::json(200, Json::array());
    };
    QCOMPARE(rig.pass(), std::optional<SyncOutcome>(SyncOutcome::ok));
    QVERIFY(rig.library->dirtyAnnotations.isEmpty());
    QCOMPARE(rig.pass(), std::optional<SyncOutcome>(SyncOutcome::ok));
    QCOMPARE(rig.fake.server.count("PUT", QStringLiteral("/annotations/highlight/h1")), 1);
    QCOMPARE(rig.library->highlights.value(h.id).text, QStringLiteral("text"));
}

// One pulled change cannot be read: the revision does not move past it, so a later pass asks for
// it again (and takes it once it reads), instead of skipping it for good.
void TestSyncFaults::pulledChangeThatCannotBeReadIsAskedForAgain()
{
    Rig rig;
    rig.fake.putArticle(FakeVelmo::article(QStringLiteral("a1")));
    const Highlight h{
        QStringLiteral("h1"), QStringLiteral("a1"), Anchor{0, 0, 0, 4}, QStringLiteral("text"), 1, 5, false};
    rig.fake.putAnnotation(AnnotationKinds::highlight, h.id, h.toJson());
    rig.fake.putAnnotation(AnnotationKinds::work, QStringLiteral("w1"),
        Work{QStringLiteral("w1"), QStringLiteral("Thesis"), CitationStyle::apa, 3, false}.toJson());
    bool garbled = true;
    rig.fake.hook = [&](const RecordedRequest &request) -> std::optional<Reply> {
        if (!garbled || request.decodedPath() != QLatin1String("/annotations"))
            return std::nullopt;
        Json items = Json::array();
        for (const auto &[key, item] : rig.fake.annotations) {
            Json copy = item;
            if (key.startsWith(QLatin1String("highlight:")))
                copy.erase("anchor"); // a record this client cannot read (yet)
            items.push_back(copy);
        }
        return Reply::json(200, Json{{"items", items}, {"rev", rig.fake.rev}});
    };
    QCOMPARE(rig.pass(), std::optional<SyncOutcome>(SyncOutcome::ok));
    QVERIFY(rig.library->works.contains(QStringLiteral("w1")));
    QVERIFY(!rig.library->highlights.contains(h.id));
    QCOMPARE(rig.library->annotationsRev, 0);

    garbled = false;
    QCOMPARE(rig.pass(), std::optional<SyncOutcome>(SyncOutcome::ok));
    QCOMPARE(rig.library->highlights.value(h.id).text, QStringLiteral("text"));
    QCOMPARE(rig.library->annotationsRev, rig.fake.rev);
}

// While the article list travels the user imports by link, re-converts, edits a record: the
// answer, older than those changes, neither removes the new entry nor reverts the changed one.
void TestSyncFaults::mirrorKeepsEntriesChangedWhileTheListTravelled()
{
    Rig rig;
    rig.fake.putArticle(FakeVelmo::article(QStringLiteral("a1"), 1, 7));
    rig.add(FakeVelmo::article(QStringLiteral("a1"), 1, 7));
    Json reconverted = FakeVelmo::article(QStringLiteral("a1"), 1);
    reconverted["status"] = "converting";
    rig.fake.hook = [&](const RecordedRequest &request) -> std::optional<Reply> {
        if (request.method != "GET" || request.decodedPath() != QLatin1String("/articles"))
            return std::nullopt;
        Json list = Json::array();
        for (const auto &[id, a] : rig.fake.articles)
            list.push_back(a);
        // The answer is made; the user's actions land before it arrives.
        rig.library->articles.value(QStringLiteral("a1"))->meta = Article::fromJson(reconverted);
        rig.add(FakeVelmo::article(QStringLiteral("linked"), 9));
        return Reply::json(200, list).withDelay(50ms);
    };
    QCOMPARE(rig.pass(), std::optional<SyncOutcome>(SyncOutcome::ok));
    QVERIFY(rig.library->articles.contains(QStringLiteral("linked")));
    QCOMPARE(rig.library->articles.value(QStringLiteral("a1"))->meta.status, ArticleStatus::converting);

    // Once the server says so too, the mirror follows it as always.
    rig.fake.hook = {};
    rig.fake.articles.insert(QStringLiteral("a1"), reconverted);
    rig.fake.articles.insert(QStringLiteral("linked"), FakeVelmo::article(QStringLiteral("linked"), 9));
    QCOMPARE(rig.pass(), std::optional<SyncOutcome>(SyncOutcome::ok));
    rig.fake.articles.remove(QStringLiteral("linked"));
    QCOMPARE(rig.pass(), std::optional<SyncOutcome>(SyncOutcome::ok));
    QVERIFY(!rig.library->articles.contains(QStringLiteral("linked")));
}

// A cover the server does not have (404) leaves no empty article folder behind.
void TestSyncFaults::coverThatDoesNotComeLeavesNoFolder()
{
    Rig rig;
    Json a = FakeVelmo::article(QStringLiteral("a1"));
    a["cover_at"] = 3;
    rig.fake.putArticle(a);
    rig.fake.files.remove(QStringLiteral("/articles/a1/cover"));
    QCOMPARE(rig.pass(), std::optional<SyncOutcome>(SyncOutcome::ok));
    QCOMPARE(rig.library->articles.value(QStringLiteral("a1"))->downloadedCoverAt, std::nullopt);
    QVERIFY(!QDir(rig.store->articleDir(QStringLiteral("a1"))).exists());
}

QTEST_GUILESS_MAIN(TestSyncFaults)
#include "tst_sync_faults.moc"
