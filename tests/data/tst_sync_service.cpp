// SyncService against an in-memory Velmo server over real HTTP, with the library in a temporary
// directory: step order, what wins when both sides changed, the pull of only newer annotation
// changes, downloads built beside the old files, and a pass that keeps its hands off a store closed
// by sign-out.

#include "data/api_client.h"
#include "data/local_store.h"
#include "data/sync_service.h"
#include "data/wait.h"
#include "fake_velmo.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using velmo::test::FakeVelmo;
using velmo::test::RecordedRequest;
using velmo::test::Reply;
using namespace std::chrono_literals;

namespace {

// One complete set-up for one test: an in-process server, a temporary directory, and the client,
// store, service and library built on them. Member order matters because the initializers run from
// top to bottom: api reads the server's url, store reads the directory's path, and service takes
// both. A member moved above one it depends on would read an unconstructed object.
struct Rig
{
    QTemporaryDir dir;
    FakeVelmo fake;
    // The unauthorized handler is empty, so a refused session shows in these tests only through
    // the outcome of the pass.
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(
        fake.server.url(), QStringLiteral("token"), ApiClient::UnauthorizedHandler{}, ApiTimeouts{2000ms, 4000ms});
    std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(dir.path() + QStringLiteral("/library"));
    SyncService service{api, store};
    std::shared_ptr<LocalLibrary> library = std::make_shared<LocalLibrary>();
    // Counts the calls of the callback that pass() hands to the service. It adds up over all
    // passes of one Rig.
    int notified = 0;

    // Runs one sync of the Rig's library and blocks until its outcome is there. The library is
    // shared with the test, so a hook on the fake server can change it between a request and its
    // answer, which is how the "changed during" tests make their races.
    SyncOutcome pass()
    {
        return velmo::waitFor(service.sync(library, [this] { ++notified; }));
    }
    // Adds an article on the local side only. Without a matching fake.putArticle() the server does
    // not list it, and a pass treats it as deleted elsewhere. The returned entry is the one given
    // to the library, so a test can set dirty flags on it before a pass and read the results from
    // it afterwards.
    LocalArticlePtr add(const Json &article)
    {
        auto entry = std::make_shared<LocalArticle>(Article::fromJson(article));
        library->addArticle(entry);
        return entry;
    }
    // Lists the requests since the last clearRequests(), in order, as "METHOD /path". The query is
    // not part of a line: a pull with "since" appears as plain "GET /annotations".
    QStringList requestLines() const
    {
        QStringList out;
        for (const RecordedRequest &r : fake.server.requests())
            out.append(QString::fromLatin1(r.method) + QLatin1Char(' ') + r.decodedPath());
        return out;
    }
};

// The position is the same for every call, so two values made here differ only in percent and
// time. Tests use percent to see whose value survived.
Progress progressAt(qint64 updatedAt, double percent = 0.5)
{
    return Progress{3, 10, percent, updatedAt};
}

// Tests in which the age matters pass their own updatedAt, such as 50 for a local edit against 40
// for the server's deletion.
Highlight highlight(const QString &id, const QString &articleId, qint64 updatedAt = 5)
{
    return Highlight{id, articleId, Anchor{0, 0, 0, 4}, QStringLiteral("text"), 1, updatedAt, false};
}

// The "since" of the last annotation pull.
QString lastSince(const FakeVelmo &fake)
{
    // A pass without a pull gives "<no pull>" and a pull without the parameter gives an empty
    // string, so a failed comparison tells the two apart.
    const QList<RecordedRequest> pulls = fake.server.requests("GET", QStringLiteral("/annotations"));
    return pulls.isEmpty() ? QStringLiteral("<no pull>")
                           : pulls.last().queryValue(QStringLiteral("since")).value_or(QString());
}

} // namespace

// The data tables below have columns of these types, and QTest::addColumn and QFETCH handle a
// column through its meta type.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(velmo::SyncOutcome)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestSyncService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passRunsItsStepsInOrder();
    // Qt Test pairs a slot with its _data slot by name: it calls the _data slot first, then the
    // test once for each row. Both names must be changed together, or the test runs without its
    // rows and QFETCH finds nothing.
    void passConfirmsTheAccountBeforeSendingAnything_data();
    void passConfirmsTheAccountBeforeSendingAnything();
    void outcomeOfFailures_data();
    void outcomeOfFailures();
    void uploadsSucceedOrAreMarkedForGood();
    void acceptedUploadIsSavedBeforeItsStagedCopyGoes();
    void progressChangedDuringItsUploadStaysDirty();
    void readingStateChangedDuringItsPushStaysDirty();
    void annotationChangedDuringItsPushStaysDirty();
    void excerptWaitsUntilItsWorkIsAccepted();
    void serverDeletionWinsOverLocalEdit();
    void dirtyRecordWinsOverServerChange();
    void annotationPagesAreFollowedInOnePass();
    void annotationPullAsksOnlyForNewerChanges();
    void articleDeletedElsewhereGoesWithFilesAndHighlights();
    void locallyDeletedArticleIsNotBroughtBack();
    void mirrorReadingData_data();
    void mirrorReadingData();
    void downloadBuildsTheArticleDirectory();
    void reconversionReplacesContentWholeButWaitsWhileOpen();
    void translationFollowsTheServer();
    void signOutDuringDownloadLeavesNoFiles();
    void articleDeletedDuringDownloadLeavesNoFiles();
};

// Gives the pass one pending item of each outgoing kind (upload, progress, reading state,
// annotation), so a single pass shows their order relative to each other and to the two pulls.
void TestSyncService::passRunsItsStepsInOrder()
{
    Rig rig;
    rig.fake.putArticle(FakeVelmo::article("a1"));
    auto entry = rig.add(FakeVelmo::article("a1"));
    entry->progress = progressAt(10);
    entry->progressDirty = true;
    entry->mark = ReadingMark{ReadingState::reading, 10, false};
    entry->markDirty = true;
    rig.library->works.insert("w1", Work{"w1", "Thesis", CitationStyle::apa, 3, false});
    rig.library->dirtyAnnotations.insert("work:w1");
    const QString staged = rig.dir.path() + "/staged.pdf";
    velmo::test::writeBytes(staged, "%PDF-1.4");
    rig.library->uploads.append(PendingUpload{staged, "paper.pdf", std::nullopt});

    QCOMPARE(rig.pass(), SyncOutcome::ok);
    // Local changes go out before anything is pulled, so the pulled annotations and article list
    // already reflect them. GET /me is absent because this library records no account.
    QCOMPARE(rig.requestLines(),
        (QStringList{"GET /health", "POST /articles", "PUT /articles/a1/progress", "PUT /articles/a1/state",
            "PUT /annotations/work/w1", "GET /annotations", "GET /articles"}));
    QVERIFY(!entry->progressDirty);
    QVERIFY(!entry->markDirty);
    QVERIFY(rig.library->dirtyAnnotations.isEmpty());
    // The accepted work is the server's first annotation change, which gives revision 1.
    QCOMPARE(rig.library->annotationsRev, 1);
    // The fake server names the first article it creates from an upload "up1".
    QVERIFY(rig.library->articles.contains("up1"));
    // A lower bound, so that a pass may report its progress more often without breaking the test.
    QVERIFY(rig.notified >= 2);

    // What the pass did is on disk.
    const LocalLibrary saved = velmo::waitFor(rig.store->load());
    QVERIFY(saved.uploads.isEmpty());
    QVERIFY(saved.articles.contains("up1"));
    QCOMPARE(saved.annotationsRev, 1);
}

// A library that records its account asks whose session the pass has before anything goes out;
// another account's ends the pass there with everything still pending. A library that records none
// (an older file, nobody signed in before) is not asked about.
void TestSyncService::passConfirmsTheAccountBeforeSendingAnything_data()
{
    QTest::addColumn<std::optional<QString>>("libraryAccount");
    QTest::addColumn<int>("meStatus"); // what GET /me answers: 200 with "u1"/"u2" as below, or this error
    QTest::addColumn<QString>("sessionAccount");
    QTest::addColumn<SyncOutcome>("outcome");
    QTest::newRow("the library's account") << std::optional<QString>("u1") << 200 << "u1" << SyncOutcome::ok;
    QTest::newRow("another account") << std::optional<QString>("u1") << 200 << "u2" << SyncOutcome::otherAccount;
    // A question that gets no usable answer counts as offline. It must not be taken as consent to
    // go on sending.
    QTest::newRow("the question fails") << std::optional<QString>("u1") << 500 << "u1" << SyncOutcome::offline;
    QTest::newRow("the session is refused") << std::optional<QString>("u1") << 401 << "u1" << SyncOutcome::unauthorized;
    // The session belongs to "u2" here, but with no account recorded there is nothing to compare
    // it with, so the pass runs normally.
    QTest::newRow("no account recorded") << std::optional<QString>() << 200 << "u2" << SyncOutcome::ok;
}

void TestSyncService::passConfirmsTheAccountBeforeSendingAnything()
{
    QFETCH(std::optional<QString>, libraryAccount);
    QFETCH(int, meStatus);
    QFETCH(QString, sessionAccount);
    QFETCH(SyncOutcome, outcome);
    Rig rig;
    // This is the account the fake server names in its own answer to GET /me. The hook below
    // replaces that answer only in the rows with an error status.
    rig.fake.accountId = sessionAccount;
    if (meStatus != 200)
        rig.fake.hook = [meStatus](const RecordedRequest &r) -> std::optional<Reply> {
            if (r.decodedPath() == "/me")
                return Reply::json(meStatus, Json{{"detail", "nope"}});
            return std::nullopt;
        };
    rig.library->accountId = libraryAccount;
    // From here on, one progress value, one work and one staged PDF are made pending, so a pass
    // that went on too early would show up as a request or as a cleared flag.
    rig.fake.putArticle(FakeVelmo::article("a1"));
    auto entry = rig.add(FakeVelmo::article("a1"));
    entry->progress = progressAt(10);
    entry->progressDirty = true;
    rig.library->works.insert("w1", Work{"w1", "Thesis", CitationStyle::apa, 3, false});
    rig.library->dirtyAnnotations.insert("work:w1");
    const QString staged = rig.dir.path() + "/staged.pdf";
    velmo::test::writeBytes(staged, "%PDF-1.4");
    rig.library->uploads.append(PendingUpload{staged, "paper.pdf"});

    QCOMPARE(rig.pass(), outcome);
    const QStringList requests = rig.requestLines();
    // The question is asked exactly when the library records an account, whatever the outcome.
    QCOMPARE(requests.contains("GET /me"), libraryAccount.has_value());
    if (outcome == SyncOutcome::ok) {
        QVERIFY(requests.contains("POST /articles"));
        QVERIFY(rig.library->uploads.isEmpty());
        // The pass leaves the recorded account as it was. In the last row it stays empty although
        // the session is that of "u2".
        QCOMPARE(rig.library->accountId, libraryAccount);
        return;
    }
    // Comparing the whole list shows that nothing was sent or pulled after the answer either.
    QCOMPARE(requests, QStringList{"GET /me"});
    // Everything pending must survive an ended pass, the staged file and the dirty marks included,
    // since a later pass has only these to work from.
    QCOMPARE(rig.library->uploads.size(), 1);
    QVERIFY(QFile::exists(staged));
    QVERIFY(entry->progressDirty);
    QVERIFY(rig.library->dirtyAnnotations.contains("work:w1"));
    QCOMPARE(rig.library->articles.size(), 1); // nor is the other account's list mirrored
}

// The rows separate failures that end a pass from those that cost only one item. A cut connection,
// a refused session or a failed article list ends it. An error status for one progress value, for
// the annotation pull or for a cover is skipped, and the outcome is still ok.
void TestSyncService::outcomeOfFailures_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("status"); // 0: the connection is cut
    QTest::addColumn<SyncOutcome>("outcome");
    QTest::newRow("list cut") << "GET /articles" << 0 << SyncOutcome::offline;
    QTest::newRow("list 500") << "GET /articles" << 500 << SyncOutcome::offline;
    QTest::newRow("list 401") << "GET /articles" << 401 << SyncOutcome::unauthorized;
    QTest::newRow("progress 401") << "PUT /articles/a1/progress" << 401 << SyncOutcome::unauthorized;
    QTest::newRow("progress 500 skips the item") << "PUT /articles/a1/progress" << 500 << SyncOutcome::ok;
    QTest::newRow("pull 500 skips the pull") << "GET /annotations" << 500 << SyncOutcome::ok;
    QTest::newRow("cover 404 skips the cover") << "GET /articles/a1/cover" << 404 << SyncOutcome::ok;
    QTest::newRow("content cut") << "GET /articles/a1/content" << 0 << SyncOutcome::offline;
}

void TestSyncService::outcomeOfFailures()
{
    QFETCH(QString, failing);
    QFETCH(int, status);
    QFETCH(SyncOutcome, outcome);
    Rig rig;
    // The server's article has a conversion time of 7 and a cover time of 3, and nothing is
    // downloaded here yet. Without them the pass would never request the cover or the content, and
    // the rows that make those fail would test nothing.
    Json a = FakeVelmo::article("a1", 1, 7);
    a["cover_at"] = 3;
    rig.fake.putArticle(a);
    auto entry = rig.add(a);
    entry->progress = progressAt(10);
    entry->progressDirty = true;
    // Only the request named by the row fails. The others fall through with std::nullopt and get
    // the fake server's normal answer.
    rig.fake.hook = [&](const RecordedRequest &r) -> std::optional<Reply> {
        if (QString::fromLatin1(r.method) + ' ' + r.decodedPath() != failing)
            return std::nullopt;
        // The 200 never arrives whole: the connection drops after three bytes, so the client meets
        // a broken transfer and not an HTTP error.
        if (status == 0)
            return Reply::json(200, FakeVelmo::article("a1")).cutAfterBytes(3);
        return Reply::json(status, Json{{"detail", "boom"}});
    };
    QCOMPARE(rig.pass(), outcome);
    // A skipped progress stays dirty for the next pass.
    QCOMPARE(entry->progressDirty, failing.contains("progress"));
}

// Covers the four ways a pending upload can end: accepted, refused for good, its staged file
// missing, and a passing server error. Accepted ones leave the list, the next two stay with an
// error text, and the last stays without one, which keeps it eligible for the next pass.
void TestSyncService::uploadsSucceedOrAreMarkedForGood()
{
    Rig rig;
    const QString good = rig.dir.path() + "/good.pdf";
    const QString big = rig.dir.path() + "/big.pdf";
    const QString flaky = rig.dir.path() + "/flaky.pdf";
    velmo::test::writeBytes(good, "%PDF good");
    velmo::test::writeBytes(big, "%PDF big");
    velmo::test::writeBytes(flaky, "%PDF flaky");
    // gone.pdf is listed but never written to disk, so the pass finds no file to send.
    rig.library->uploads = {PendingUpload{good, "good.pdf", std::nullopt}, PendingUpload{big, "big.pdf", std::nullopt},
        PendingUpload{rig.dir.path() + "/gone.pdf", "gone.pdf", std::nullopt},
        PendingUpload{flaky, "flaky.pdf", std::nullopt}};
    // The body of the POST carries the file name, which is how the hook tells the uploads apart.
    rig.fake.hook = [](const RecordedRequest &r) -> std::optional<Reply> {
        if (r.method == "POST" && r.body.contains("big.pdf"))
            return Reply::json(413, Json{{"detail", "file_too_large"}});
        if (r.method == "POST" && r.body.contains("flaky.pdf"))
            return Reply::json(503, Json{{"detail", "busy"}});
        return std::nullopt;
    };

    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QVERIFY(rig.library->articles.contains("up1"));
    QVERIFY(!QFile::exists(good));
    const QList<PendingUpload> left = rig.library->uploads;
    // The three that remain keep their original order, and the index checks below rely on that.
    QCOMPARE(left.size(), 3);
    QCOMPARE(left[0].filename, "big.pdf");
    // For a refused upload, the error is the "detail" text of the server's answer.
    QCOMPARE(left[0].error, QString("file_too_large"));
    QCOMPARE(left[1].filename, "gone.pdf");
    QCOMPARE(left[1].error, QString(SyncService::missingUploadError));
    QCOMPARE(left[2].filename, "flaky.pdf");
    // A 503 leaves no mark. An error stored here would stop the file from being sent again.
    QCOMPARE(left[2].error, std::nullopt);

    // Marked uploads are never sent again; the one that met a passing error is.
    rig.fake.server.clearRequests();
    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QCOMPARE(rig.fake.server.count("POST", "/articles"), 1);
    QVERIFY(rig.fake.server.requests("POST", "/articles").first().body.contains("flaky.pdf"));
}

// Once the server has accepted an upload, library.json must say so before the staged copy is
// deleted: a pass stopped right after it (a crash, the connection gone) then leaves a library that
// neither sends the PDF again nor reports it as vanished.
void TestSyncService::acceptedUploadIsSavedBeforeItsStagedCopyGoes()
{
    Rig rig;
    const QString staged = rig.store->root() + "/uploads/1-2.pdf";
    velmo::test::writeBytes(staged, "%PDF-1.4");
    rig.library->uploads.append(PendingUpload{staged, "paper.pdf", std::nullopt});
    velmo::waitFor(rig.store->save(*rig.library)); // as the import leaves it

    // Filled inside the hook, while the pass still waits for its annotation pull. Reading the file
    // after the pass would prove less, because a save made later in the pass would look just like
    // one made in time.
    std::optional<LocalLibrary> onDisk;
    bool stagedGone = false;
    rig.fake.hook = [&](const RecordedRequest &r) -> std::optional<Reply> {
        // The first request after the upload: the pass has finished with it.
        if (r.decodedPath() == "/annotations" && !onDisk) {
            stagedGone = !QFile::exists(staged);
            QFile file(rig.store->libraryFile());
            // A file that cannot be opened leaves onDisk empty, and the check after the pass
            // reports it. QVERIFY cannot be used in this lambda because it returns without a
            // value.
            if (file.open(QIODevice::ReadOnly))
                onDisk = LocalLibrary::fromFile(file.readAll());
            return Reply::json(200, Json::object()).cutAfterBytes(1); // and stops here
        }
        return std::nullopt;
    };
    // A cut connection during the pull ends the pass as offline, whereas a pull answered with 500
    // is merely skipped. The cut is therefore what stops the pass at this point.
    QCOMPARE(rig.pass(), SyncOutcome::offline);
    QVERIFY(stagedGone);
    QVERIFY(onDisk);
    QVERIFY(onDisk->uploads.isEmpty());
    QVERIFY(onDisk->articles.contains("up1"));

    // Started again from the disk: nothing is uploaded twice and nothing is marked as vanished.
    rig.fake.hook = {};
    // A second library object built from the file plays the part of a restart. It goes to
    // service.sync() directly because pass() works on rig.library.
    auto reloaded = std::make_shared<LocalLibrary>(velmo::waitFor(rig.store->load()));
    QCOMPARE(velmo::waitFor(rig.service.sync(reloaded, {})), SyncOutcome::ok);
    // The requests were not cleared, so this count spans both passes: the one POST is that of the
    // first.
    QCOMPARE(rig.fake.server.count("POST", "/articles"), 1);
    QVERIFY(reloaded->uploads.isEmpty());
    QCOMPARE(reloaded->articles.keys(), QList<QString>{"up1"});
}

void TestSyncService::progressChangedDuringItsUploadStaysDirty()
{
    Rig rig;
    rig.fake.putArticle(FakeVelmo::article("a1"));
    auto entry = rig.add(FakeVelmo::article("a1"));
    entry->progress = progressAt(10, 0.2);
    entry->progressDirty = true;
    const Progress newer = progressAt(20, 0.6);
    // The hook runs when the server already has the value of time 10 but the pass has not yet seen
    // the answer. The check for 10 limits the swap to that first request; by the second pass the
    // entry is at 20 and is left alone.
    rig.fake.hook = [&](const RecordedRequest &r) -> std::optional<Reply> {
        if (r.method == "PUT" && r.decodedPath().endsWith("/progress") && entry->progress->updatedAt == 10)
            entry->progress = newer; // the reader moves on while the old value travels
        return std::nullopt;
    };

    QCOMPARE(rig.pass(), SyncOutcome::ok);
    // The server now lists the progress of time 10 in the same pass. The newer local value must
    // survive both the answer to the push and the mirrored list.
    QCOMPARE(entry->progress, newer);
    QVERIFY(entry->progressDirty);

    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QVERIFY(!entry->progressDirty);
    const QList<RecordedRequest> sent = rig.fake.server.requests("PUT", "/articles/a1/progress");
    // One request for each version: the first pass sent time 10, the second sent time 20 and
    // cleared the flag.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.last().json()["updated_at"].get<qint64>(), 20);
}

// The twin of the progress rule: the server's answer for the old state is dropped, the newer one
// stays dirty and goes in the next pass.
void TestSyncService::readingStateChangedDuringItsPushStaysDirty()
{
    Rig rig;
    rig.fake.putArticle(FakeVelmo::article("a1"));
    auto entry = rig.add(FakeVelmo::article("a1"));
    entry->mark = ReadingMark{ReadingState::reading, 10, true};
    entry->markDirty = true;
    const ReadingMark newer{ReadingState::abandoned, 20, false};
    // As with the progress, the swap happens only while the entry is still at time 10, so the
    // second push goes through undisturbed.
    rig.fake.hook = [&](const RecordedRequest &r) -> std::optional<Reply> {
        if (r.method == "PUT" && r.decodedPath().endsWith("/state") && entry->mark->updatedAt == 10)
            entry->mark = newer; // the user picks another state while the old one travels
        return std::nullopt;
    };

    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QCOMPARE(*entry->mark, newer);
    QVERIFY(entry->markDirty);
    // The flag must also be on disk, or a restart between the two passes would lose the newer
    // state's claim to be sent.
    QVERIFY(velmo::waitFor(rig.store->load()).articles.value("a1")->markDirty);

    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QVERIFY(!entry->markDirty);
    QCOMPARE(*entry->mark, newer);
    const QList<RecordedRequest> sent = rig.fake.server.requests("PUT", "/articles/a1/state");
    QCOMPARE(sent.size(), 2);
    QCOMPARE(ReadingMark::fromJson(sent.last().json()), newer);
}

void TestSyncService::annotationChangedDuringItsPushStaysDirty()
{
    Rig rig;
    rig.library->works.insert("w1", Work{"w1", "Old", CitationStyle::apa, 3, false});
    rig.library->dirtyAnnotations.insert("work:w1");
    // The hook replaces the record but does not touch dirtyAnnotations. The key therefore stays
    // only if the pass notices that the record it holds is no longer the one it sent.
    rig.fake.hook = [&](const RecordedRequest &r) -> std::optional<Reply> {
        if (r.method == "PUT" && rig.library->works.value("w1").name == "Old")
            rig.library->works.insert("w1", Work{"w1", "New", CitationStyle::apa, 4, false});
        return std::nullopt;
    };
    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QCOMPARE(rig.library->works.value("w1").name, "New");
    QVERIFY(rig.library->dirtyAnnotations.contains("work:w1"));

    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QVERIFY(rig.library->dirtyAnnotations.isEmpty());
    // The second push carried the new name, so the server did not stay at the version it accepted
    // first.
    QCOMPARE(rig.fake.annotations.value("work:w1")["name"].get<std::string>(), std::string("New"));
}

// An excerpt refers to its work by workId. It is held back until the server has accepted that
// work, since otherwise it could arrive naming a work the server does not know.
void TestSyncService::excerptWaitsUntilItsWorkIsAccepted()
{
    Rig rig;
    rig.library->works.insert("w1", Work{"w1", "Thesis", CitationStyle::abnt, 3, false});
    Excerpt excerpt;
    excerpt.id = "e1";
    excerpt.workId = "w1";
    excerpt.articleId = "a1";
    excerpt.updatedAt = 3;
    rig.library->excerpts.insert("e1", excerpt);
    // The excerpt was changed first: the push still sends the work before it.
    rig.library->dirtyAnnotations.insert("excerpt:e1");
    rig.library->dirtyAnnotations.insert("work:w1");
    bool workFails = true;
    rig.fake.hook = [&](const RecordedRequest &r) -> std::optional<Reply> {
        if (workFails && r.decodedPath() == "/annotations/work/w1")
            return Reply::json(503, Json{{"detail", "busy"}});
        return std::nullopt;
    };

    QCOMPARE(rig.pass(), SyncOutcome::ok);
    // The excerpt is not even attempted after its work met a 503. Both keys stay dirty, and the
    // pass itself still counts as ok.
    QCOMPARE(rig.fake.server.count("PUT", "/annotations/excerpt/e1"), 0);
    QCOMPARE(rig.library->dirtyAnnotations.size(), 2);

    workFails = false;
    // Drops the failed attempt from the record, so the positions below come from the second pass
    // alone.
    rig.fake.server.clearRequests();
    QCOMPARE(rig.pass(), SyncOutcome::ok);
    const QStringList lines = rig.requestLines();
    // indexOf gives -1 for a missing line, and -1 is less than any position. Without this check
    // the order test below would pass even if the work was never sent. A missing excerpt fails by
    // itself, since 0 < -1 is false.
    QVERIFY(lines.indexOf("PUT /annotations/work/w1") >= 0);
    QVERIFY(lines.indexOf("PUT /annotations/work/w1") < lines.indexOf("PUT /annotations/excerpt/e1"));
    QVERIFY(rig.library->dirtyAnnotations.isEmpty());
}

void TestSyncService::serverDeletionWinsOverLocalEdit()
{
    Rig rig;
    // The local edit has time 50 and the deletion below time 40. The deletion must win all the
    // same: for deleted records the times do not decide, and neither does the dirty mark.
    rig.library->highlights.insert("h1", highlight("h1", "a1", 50));
    rig.library->dirtyAnnotations.insert("highlight:h1");
    Json gone = highlight("h1", "a1", 40).toJson();
    gone["deleted"] = true;
    rig.fake.putAnnotation("highlight", "h1", gone);
    // The push of the local edit fails, so only the pull decides.
    rig.fake.hook = [](const RecordedRequest &r) -> std::optional<Reply> {
        if (r.method == "PUT")
            return Reply::json(409, Json{{"detail", "conflict"}});
        return std::nullopt;
    };
    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QVERIFY(rig.library->highlights.value("h1").deleted);
    QVERIFY(!rig.library->dirtyAnnotations.contains("highlight:h1"));
}

void TestSyncService::dirtyRecordWinsOverServerChange()
{
    Rig rig;
    rig.library->works.insert("w1", Work{"w1", "Local", CitationStyle::apa, 50, false});
    rig.library->dirtyAnnotations.insert("work:w1");
    // The server's version is the newer one, 60 against 50, and still loses: a dirty record is not
    // overwritten by a pull.
    rig.fake.putAnnotation("work", "w1", Work{"w1", "Remote", CitationStyle::ieee, 60, false}.toJson());
    // The push has to fail here. If it succeeded, the local version would replace the server's and
    // there would be no conflict left for the pull to settle.
    rig.fake.hook = [](const RecordedRequest &r) -> std::optional<Reply> {
        if (r.method == "PUT")
            return Reply::json(503, Json{{"detail", "busy"}});
        return std::nullopt;
    };
    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QCOMPARE(rig.library->works.value("w1").name, "Local");
    QVERIFY(rig.library->dirtyAnnotations.contains("work:w1"));
    // The revision moves on although the change was passed over, so it is not asked for again. The
    // local version is still dirty and goes out with a later push.
    QCOMPARE(rig.library->annotationsRev, 1);
}

// A long list of changes comes in pages: one pass follows them all, each from the last page's
// revision; a page that says "more" without moving on ends the pull instead of asking for ever.
void TestSyncService::annotationPagesAreFollowedInOnePass()
{
    Rig rig;
    // Five changes with two to a page give the revisions 1-2, 3-4 and 5. The pass asks from 0,
    // then from 2, then from 4.
    rig.fake.pageSize = 2;
    for (int i = 1; i <= 5; ++i)
        rig.fake.putAnnotation("work", QStringLiteral("w%1").arg(i),
                               Work{QStringLiteral("w%1").arg(i), "Remote", CitationStyle::apa, i, false}.toJson());
    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QCOMPARE(rig.library->works.size(), 5);
    QCOMPARE(rig.library->annotationsRev, 5);
    QStringList asked;
    for (const RecordedRequest &r : rig.fake.server.requests())
        if (r.method == "GET" && r.decodedPath() == QLatin1String("/annotations"))
            asked.append(r.queryValue(QStringLiteral("since")).value_or(QString()));
    QCOMPARE(asked, QStringList({"0", "2", "4"}));

    int stuck = 0;
    rig.fake.hook = [&](const RecordedRequest &r) -> std::optional<Reply> {
        if (r.method == "GET" && r.decodedPath() == QLatin1String("/annotations")) {
            ++stuck;
            // The library is already at revision 5, so this page claims there is more but moves
            // nothing forward. Asking again from 5 would bring the same page, hence exactly one
            // request is expected.
            return Reply::json(200, Json{{"items", Json::array()}, {"rev", 5}, {"more", true}});
        }
        return std::nullopt;
    };
    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QCOMPARE(stuck, 1);
}

// The server answers only what is newer than "since" (as the real one does), so a pull that asked
// from the wrong revision would either miss changes or receive everything again every pass.
void TestSyncService::annotationPullAsksOnlyForNewerChanges()
{
    Rig rig;
    rig.fake.putArticle(FakeVelmo::article("a1")); // a highlight lives only while its article does
    rig.fake.putAnnotation("work", "w1", Work{"w1", "Remote", CitationStyle::apa, 5, false}.toJson());
    // The work is the server's change 1 and the highlight its change 2, so the library ends the
    // first pass at revision 2.
    rig.fake.putAnnotation("highlight", "h1", Highlight{"h1", "a1", Anchor{0, 0, 0, 4}, "text", 1, 5, false}.toJson());

    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QCOMPARE(lastSince(rig.fake), "0");
    QCOMPARE(rig.library->annotationsRev, 2);
    QCOMPARE(rig.library->works.value("w1").name, "Remote");
    QVERIFY(rig.library->highlights.contains("h1"));

    // Nothing new: the pull asks from 2 and receives nothing, so the idle pass rewrites no file.
    QVERIFY(QFile::remove(rig.store->libraryFile()));
    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QCOMPARE(lastSince(rig.fake), "2");
    QVERIFY(!QFile::exists(rig.store->libraryFile()));
    QCOMPARE(rig.library->works.value("w1").name, "Remote");

    // A change arrives while the pull fails: the revision stays, and the next pull fetches it.
    rig.fake.putAnnotation("work", "w2", Work{"w2", "Second", CitationStyle::ieee, 6, false}.toJson());
    rig.fake.hook = [](const RecordedRequest &r) -> std::optional<Reply> {
        if (r.decodedPath() == "/annotations")
            return Reply::json(500, Json{{"detail", "internal_error"}});
        return std::nullopt;
    };
    QCOMPARE(rig.pass(), SyncOutcome::ok);
    // The failed pull does not spoil the outcome, but the revision must stay at 2. Moving it on to
    // 3 here would skip w2 for good.
    QCOMPARE(rig.library->annotationsRev, 2);
    QVERIFY(!rig.library->works.contains("w2"));
    rig.fake.hook = {};
    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QCOMPARE(lastSince(rig.fake), "2");
    QCOMPARE(rig.library->annotationsRev, 3);
    QCOMPARE(rig.library->works.value("w2").name, "Second");
    QCOMPARE(rig.library->works.value("w1").name, "Remote"); // not resent, still here

    // The revision is part of the library file: a restart asks from 3.
    auto reloaded = std::make_shared<LocalLibrary>(velmo::waitFor(rig.store->load()));
    QCOMPARE(velmo::waitFor(rig.service.sync(reloaded, {})), SyncOutcome::ok);
    QCOMPARE(lastSince(rig.fake), "3");
    // A pull from 3 brings nothing, so both works can only have come from the file.
    QCOMPARE(reloaded->works.keys(), (QList<QString>{"w1", "w2"}));
}

void TestSyncService::articleDeletedElsewhereGoesWithFilesAndHighlights()
{
    Rig rig;
    rig.fake.putArticle(FakeVelmo::article("keep"));
    rig.add(FakeVelmo::article("keep"));
    // This one is not put on the server, so the article list lacks it, just as after a deletion on
    // another device.
    rig.add(FakeVelmo::article("gone"));
    velmo::test::writeBytes(rig.store->contentFile("gone"), "{}");
    rig.library->highlights.insert("h1", highlight("h1", "gone"));
    rig.library->highlights.insert("h2", highlight("h2", "keep"));
    Excerpt excerpt;
    excerpt.id = "e1";
    excerpt.articleId = "gone";
    rig.library->excerpts.insert("e1", excerpt);

    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QVERIFY(!rig.library->articles.contains("gone"));
    QVERIFY(!QDir(rig.store->articleDir("gone")).exists());
    QCOMPARE(rig.library->highlights.keys(), QList<QString>{"h2"});
    // Excerpts outlive the article they were taken from, while highlights go with it.
    QVERIFY(rig.library->excerpts.contains("e1"));
    QVERIFY(rig.library->dirtyAnnotations.isEmpty()); // no tombstones for removed highlights
}

void TestSyncService::locallyDeletedArticleIsNotBroughtBack()
{
    Rig rig;
    rig.fake.putArticle(FakeVelmo::article("a1"));
    // Both ids were deleted here, but the server still lists only "a1". It must stay remembered,
    // because the next article list would otherwise add the article again.
    rig.library->deletedIds = {"a1", "old"};
    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QVERIFY(!rig.library->articles.contains("a1"));
    // Ids the server no longer lists are forgotten; the still-listed one stays remembered.
    QCOMPARE(rig.library->deletedIds, QSet<QString>{"a1"});
}

// The server's value is taken only if the local one is not dirty and is either absent or strictly
// older. Against a server time of 5, a local 4 gives way, while 5 and 6 stay. A dirty 4 stays as
// well.
void TestSyncService::mirrorReadingData_data()
{
    QTest::addColumn<std::optional<qint64>>("localAt");
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<qint64>("serverAt");
    QTest::addColumn<bool>("takesServer");
    QTest::newRow("none here") << std::optional<qint64>() << false << qint64(5) << true;
    QTest::newRow("older here") << std::optional<qint64>(4) << false << qint64(5) << true;
    QTest::newRow("equal keeps local") << std::optional<qint64>(5) << false << qint64(5) << false;
    QTest::newRow("newer here") << std::optional<qint64>(6) << false << qint64(5) << false;
    QTest::newRow("dirty keeps local") << std::optional<qint64>(4) << true << qint64(5) << false;
}

void TestSyncService::mirrorReadingData()
{
    QFETCH(std::optional<qint64>, localAt);
    QFETCH(bool, dirty);
    QFETCH(qint64, serverAt);
    QFETCH(bool, takesServer);
    Rig rig;
    Json a = FakeVelmo::article("a1");
    // The server's values (0.9 and read) differ from the local ones (0.1 and want), so the value
    // left after the pass shows which side won.
    a["progress"] = progressAt(serverAt, 0.9).toJson();
    a["reading_state"] = ReadingMark{ReadingState::read, serverAt, false}.toJson();
    rig.fake.putArticle(a);
    auto entry = rig.add(FakeVelmo::article("a1"));
    if (localAt) {
        entry->progress = progressAt(*localAt, 0.1);
        entry->mark = ReadingMark{ReadingState::want, *localAt, false};
    }
    // Progress and reading state follow the same rule, so one table row drives both.
    entry->progressDirty = entry->markDirty = dirty;
    // Keep the dirty values from being pushed (and so replaced) in this pass.
    rig.fake.hook = [](const RecordedRequest &r) -> std::optional<Reply> {
        if (r.method == "PUT")
            return Reply::json(503, Json{{"detail", "busy"}});
        return std::nullopt;
    };
    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QCOMPARE(entry->progress->percent == 0.9, takesServer);
    QCOMPARE(entry->mark->state == ReadingState::read, takesServer);
    QCOMPARE(entry->meta.progress->percent, 0.9); // metadata is always the server's
}

void TestSyncService::downloadBuildsTheArticleDirectory()
{
    Rig rig;
    Json a = FakeVelmo::article("a1", 1, 7);
    a["cover_at"] = 3;
    // Only the first of the five names is a bare file name. The others contain a path separator or
    // are "..", and must lead neither to a request nor to a file.
    rig.fake.putArticle(a, FakeVelmo::content("hello", {"fig 1.png", "../evil.png", "sub/x.png", "..", "C:\\x.png"}));
    rig.fake.files["/articles/a1/assets/fig 1.png"] = "PNG";
    auto entry = rig.add(FakeVelmo::article("a1"));

    QCOMPARE(rig.pass(), SyncOutcome::ok);
    // The entry records the server's own times, 7 for the content and 3 for the cover. Later
    // passes compare these to decide whether a file is out of date.
    QCOMPARE(entry->downloadedConvertedAt, std::optional<qint64>(7));
    QCOMPARE(entry->downloadedCoverAt, std::optional<qint64>(3));
    QVERIFY(velmo::test::readText(rig.store->contentFile("a1")).contains("hello"));
    QCOMPARE(velmo::test::readText(rig.store->assetFile("a1", "fig 1.png")), "PNG");
    QCOMPARE(velmo::test::readText(rig.store->pdfFile("a1")), "%PDF-a1");
    QCOMPARE(velmo::test::readText(rig.store->coverFile("a1")), "JPEG-a1");
    QCOMPARE(QDir(rig.store->articleDir("a1") + "/assets").entryList(QDir::Files), QStringList{"fig 1.png"});
    // The files are gathered in a partial directory beside the final one, and nothing of it may
    // remain once the download is complete.
    QVERIFY(!QDir(rig.store->partialArticleDir("a1")).exists());
    // Only the bare file name was asked for.
    int assetRequests = 0;
    for (const RecordedRequest &r : rig.fake.server.requests())
        assetRequests += r.decodedPath().contains("/assets/");
    QCOMPARE(assetRequests, 1);

    // A second pass finds everything current and asks for no file.
    rig.fake.server.clearRequests();
    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QCOMPARE(rig.requestLines(), (QStringList{"GET /annotations", "GET /articles"}));
}

// A new conversion replaces the article directory as a whole instead of file by file, so that
// content and assets always belong together. The PDF and the cover are carried over, and an open
// article is left untouched until it is closed.
void TestSyncService::reconversionReplacesContentWholeButWaitsWhileOpen()
{
    Rig rig;
    Json a = FakeVelmo::article("a1", 1, 7);
    a["translation"] = Json{{"status", "ready"}, {"translated_at", 9}};
    rig.fake.putArticle(a, FakeVelmo::content("new text"));
    rig.fake.files["/articles/a1/translation"] = "{\"new\":true}";
    auto entry = rig.add(FakeVelmo::article("a1", 1, 5));
    // The server's conversion time is 7, so a local 5 marks the content as out of date. The
    // translation's 9 equals the server's and would not be fetched for its own sake.
    entry->downloadedConvertedAt = 5;
    entry->downloadedTranslatedAt = 9;
    velmo::test::writeBytes(rig.store->contentFile("a1"), "old text");
    velmo::test::writeBytes(rig.store->assetFile("a1", "stale.png"), "old");
    velmo::test::writeBytes(rig.store->pdfFile("a1"), "%PDF-kept");
    velmo::test::writeBytes(rig.store->coverFile("a1"), "JPEG-kept");
    velmo::test::writeBytes(rig.store->translationFile("a1"), "{\"old\":true}");

    // Open in the reader: the new content waits.
    rig.library->openIds.insert("a1");
    QCOMPARE(rig.pass(), SyncOutcome::ok);
    // The check of openIds comes before the request: the content is not even downloaded while the
    // article is open.
    QCOMPARE(rig.fake.server.count("GET", "/articles/a1/content"), 0);
    QCOMPARE(velmo::test::readText(rig.store->contentFile("a1")), "old text");

    rig.library->openIds.clear();
    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QVERIFY(velmo::test::readText(rig.store->contentFile("a1")).contains("new text"));
    // The old asset is not part of the new content. Its absence shows that files were not simply
    // written over the old directory.
    QVERIFY(!QFile::exists(rig.store->assetFile("a1", "stale.png")));
    QCOMPARE(velmo::test::readText(rig.store->pdfFile("a1")), "%PDF-kept");
    QCOMPARE(velmo::test::readText(rig.store->coverFile("a1")), "JPEG-kept");
    QCOMPARE(rig.fake.server.count("GET", "/articles/a1/pdf"), 0);
    // The translation went with the old directory and came again.
    QCOMPARE(velmo::test::readText(rig.store->translationFile("a1")), "{\"new\":true}");
    QCOMPARE(entry->downloadedConvertedAt, std::optional<qint64>(7));
    QCOMPARE(entry->downloadedTranslatedAt, std::optional<qint64>(9));
}

void TestSyncService::translationFollowsTheServer()
{
    Rig rig;
    Json a = FakeVelmo::article("a1", 1, 7);
    a["translation"] = Json{{"status", "none"}};
    rig.fake.putArticle(a);
    // The content time set next equals the server's 7, so no new content is fetched. Otherwise the
    // replaced directory would remove the translation anyway, and the test would not show that the
    // status "none" does it.
    auto entry = rig.add(a);
    entry->downloadedConvertedAt = 7;
    entry->downloadedTranslatedAt = 3;
    velmo::test::writeBytes(rig.store->translationFile("a1"), "{}");
    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QVERIFY(!QFile::exists(rig.store->translationFile("a1")));
    QCOMPARE(entry->downloadedTranslatedAt, std::nullopt);
}

void TestSyncService::signOutDuringDownloadLeavesNoFiles()
{
    Rig rig;
    Json a = FakeVelmo::article("a1", 1, 7);
    a["cover_at"] = 3;
    rig.fake.putArticle(a, FakeVelmo::content("x", {"f.png"}));
    rig.fake.files["/articles/a1/assets/f.png"] = "PNG";
    rig.add(a);
    // The wipe starts inside the hook but can only be waited for after the pass, so the task is
    // kept here. An empty value afterwards means the asset was never requested.
    std::optional<QCoro::Task<>> wiping;
    rig.fake.hook = [&](const RecordedRequest &r) -> std::optional<Reply> {
        if (r.decodedPath() == "/articles/a1/assets/f.png") {
            wiping.emplace(rig.store->clear()); // sign-out while the asset travels
            // The delay gives the wipe time to run while the download waits, and stays well under
            // the client's time limits, so the asset itself still arrives.
            return Reply::bytes(200, "PNG").withDelay(100ms);
        }
        return std::nullopt;
    };
    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QVERIFY(wiping);
    // A QCoro task can be moved but not copied. The checks below need the wipe to be finished, or
    // they might still see files it was about to remove.
    velmo::waitFor(std::move(*wiping)); // the wipe runs on the store's thread
    QVERIFY(!QDir(rig.store->articleDir("a1")).exists());
    QVERIFY(!QDir(rig.store->partialArticleDir("a1")).exists());
    // The pass must not write its library back after the wipe either, as that would restore the
    // data of the signed-out user.
    QVERIFY(!QFile::exists(rig.store->libraryFile()));
    // The pass gives up on the article after the asset and does not go on to its PDF.
    QCOMPARE(rig.fake.server.count("GET", "/articles/a1/pdf"), 0);
}

// Unlike at sign-out, the store stays open here and nobody wipes it. The pass itself has to notice
// that the article has left the library and must leave neither the finished nor the partial
// directory behind.
void TestSyncService::articleDeletedDuringDownloadLeavesNoFiles()
{
    Rig rig;
    rig.fake.putArticle(FakeVelmo::article("a1", 1, 7));
    rig.add(FakeVelmo::article("a1"));
    rig.fake.hook = [&](const RecordedRequest &r) -> std::optional<Reply> {
        if (r.decodedPath() == "/articles/a1/content")
            rig.library->articles.remove("a1"); // deleted by the user meanwhile
        return std::nullopt;
    };
    QCOMPARE(rig.pass(), SyncOutcome::ok);
    QVERIFY(!QDir(rig.store->articleDir("a1")).exists());
    QVERIFY(!QDir(rig.store->partialArticleDir("a1")).exists());
}

// Runs the tests under a QCoreApplication, which gives the HTTP traffic its event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestSyncService)
#include "tst_sync_service.moc"
