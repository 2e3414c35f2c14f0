// Fault injection: many sync passes against a server that drops connections, answers 500, answers
// too slowly and sometimes refuses the session, while local edits keep arriving (also during
// requests). Once the faults stop, one more pass must leave both sides equal with no edit lost.

#include "data/api_client.h"
#include "data/local_store.h"
#include "data/sync_service.h"
#include "data/wait.h"
#include "fake_velmo.h"
#include "test_support.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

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
};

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

QTEST_GUILESS_MAIN(TestSyncFaults)
#include "tst_sync_faults.moc"
