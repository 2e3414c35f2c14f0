// LibraryController over real HTTP and a library in a temporary directory: one sync run at a time
// with its rerun flag, the timer, the reading-state rule on saved progress, the reader's actions
// (refresh, discarded translation, open articles), dismissed uploads, server actions and their
// error codes, DOI matching and disposal.

#include "data/api_client.h"
#include "data/file_digest.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "fake_velmo.h"
#include "state/library_controller.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <random>

using namespace velmo;
using velmo::test::FakeVelmo;
using velmo::test::RecordedRequest;
using velmo::test::Reply;
using namespace std::chrono_literals;

namespace {

struct Rig
{
    explicit Rig(std::optional<QUrl> url = std::nullopt)
        : api(std::make_shared<ApiClient>(url.value_or(fake.server.url()), QStringLiteral("token"),
            ApiClient::UnauthorizedHandler{}, ApiTimeouts{2000ms, 4000ms}))
        , controller(api, store, [this] { return now; })
    { }
    qint64 now = 777; // the controller's clock
    QTemporaryDir dir;
    FakeVelmo fake;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(dir.path() + QStringLiteral("/library"));
    LibraryController controller;

    // Puts the article straight into the library, with no request, save or notification. The
    // returned pointer is the entry the library holds, so a test sees later changes through it and
    // can still read it after the article is removed.
    LocalArticlePtr add(const Json &article)
    {
        auto entry = std::make_shared<LocalArticle>(Article::fromJson(article));
        controller.library().addArticle(entry);
        return entry;
    }
    // Waits for a running pass and the reruns it owes. Call it before checking what a pass has
    // left behind, or before changing what the server answers.
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(!controller.syncing(), 5000); }
};

// A server address where nobody listens.
QUrl deadAddress()
{
    // Listening without a port number makes the system pick a free one. The probe closes when the
    // function returns, so connections to that port are refused at once instead of running into a
    // timeout.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
}

// An article converted at 7 with the given translation (translated at `translatedAt` unless 0).
Json downloadedArticle(const QString &status, qint64 translatedAt = 0)
{
    Json a = FakeVelmo::article(QStringLiteral("a1"), 1, 7);
    a["title"] = "Local title";
    a["translation"] = Json{{"status", json::toStd(status)}};
    // Without a stamp the key is left out altogether, as for a translation that has not been
    // finished yet.
    if (translatedAt)
        a["translation"]["translated_at"] = translatedAt;
    return a;
}

// The entry as the library holds it after a complete download of `article`.
LocalArticlePtr holdDownloaded(Rig &rig, const Json &article)
{
    auto entry = rig.add(article);
    // Equal stamps mean that the files here belong to the server's current conversion, so a pass
    // has no reason to fetch them again.
    entry->downloadedConvertedAt = entry->meta.convertedAt;
    // The two texts are markers: a test reads the files later to tell whether they were kept or
    // replaced.
    velmo::test::writeBytes(rig.store->contentFile(entry->meta.id), json::dump(FakeVelmo::content("old text")));
    velmo::test::writeBytes(rig.store->pdfFile(entry->meta.id), "%PDF-here");
    return entry;
}

// A staged copy of a PDF in the upload area, listed in the library.
PendingUpload stage(Rig &rig, const QString &name)
{
    // The file goes into the store's own upload area because dismissing an upload also deletes its
    // staged copy.
    const QString path = rig.store->root() + QStringLiteral("/uploads/") + name;
    velmo::test::writeBytes(path, "%PDF " + name.toUtf8());
    // The list gets a copy of this value. A change made later to the listed entry, such as an
    // error code, does not show in the one returned.
    const PendingUpload upload{path, name, std::nullopt};
    rig.controller.library().uploads.append(upload);
    return upload;
}

// How many times the article list was asked for.
int articleLists(Rig &rig)
{
    return rig.fake.server.count("GET", "/articles");
}

// Automatic sync on, with one article queued on the server, asked about every 20 ms (every `slow`
// once it has waited a minute); returns once the list was asked for twice.
void startAsking(Rig &rig, std::chrono::milliseconds slow)
{
    rig.fake.putArticle(FakeVelmo::article("a1"));
    rig.controller.setPendingPollIntervals(20ms, slow);
    rig.controller.startAutoSync();
    QTRY_VERIFY_WITH_TIMEOUT(articleLists(rig) >= 2, 10000);
}

// The list is not asked for again within 200 ms, in which asking every 20 ms would have asked
// several times: a short window to show that something does not happen.
void expectNoAsking(Rig &rig)
{
    const int asked = articleLists(rig);
    QTest::qWait(200);
    QCOMPARE(articleLists(rig), asked);
}

// Opens a second store on the same directory, so the result comes from the saved file and not from
// anything the rig's own store may hold.
LocalLibrary onDisk(const Rig &rig)
{
    return velmo::waitFor(LocalStore(rig.store->root()).load());
}

} // namespace

// Test data columns keep their values by meta type, and QFETCH checks that type when it reads
// them.
Q_DECLARE_METATYPE(std::optional<velmo::ReadingState>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestLibraryController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void syncDuringAPassCausesExactlyOneMorePass();
    void changesArePublishedOncePerTurn();
    void sortedViewFollowsChangesIncrementally();
    void syncPassPublishesWhatItChanged();
    void timerNeverStartsASecondConcurrentPass();
    void waitingConversionIsAskedAboutUntilReadable();
    void askingBacksOffAfterAMinute();
    void askingStopsWhileInactive();
    void noAskingWhileOffline();
    void initLoadsTheStoredLibrary();
    void saveProgressAppliesTheReadingStateRule_data();
    void saveProgressAppliesTheReadingStateRule();
    void setReadingStateIsManualAndSyncs();
    void refreshArticleAdoptsTheServerCopy_data();
    void refreshArticleAdoptsTheServerCopy();
    void refreshArticleFailuresChangeNothing_data();
    void refreshArticleFailuresChangeNothing();
    void discardTranslationFetchesItAgain();
    void discardTranslationOfWhatIsNotThere();
    void openArticleKeepsItsContentUntilEndReading();
    void dismissUploadForgetsItForGood();
    void dismissUploadWhoseFileIsGoneOrUnknown();
    void deleteAnswered404StillDeletesLocally();
    void deleteOfflineKeepsEverything();
    void serverActionErrorCodes_data();
    void serverActionErrorCodes();
    void importFromUrlAddsTheArticleOnce();
    void importFilesStagesAndRejects();
    void importSkipsBytesAlreadyHere_data();
    void importSkipsBytesAlreadyHere();
    void uploadedAndDownloadedArticlesKnowTheirDigest();
    void importDuringTheFirstLoadLandsInTheLoadedLibrary();
    void libraryIsClaimedForTheAccountSignedInLast();
    void isOnShelf_data();
    void isOnShelf();
    void disposeSilencesNotifications();
};

void TestLibraryController::syncDuringAPassCausesExactlyOneMorePass()
{
    Rig rig;
    bool slow = true;
    // Only the first request for the article list is held back, for 300 ms. That leaves time for
    // the other calls to arrive during the first pass, while the rerun is answered at once.
    rig.fake.hook = [&](const RecordedRequest &r) -> std::optional<Reply> {
        if (slow && r.decodedPath() == "/articles") {
            slow = false;
            return Reply::json(200, Json::array()).withDelay(300ms);
        }
        return std::nullopt;
    };
    QList<int> passesSeenAtEnd;
    // Each waiter notes how many passes the server had seen when its own `sync()` returned. The
    // lambda has a name because a coroutine reaches its captures through the lambda object, which
    // must live until the last waiter has finished.
    auto waiter = [&]() -> QCoro::Task<> {
        co_await rig.controller.sync();
        passesSeenAtEnd.append(rig.fake.server.count("GET", "/articles"));
    };
    auto first = waiter();
    // A QCoro task runs until its first suspension as soon as it is called, so the pass is under
    // way before anything is awaited.
    QVERIFY(rig.controller.syncing());
    // The second request is the one for the article list, the slow one; the first asks for the
    // annotations.
    QVERIFY(rig.fake.server.waitForRequests(2)); // the first pass is waiting for the server
    // Three calls during one pass set the same rerun flag, so together they ask for one more pass,
    // not three.
    auto second = waiter();
    auto third = waiter();
    auto fourth = waiter();
    velmo::waitFor(std::move(first));
    velmo::waitFor(std::move(second));
    velmo::waitFor(std::move(third));
    velmo::waitFor(std::move(fourth));
    // Every caller waits until the rerun is over, the first one included. A caller released after
    // the pass it had interrupted would have noted 1, and its change might not have been pushed
    // yet.
    QCOMPARE(passesSeenAtEnd, (QList<int>{2, 2, 2, 2}));
    QVERIFY(!rig.controller.syncing());
    QCOMPARE(rig.controller.lastOutcome(), SyncOutcome::ok);
    // Nothing may start a third pass later: a short window to show it does not happen.
    QTest::qWait(100);
    QCOMPARE(rig.fake.server.count("GET", "/articles"), 2);
}

void TestLibraryController::timerNeverStartsASecondConcurrentPass()
{
    Rig rig;
    int inFlight = 0;
    int most = 0;
    rig.fake.hook = [&](const RecordedRequest &r) -> std::optional<Reply> {
        // Counts a pass in at its first request and keeps the highest count seen. Two overlapping
        // passes would raise it to 2.
        if (r.decodedPath() == "/annotations") // the first request of every pass here
            most = std::max(most, ++inFlight);
        if (r.decodedPath() == "/articles") {
            // The pass has to be counted out before its answer arrives at 150 ms. The rerun can
            // start right after that answer, and its first request would otherwise look like an
            // overlap.
            QTimer::singleShot(120ms, [&] { --inFlight; }); // just before the delayed answer below
            return Reply::json(200, Json::array()).withDelay(150ms);
        }
        return std::nullopt;
    };
    // Several ticks fall into each pass, so the timer keeps asking for a pass while one is
    // running.
    rig.controller.setAutoSyncInterval(20ms);
    rig.controller.startAutoSync();
    // Ticks every 20 ms during passes of at least 150 ms each.
    QTRY_VERIFY_WITH_TIMEOUT(rig.fake.server.count("GET", "/articles") >= 3, 20000);
    // The timer has to stop before the wait, or further ticks would keep starting passes and
    // `settle()` might not see a pause.
    rig.controller.stopAutoSync();
    rig.settle();
    QCOMPARE(most, 1);
    QVERIFY(rig.fake.server.count("GET", "/articles") >= 3); // ticks during a pass became reruns
}

// While an article is queued on the server, automatic sync asks again at the short interval (the
// 30-second timer never ticks here); the pass that finds it converted downloads it, and the asking
// stops.
void TestLibraryController::waitingConversionIsAskedAboutUntilReadable()
{
    Rig rig;
    startAsking(rig, 1h);
    QTRY_VERIFY_WITH_TIMEOUT(articleLists(rig) >= 4, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.controller.pendingPollDelay() == 20ms, 10000);

    rig.fake.putArticle(FakeVelmo::article("a1", 1, 7), FakeVelmo::content("converted"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.controller.byId("a1")->downloadedConvertedAt == 7, 10000);
    rig.settle();
    QVERIFY(!rig.controller.pendingPollDelay());
    expectNoAsking(rig);
    rig.controller.stopAutoSync();
}

// A minute after the article was first seen waiting, the asking slows down; an article that starts
// waiting later is asked about at the short interval again.
void TestLibraryController::askingBacksOffAfterAMinute()
{
    Rig rig;
    startAsking(rig, 1h);
    rig.now += 59000;
    const int before = articleLists(rig);
    QTRY_VERIFY_WITH_TIMEOUT(articleLists(rig) >= before + 3, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.controller.pendingPollDelay() == 20ms, 10000);

    rig.now += 2000; // first seen waiting 61 s ago
    QTRY_VERIFY_WITH_TIMEOUT(rig.controller.pendingPollDelay() == 1h, 10000);
    rig.settle();
    expectNoAsking(rig);

    const int asked = articleLists(rig);
    rig.fake.putArticle(FakeVelmo::article("a2", 2));
    velmo::waitFor(rig.controller.sync());
    QTRY_VERIFY_WITH_TIMEOUT(rig.controller.pendingPollDelay() == 20ms, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(articleLists(rig) >= asked + 4, 10000);
    rig.controller.stopAutoSync();
}

// Automatic sync off (the window inactive): nothing is asked; back on, it asks at once and again.
void TestLibraryController::askingStopsWhileInactive()
{
    Rig rig;
    startAsking(rig, 20ms);
    // Between two passes, the next one already due: stopping cancels it.
    QTRY_VERIFY_WITH_TIMEOUT(rig.controller.pendingPollDelay(), 10000);
    rig.controller.stopAutoSync();
    QVERIFY(!rig.controller.pendingPollDelay());
    const int asked = articleLists(rig);
    expectNoAsking(rig);

    rig.controller.startAutoSync();
    QTRY_VERIFY_WITH_TIMEOUT(articleLists(rig) >= asked + 3, 10000);
    rig.controller.stopAutoSync();
    rig.settle();
}

// A server that cannot be reached is not asked every 2 seconds: the 30-second timer retries.
void TestLibraryController::noAskingWhileOffline()
{
    Rig rig(deadAddress());
    rig.add(FakeVelmo::article("a1"));
    rig.controller.setPendingPollIntervals(20ms, 20ms);
    rig.controller.startAutoSync();
    QTRY_VERIFY_WITH_TIMEOUT(rig.controller.lastOutcome() == SyncOutcome::offline, 10000);
    rig.settle();
    QVERIFY(!rig.controller.pendingPollDelay());
    rig.controller.stopAutoSync();
}

void TestLibraryController::initLoadsTheStoredLibrary()
{
    Rig rig;
    LocalLibrary stored;
    stored.addArticle(std::make_shared<LocalArticle>(Article::fromJson(FakeVelmo::article("a1"))));
    // Saved and awaited first, so the file is complete when `init()` reads it. The controller's
    // own library is still empty at this point.
    velmo::waitFor(rig.store->save(stored));
    QSignalSpy changed(&rig.controller, &LibraryController::changed);
    velmo::waitFor(rig.controller.init());
    // Loading gives one notification for the whole library, not one for each article.
    QCOMPARE(changed.size(), 1);
    QVERIFY(rig.controller.byId("a1"));
    QCOMPARE(rig.controller.articles().size(), 1);
}

void TestLibraryController::saveProgressAppliesTheReadingStateRule_data()
{
    // `mark` is the local mark, `serverState` the state that came with the article, and
    // `newAutoMark` says whether saving the position has to write a mark of its own.
    QTest::addColumn<std::optional<ReadingState>>("mark");
    QTest::addColumn<std::optional<ReadingState>>("serverState");
    QTest::addColumn<double>("percent");
    QTest::addColumn<std::optional<ReadingState>>("expectedMark");
    QTest::addColumn<bool>("newAutoMark");
    using S = ReadingState;
    using O = std::optional<ReadingState>;
    // Finishing an article replaces a wish to read it, but the next row keeps "abandoned": that
    // choice is the user's, and reading to the end does not undo it.
    QTest::newRow("want finished") << O(S::want) << O() << 1.0 << O(S::read) << true;
    QTest::newRow("abandoned stays") << O(S::abandoned) << O() << 1.0 << O(S::abandoned) << false;
    // The server already says "reading", and at 0.3 that is still right, so no local mark is
    // needed. In the next row nobody has said so yet, and 0.1 is enough to begin.
    QTest::newRow("server reading stays unmarked") << O() << O(S::reading) << 0.3 << O() << false;
    QTest::newRow("not started begins") << O() << O() << 0.1 << O(S::reading) << true;
    QTest::newRow("zero changes nothing") << O() << O() << 0.0 << O() << false;
}

void TestLibraryController::saveProgressAppliesTheReadingStateRule()
{
    QFETCH(std::optional<ReadingState>, mark);
    QFETCH(std::optional<ReadingState>, serverState);
    QFETCH(double, percent);
    QFETCH(std::optional<ReadingState>, expectedMark);
    QFETCH(bool, newAutoMark);
    Rig rig;
    Json a = FakeVelmo::article("a1");
    // The two sources are set apart: this one is part of the article's data from the server, while
    // the mark set below belongs to the local entry.
    if (serverState)
        a["reading_state"] = ReadingMark{*serverState, 1, false}.toJson();
    auto entry = rig.add(a);
    if (mark)
        entry->mark = ReadingMark{*mark, 2, false};
    QSignalSpy changed(&rig.controller, &LibraryController::changed);

    // The last number is the time of the position. An automatic mark takes over this 500 and not
    // the controller's 777, so mark and position carry the same time.
    const Progress progress{4, 2, percent, 500};
    velmo::waitFor(rig.controller.saveProgress("a1", progress));
    QCOMPARE(entry->progress, progress);
    QVERIFY(entry->progressDirty);
    QCOMPARE(entry->mark.has_value(), expectedMark.has_value());
    if (expectedMark)
        QCOMPARE(entry->mark->state, *expectedMark);
    // Only a mark that the rule has just written needs pushing. One that was kept or is absent
    // must not become dirty.
    QCOMPARE(entry->markDirty, newAutoMark);
    if (newAutoMark)
        QCOMPARE(*entry->mark, (ReadingMark{*expectedMark, 500, true}));
    // Position and mark change together and are announced once.
    QCOMPARE(changed.size(), 1);
    QVERIFY(!rig.controller.syncing()); // saving a position does not sync
    // The dirty flag is saved with the position. Since no pass follows, this is what lets a later
    // one, even after a restart, know that there is something to push.
    QVERIFY(velmo::waitFor(rig.store->load()).articles.value("a1")->progressDirty);
}

void TestLibraryController::setReadingStateIsManualAndSyncs()
{
    Rig rig;
    rig.fake.putArticle(FakeVelmo::article("a1"));
    auto entry = rig.add(FakeVelmo::article("a1"));
    velmo::waitFor(rig.controller.setReadingState("a1", ReadingState::abandoned));
    // A mark set by hand takes the controller's clock, and its last field is false, which tells it
    // from an automatic one.
    QCOMPARE(entry->mark, (ReadingMark{ReadingState::abandoned, 777, false}));
    // The call returns once the change is made and saved; the pass that pushes it is still
    // running.
    QVERIFY(rig.controller.syncing());
    rig.settle();
    QCOMPARE(rig.fake.server.count("PUT", "/articles/a1/state"), 1);
    QVERIFY(!entry->markDirty);
}

void TestLibraryController::refreshArticleAdoptsTheServerCopy_data()
{
    // `downloadedAt` is the stamp of the translation held here. The server's is 9 whenever its
    // status is "ready".
    QTest::addColumn<QString>("localStatus");
    QTest::addColumn<std::optional<qint64>>("downloadedAt");
    QTest::addColumn<QString>("serverStatus");
    QTest::addColumn<bool>("fetchesTranslation");
    using O = std::optional<qint64>;
    QTest::newRow("translation became ready") << "translating" << O() << "ready" << true;
    // The status is the same on both sides, so only the stamps, 5 here against 9 on the server,
    // show that the file is out of date. With 9 on both sides, as in the next row, nothing is
    // fetched.
    QTest::newRow("ready, but an older one here") << "ready" << O(5) << "ready" << true;
    QTest::newRow("ready and here already") << "ready" << O(9) << "ready" << false;
    QTest::newRow("still translating") << "queued" << O() << "translating" << false;
}

void TestLibraryController::refreshArticleAdoptsTheServerCopy()
{
    QFETCH(QString, localStatus);
    QFETCH(std::optional<qint64>, downloadedAt);
    QFETCH(QString, serverStatus);
    QFETCH(bool, fetchesTranslation);
    Rig rig;
    auto entry
        = holdDownloaded(rig, downloadedArticle(localStatus, localStatus == "ready" ? downloadedAt.value_or(0) : 0));
    entry->downloadedTranslatedAt = downloadedAt;
    // With a stamp there has to be a file too. Its content differs from the server's, so the check
    // at the end can tell whether it was replaced.
    if (downloadedAt)
        velmo::test::writeBytes(rig.store->translationFile("a1"), "{\"old\":true}");
    Json server = downloadedArticle(serverStatus, serverStatus == "ready" ? 9 : 0);
    server["title"] = "Server title";
    rig.fake.putArticle(server);
    rig.fake.files["/articles/a1/translation"] = "{\"new\":true}";
    // Answers the request for this one article with the new title and status. Other requests go to
    // the fake server's usual answers.
    rig.fake.hook = [&](const RecordedRequest &r) -> std::optional<Reply> {
        if (r.method == "GET" && r.decodedPath() == "/articles/a1")
            return Reply::json(200, server);
        return std::nullopt;
    };
    QSignalSpy changed(&rig.controller, &LibraryController::changed);

    velmo::waitFor(rig.controller.refreshArticle("a1"));
    QCOMPARE(entry->meta.title, std::optional<QString>("Server title"));
    QCOMPARE(entry->meta.translation.status, serverStatus);
    // At least one, because the pass that fetches a translation may announce further changes.
    QVERIFY(changed.size() >= 1);
    QCOMPARE(onDisk(rig).articles.value("a1")->meta.title, std::optional<QString>("Server title"));
    // A pass runs (and is waited for) only when a ready translation is missing here.
    QVERIFY(!rig.controller.syncing());
    // Each pass asks for the article list once, so this count is the number of passes.
    QCOMPARE(rig.fake.server.count("GET", "/articles"), fetchesTranslation ? 1 : 0);
    if (fetchesTranslation) {
        QCOMPARE(velmo::test::readText(rig.store->translationFile("a1")), "{\"new\":true}");
        QCOMPARE(entry->downloadedTranslatedAt, std::optional<qint64>(9));
    }
}

void TestLibraryController::refreshArticleFailuresChangeNothing_data()
{
    // A number is the status the server answers with; the words choose a special case in the hook.
    QTest::addColumn<QString>("failure");
    QTest::newRow("article not found") << "404";
    QTest::newRow("server error") << "500";
    QTest::newRow("refused session") << "401";
    QTest::newRow("connection cut") << "cut";
    QTest::newRow("deleted during the request") << "deleted";
}

void TestLibraryController::refreshArticleFailuresChangeNothing()
{
    QFETCH(QString, failure);
    Rig rig;
    auto entry = holdDownloaded(rig, downloadedArticle("translating"));
    Json server = downloadedArticle("ready", 9);
    server["title"] = "Server title";
    rig.fake.hook = [&](const RecordedRequest &r) -> std::optional<Reply> {
        if (r.decodedPath() != "/articles/a1")
            return std::nullopt;
        // The answer itself would be valid, but the connection ends after five bytes. An
        // incomplete answer must count as a failure and not be read in part.
        if (failure == "cut")
            return Reply::json(200, server).cutAfterBytes(5);
        // The hook runs while the controller waits for its answer, so the article disappears
        // between request and reply. The reply is a good one, yet it must not bring the article
        // back.
        if (failure == "deleted") {
            rig.controller.library().removeArticle("a1");
            return Reply::json(200, server);
        }
        return Reply::json(failure.toInt(), Json{{"detail", "boom"}});
    };
    QSignalSpy changed(&rig.controller, &LibraryController::changed);

    velmo::waitFor(rig.controller.refreshArticle("a1")); // never throws
    // `entry` keeps the object alive after a removal, so these two checks also hold for the
    // "deleted" row: a late answer does not write into an entry that has left the library.
    QCOMPARE(entry->meta.title, std::optional<QString>("Local title"));
    QCOMPARE(entry->meta.translation.status, "translating");
    QCOMPARE(bool(rig.controller.byId("a1")), failure != "deleted");
    QCOMPARE(changed.size(), 0);
    QVERIFY(!rig.controller.syncing());
    // Nothing was saved before in this rig, so a library file would mean that the failed refresh
    // had written one.
    QVERIFY(!QFile::exists(rig.store->libraryFile()));
    // One request means no second attempt and no pass after the failure.
    QCOMPARE(rig.fake.server.requests().size(), 1);
}

// The reader found the translation file unusable: it goes, and the next pass brings it again.
void TestLibraryController::discardTranslationFetchesItAgain()
{
    Rig rig;
    const Json article = downloadedArticle("ready", 9);
    rig.fake.putArticle(article);
    rig.fake.files["/articles/a1/translation"] = "{\"good\":true}";
    // The content is current, so the translation is the one thing the later pass has to fetch.
    auto entry = holdDownloaded(rig, article);
    entry->downloadedTranslatedAt = 9;
    velmo::test::writeBytes(rig.store->translationFile("a1"), "{broken");

    velmo::waitFor(rig.controller.discardTranslation("a1"));
    QVERIFY(!QFile::exists(rig.store->translationFile("a1")));
    // The stamp has to go together with the file. Were it still 9, equal to the server's, the next
    // pass would take the translation as present and not fetch it.
    QCOMPARE(entry->downloadedTranslatedAt, std::nullopt);
    // The saved library must forget the stamp too, or a restart would bring it back without its
    // file.
    QCOMPARE(onDisk(rig).articles.value("a1")->downloadedTranslatedAt, std::nullopt);
    QVERIFY(!rig.controller.syncing()); // it only saves
    QVERIFY(QFile::exists(rig.store->contentFile("a1")));

    velmo::waitFor(rig.controller.sync());
    QCOMPARE(velmo::test::readText(rig.store->translationFile("a1")), "{\"good\":true}");
    QCOMPARE(entry->downloadedTranslatedAt, std::optional<qint64>(9));
    // A single request, made by the pass: discarding fetched nothing itself.
    QCOMPARE(rig.fake.server.count("GET", "/articles/a1/translation"), 1);
}

// A translation file already gone, or an article that is not in the library, is no error; other
// articles keep their translations.
void TestLibraryController::discardTranslationOfWhatIsNotThere()
{
    Rig rig;
    auto entry = holdDownloaded(rig, downloadedArticle("ready", 9));
    entry->downloadedTranslatedAt = 9;

    velmo::waitFor(rig.controller.discardTranslation("a1")); // the file was never written
    // The stamp is cleared even though there was no file to delete. That is the useful outcome,
    // since the next pass can then fetch the translation.
    QCOMPARE(entry->downloadedTranslatedAt, std::nullopt);

    // Puts the entry back to a complete translation, so that the next call has something it could
    // wrongly remove.
    entry->downloadedTranslatedAt = 9;
    velmo::test::writeBytes(rig.store->translationFile("a1"), "{}");
    velmo::waitFor(rig.controller.discardTranslation("missing"));
    QCOMPARE(entry->downloadedTranslatedAt, std::optional<qint64>(9));
    QVERIFY(QFile::exists(rig.store->translationFile("a1")));
    QVERIFY(!rig.controller.byId("missing"));
    QVERIFY(!rig.controller.syncing());
}

// While the reader shows an article, a new conversion waits; closing it syncs and brings it.
void TestLibraryController::openArticleKeepsItsContentUntilEndReading()
{
    Rig rig;
    // The copy here was converted at 5 and the server's at 7, so without a reader a pass would
    // fetch the new content.
    auto entry = holdDownloaded(rig, FakeVelmo::article("a1", 1, 5));
    rig.fake.putArticle(FakeVelmo::article("a1", 1, 7), FakeVelmo::content("new text"));
    QSignalSpy changed(&rig.controller, &LibraryController::changed);

    rig.controller.beginReading("a1");
    QVERIFY(rig.controller.library().openIds.contains("a1"));
    QVERIFY(!rig.controller.syncing()); // opening neither syncs nor notifies
    QCOMPARE(changed.size(), 0);
    velmo::waitFor(rig.controller.sync());
    // The pass takes over the server's stamp but leaves the downloaded one at 5. That difference
    // is what tells a later pass that the content is still due.
    QCOMPARE(entry->meta.convertedAt, std::optional<qint64>(7));
    QCOMPARE(entry->downloadedConvertedAt, std::optional<qint64>(5));
    QVERIFY(velmo::test::readText(rig.store->contentFile("a1")).contains("old text"));
    // The new content is not even requested while the article is open, so the text does not change
    // under the reader.
    QCOMPARE(rig.fake.server.count("GET", "/articles/a1/content"), 0);

    rig.controller.endReading("a1");
    QVERIFY(!rig.controller.library().openIds.contains("a1"));
    // The id has to leave `openIds` before this pass starts, or the pass would hold the content
    // back once more.
    QVERIFY(rig.controller.syncing());
    rig.settle();
    QCOMPARE(entry->downloadedConvertedAt, std::optional<qint64>(7));
    QVERIFY(velmo::test::readText(rig.store->contentFile("a1")).contains("new text"));
    QCOMPARE(velmo::test::readText(rig.store->pdfFile("a1")), "%PDF-here"); // kept, not fetched again

    // Closing an article that was never open still asks for a pass.
    rig.controller.endReading("other");
    // The pass does not depend on whether the id was open, so an unknown id is harmless here.
    QVERIFY(rig.controller.syncing());
    rig.settle();
}

// A dismissed upload leaves the list, its staged copy and the file on disk, and is never sent.
void TestLibraryController::dismissUploadForgetsItForGood()
{
    Rig rig;
    const PendingUpload first = stage(rig, "first.pdf");
    const PendingUpload refused = stage(rig, "refused.pdf");
    // Changes the entry in the list only. `refused` is an earlier copy without the error, which is
    // why `marked` is built below to equal the listed entry.
    rig.controller.library().uploads.last().error = QStringLiteral("file_too_large");
    const PendingUpload kept = stage(rig, "kept.pdf");
    QSignalSpy changed(&rig.controller, &LibraryController::changed);

    velmo::waitFor(rig.controller.dismissUpload(first));
    PendingUpload marked = refused;
    marked.error = QStringLiteral("file_too_large");
    velmo::waitFor(rig.controller.dismissUpload(marked));
    QCOMPARE(rig.controller.uploads(), QList<PendingUpload>{kept});
    QVERIFY(!QFile::exists(first.path));
    QVERIFY(!QFile::exists(refused.path));
    QVERIFY(QFile::exists(kept.path));
    // One notification for each of the two dismissals.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(onDisk(rig).uploads, QList<PendingUpload>{kept});
    // Dismissing only saves. The server never had these files, so there is nothing to tell it.
    QVERIFY(!rig.controller.syncing());

    // The pass uploads what is still listed. One POST, with the name of the kept file in its body,
    // shows that the dismissed ones were not sent; after it the list is empty.
    velmo::waitFor(rig.controller.sync());
    const QList<RecordedRequest> posts = rig.fake.server.requests("POST", "/articles");
    QCOMPARE(posts.size(), 1);
    QVERIFY(posts.first().body.contains("kept.pdf"));
    QVERIFY(rig.controller.uploads().isEmpty());
}

void TestLibraryController::dismissUploadWhoseFileIsGoneOrUnknown()
{
    Rig rig;
    const PendingUpload vanished = stage(rig, "vanished.pdf");
    const PendingUpload kept = stage(rig, "kept.pdf");
    // Removes the staged copy behind the controller's back, so dismissing finds no file to delete.
    // The entry must leave the list all the same.
    QVERIFY(QFile::remove(vanished.path));

    velmo::waitFor(rig.controller.dismissUpload(vanished));
    QCOMPARE(rig.controller.uploads(), QList<PendingUpload>{kept});

    // One that is no longer listed (dismissed twice, or uploaded meanwhile) changes nothing else.
    velmo::waitFor(rig.controller.dismissUpload(vanished));
    QCOMPARE(rig.controller.uploads(), QList<PendingUpload>{kept});
    // The unknown upload must not be taken for the one that is left, neither in the list nor on
    // disk.
    QVERIFY(QFile::exists(kept.path));
    QCOMPARE(onDisk(rig).uploads, QList<PendingUpload>{kept});
}

void TestLibraryController::deleteAnswered404StillDeletesLocally()
{
    Rig rig;
    rig.add(FakeVelmo::article("a1"));
    rig.add(FakeVelmo::article("a2"));
    velmo::test::writeBytes(rig.store->contentFile("a1"), "{}");
    auto &library = rig.controller.library();
    // One highlight for each article, so the check below can tell a cleanup limited to a1 from one
    // that empties the map.
    library.highlights.insert("h1", Highlight{"h1", "a1", {}, "t", 1, 1, false});
    library.highlights.insert("h2", Highlight{"h2", "a2", {}, "t", 1, 1, false});
    QSignalSpy changed(&rig.controller, &LibraryController::changed);

    // No value means success. A 404 says that the article is already gone from the server, which
    // is what the caller wanted, so the local part goes ahead.
    QCOMPARE(velmo::waitFor(rig.controller.deleteArticle("a1")), std::nullopt); // not on the server: 404
    QVERIFY(!rig.controller.byId("a1"));
    QVERIFY(library.deletedIds.contains("a1"));
    // The highlights of a deleted article leave the map entirely. `keys()` would still list a
    // tombstone.
    QCOMPARE(library.highlights.keys(), QList<QString>{"h2"});
    // The whole folder of the article goes, not just the content file written above.
    QVERIFY(!QDir(rig.store->articleDir("a1")).exists());
    QVERIFY(!velmo::waitFor(rig.store->load()).articles.contains("a1"));
    QVERIFY(changed.size() >= 1);
}

void TestLibraryController::deleteOfflineKeepsEverything()
{
    Rig rig(deadAddress());
    rig.add(FakeVelmo::article("a1"));
    velmo::test::writeBytes(rig.store->contentFile("a1"), "{}");
    // The server has to answer before anything is removed here. Without a connection the action
    // ends with this code, and entry and files stay as they were.
    QCOMPARE(velmo::waitFor(rig.controller.deleteArticle("a1")), QString("needs_connection"));
    QVERIFY(rig.controller.byId("a1"));
    QVERIFY(QFile::exists(rig.store->contentFile("a1")));
}

void TestLibraryController::serverActionErrorCodes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    // The answer carries the detail "invalid_url" in every row. A 401 ignores it and gives the
    // session code; 422 and 500 pass it on.
    QTest::newRow("refused session") << 401 << "invalid_session";
    QTest::newRow("server code") << 422 << "invalid_url";
    QTest::newRow("server failure") << 500 << "invalid_url";
}

void TestLibraryController::serverActionErrorCodes()
{
    QFETCH(int, status);
    QFETCH(QString, code);
    Rig rig;
    rig.fake.hook = [&](const RecordedRequest &) -> std::optional<Reply> {
        // The same answer goes to every route, so the three actions must turn a failure into a
        // code in the same way.
        return Reply::json(status, Json{{"detail", "invalid_url"}});
    };
    QSignalSpy changed(&rig.controller, &LibraryController::changed);
    QCOMPARE(velmo::waitFor(rig.controller.importFromUrl("https://example.org/x.pdf")), code);
    QCOMPARE(velmo::waitFor(rig.controller.reconvert("a1")), code);
    QCOMPARE(velmo::waitFor(rig.controller.updateCsl("a1", Json::object())), code);
    // A failed action leaves the library alone, so listeners have nothing to redraw and no pass is
    // needed.
    QCOMPARE(changed.size(), 0);
    QVERIFY(rig.controller.articles().isEmpty());
    QVERIFY(!rig.controller.syncing());
}

void TestLibraryController::importFromUrlAddsTheArticleOnce()
{
    Rig rig(deadAddress());
    QCOMPARE(velmo::waitFor(rig.controller.importFromUrl("10.1000/x")), QString("needs_connection"));
    QVERIFY(rig.controller.articles().isEmpty());

    Rig online;
    online.fake.hook = [&](const RecordedRequest &r) -> std::optional<Reply> {
        if (r.decodedPath() == "/articles/from-url") {
            // The article has to be on the server as well. The pass that follows mirrors the
            // server's list and would otherwise remove what was just imported.
            online.fake.putArticle(FakeVelmo::article("u1"));
            return Reply::json(201, FakeVelmo::article("u1"));
        }
        return std::nullopt;
    };
    QCOMPARE(velmo::waitFor(online.controller.importFromUrl("10.1000/x")), std::nullopt);
    QCOMPARE(online.controller.articles().size(), 1);
    QVERIFY(online.controller.syncing());
    online.settle();
    // The pass meets the id again in the server's list and updates the entry that is there, so the
    // count stays at one.
    QCOMPARE(online.controller.articles().size(), 1);
}

void TestLibraryController::importFilesStagesAndRejects()
{
    Rig rig;
    const QString pdf = rig.dir.path() + "/paper.pdf";
    velmo::test::writeBytes(pdf, "%PDF-1.4");
    const QList<LibraryController::FilePair> rejected = velmo::waitFor(
        rig.controller.importFiles({{pdf, "Paper.pdf"}, {rig.dir.path() + "/missing.pdf", "Missing.pdf"}})).rejected;
    QCOMPARE(rejected, (QList<LibraryController::FilePair>{{rig.dir.path() + "/missing.pdf", "Missing.pdf"}}));
    QCOMPARE(rig.controller.uploads().size(), 1);
    QCOMPARE(rig.controller.uploads().first().filename, "Paper.pdf");
    QVERIFY(rig.controller.syncing());
    rig.settle();
    QVERIFY(rig.controller.uploads().isEmpty());
    QCOMPARE(rig.controller.articles().size(), 1);

    // Nothing staged: no save, no sync.
    Rig none;
    QVERIFY(!velmo::waitFor(none.controller.importFiles({{none.dir.path() + "/no.pdf", "no.pdf"}})).rejected.isEmpty());
    QVERIFY(!none.controller.syncing());
    QVERIFY(!QFile::exists(none.store->libraryFile()));
}

// A file is compared with the library by its bytes: the server's digest of an article, the one
// learned here, or an upload still staged, under any name; other bytes under a known name are new.
void TestLibraryController::importSkipsBytesAlreadyHere_data()
{
    QTest::addColumn<QString>("known"); // "server", "local", "staged" or "none"
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<QString>>("matches");
    const QByteArray same = "%PDF-1.4 same";
    QTest::newRow("the server's digest") << "server" << same << std::optional<QString>("a1");
    QTest::newRow("a digest learned here") << "local" << same << std::optional<QString>("a1");
    QTest::newRow("an upload still staged") << "staged" << same << std::optional<QString>();
    QTest::newRow("other bytes") << "server" << QByteArray("%PDF-1.4 other") << std::optional<QString>();
}

void TestLibraryController::importSkipsBytesAlreadyHere()
{
    QFETCH(QString, known);
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<QString>, matches);
    Rig rig;
    const QString digest = sha256Hex("%PDF-1.4 same");
    auto entry = rig.add(FakeVelmo::article("a1"));
    if (known == "server")
        entry->meta.sha256 = digest;
    else if (known == "local")
        entry->sha256 = digest;
    else if (known == "staged")
        rig.controller.library().uploads.append(PendingUpload{rig.dir.path() + "/staged.pdf", "Staged.pdf", {}, digest});
    const qsizetype uploadsBefore = rig.controller.uploads().size();
    const QString file = rig.dir.path() + "/Renamed copy.pdf";
    velmo::test::writeBytes(file, bytes);

    const LibraryController::ImportResult result
        = velmo::waitFor(rig.controller.importFiles({{file, "Renamed copy.pdf"}}));
    QVERIFY(result.rejected.isEmpty());
    const bool duplicate = known != "none" && bytes == "%PDF-1.4 same";
    if (duplicate) {
        QCOMPARE(result.duplicates,
            (QList<LibraryController::Duplicate>{{{file, "Renamed copy.pdf"}, matches}}));
        QCOMPARE(rig.controller.uploads().size(), uploadsBefore);
        // No second copy stays in the upload area, and nothing is sent.
        QCOMPARE(QDir(rig.store->uploadsDir()).entryList(QDir::Files), QStringList());
        QVERIFY(!rig.controller.syncing());
    } else {
        QVERIFY(result.duplicates.isEmpty());
        QCOMPARE(rig.controller.uploads().size(), uploadsBefore + 1);
        QCOMPARE(rig.controller.uploads().last().sha256, sha256Hex(bytes));
        rig.settle();
    }
    QVERIFY(QFile::exists(file)); // the user's file is never touched
}

// An uploaded file's entry keeps the staged copy's digest (the fake server sends none), and an
// article downloaded before digests were kept learns it from its PDF once: a later import of either
// file is recognised, also after the library was stored and loaded again.
void TestLibraryController::uploadedAndDownloadedArticlesKnowTheirDigest()
{
    Rig rig;
    auto old = holdDownloaded(rig, downloadedArticle("none"));
    rig.fake.putArticle(downloadedArticle("none"));
    const QString paper = rig.dir.path() + "/paper.pdf";
    velmo::test::writeBytes(paper, "%PDF-1.4 paper");
    QVERIFY(velmo::waitFor(rig.controller.importFiles({{paper, "Paper.pdf"}})).duplicates.isEmpty());
    rig.settle();
    QCOMPARE(rig.controller.uploads().size(), 0);
    QCOMPARE(rig.controller.articles().size(), 2);
    QCOMPARE(old->sha256, sha256Hex("%PDF-here"));

    Rig reloaded;
    reloaded.store = std::make_shared<LocalStore>(rig.store->root());
    LibraryController again(reloaded.api, reloaded.store);
    velmo::waitFor(again.init());
    const QString copy = rig.dir.path() + "/copy.pdf";
    velmo::test::writeBytes(copy, "%PDF-here");
    const LibraryController::ImportResult result
        = velmo::waitFor(again.importFiles({{paper, "Paper again.pdf"}, {copy, "Copy.pdf"}}));
    QCOMPARE(result.duplicates,
        (QList<LibraryController::Duplicate>{{{paper, "Paper again.pdf"}, QStringLiteral("up1")},
            {{copy, "Copy.pdf"}, QStringLiteral("a1")}}));
    QVERIFY(again.uploads().isEmpty());
}

// A library file that records no account is claimed for the account signed in last (and then
// written with it); one that records an account keeps it, and a pass with another account's session
// ends as otherAccount.
void TestLibraryController::libraryIsClaimedForTheAccountSignedInLast()
{
    Rig rig;
    rig.fake.accountId = QStringLiteral("u1");
    velmo::waitFor(rig.store->save(LocalLibrary{}));
    rig.controller.claimFor(QStringLiteral("u1"));
    velmo::waitFor(rig.controller.init());
    velmo::waitFor(rig.controller.sync());
    QCOMPARE(rig.controller.lastOutcome(), SyncOutcome::ok);
    QCOMPARE(rig.fake.server.count("GET", "/me"), 1);
    QCOMPARE(velmo::waitFor(rig.store->load()).accountId, std::optional<QString>("u1"));

    LibraryController later(rig.api, rig.store);
    later.claimFor(QStringLiteral("u2")); // the preferences name someone else now
    velmo::waitFor(later.init());
    QCOMPARE(later.library().accountId, std::optional<QString>("u1"));
    rig.fake.accountId = QStringLiteral("u2");
    velmo::waitFor(later.sync());
    QCOMPARE(later.lastOutcome(), SyncOutcome::otherAccount);
    QCOMPARE(rig.fake.server.count("GET", "/articles"), 1); // only the first pass got that far

    Rig nobody;
    nobody.controller.claimFor(QString());
    velmo::waitFor(nobody.controller.init());
    QCOMPARE(nobody.controller.library().accountId, std::nullopt);
}

// The shell is usable before the stored library has loaded: a file dropped then is staged into the
// loaded library (not into the empty one the load replaces), and no save of the empty one reaches
// the disk before the load has read it.
void TestLibraryController::importDuringTheFirstLoadLandsInTheLoadedLibrary()
{
    Rig rig(deadAddress());
    const QString pdf = rig.dir.path() + "/paper.pdf";
    velmo::test::writeBytes(pdf, "%PDF-1.4");
    LocalLibrary stored;
    for (int i = 1; i <= 3000; ++i)
        stored.addArticle(
            std::make_shared<LocalArticle>(Article::fromJson(FakeVelmo::article(QStringLiteral("a%1").arg(i)))));
    // Still being written when the load starts: the load queues behind it and takes a while.
    auto saving = rig.store->save(stored);

    auto loading = rig.controller.init();
    QVERIFY(rig.controller.loading());
    QVERIFY(velmo::waitFor(rig.controller.importFiles({{pdf, "Paper.pdf"}})).rejected.isEmpty());
    velmo::waitFor(std::move(loading));
    velmo::waitFor(std::move(saving));
    QVERIFY(rig.controller.byId("a1"));
    QCOMPARE(rig.controller.uploads().size(), 1);
    rig.settle();

    LocalStore reopened(rig.store->root());
    const LocalLibrary onDisk = velmo::waitFor(reopened.load());
    QCOMPARE(onDisk.articles.size(), 3000);
    QCOMPARE(onDisk.uploads.size(), 1);
}

void TestLibraryController::isOnShelf_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<std::optional<QString>>("asked");
    QTest::addColumn<bool>("found");
    using O = std::optional<QString>;
    // Both sides are trimmed, put in lower case and freed of one prefix before they are compared.
    // Here both become 10.1000/abc.
    QTest::newRow("resolver in capitals vs doi: prefix")
        << "HTTPS://DOI.ORG/10.1000/ABC" << O("doi:10.1000/abc") << true;
    QTest::newRow("http resolver") << "http://doi.org/10.1/x" << O(" 10.1/X ") << true;
    QTest::newRow("old dx host over http") << "http://dx.doi.org/10.1/x" << O("10.1/x") << true;
    // The dx host is removed only with http. With https the stored value stays a full address and
    // does not equal 10.1/x.
    QTest::newRow("old dx host over https is kept") << "https://dx.doi.org/10.1/x" << O("10.1/x") << false;
    QTest::newRow("only one prefix removed") << "doi:https://doi.org/10.1/x" << O("10.1/x") << false;
    QTest::newRow("different doi") << "10.1/x" << O("10.1/y") << false;
    QTest::newRow("absent asks nothing") << "" << O() << false;
    // Both sides end up empty and would be equal. An empty DOI identifies nothing, so it must not
    // match.
    QTest::newRow("empty after prefix") << "doi:" << O("doi:") << false;
}

void TestLibraryController::isOnShelf()
{
    QFETCH(QString, stored);
    QFETCH(std::optional<QString>, asked);
    QFETCH(bool, found);
    Rig rig;
    // The search passes over this article before it can reach a1, so an article without a `csl`
    // record must be skipped and not stop it.
    rig.add(FakeVelmo::article("bare")); // no record at all
    Json a = FakeVelmo::article("a1");
    a["csl"] = Json{{"title", "T"}, {"DOI", json::toStd(stored)}};
    rig.add(a);
    QCOMPARE(rig.controller.isOnShelf(asked), found);
}

void TestLibraryController::disposeSilencesNotifications()
{
    Rig rig;
    rig.fake.hook = [](const RecordedRequest &r) -> std::optional<Reply> {
        // The delay keeps the pass running long enough to dispose of the controller in the middle
        // of it.
        if (r.decodedPath() == "/articles")
            return Reply::json(503, Json{{"detail", "down"}}).withDelay(100ms);
        return std::nullopt;
    };
    QSignalSpy changed(&rig.controller, &LibraryController::changed);
    auto run = rig.controller.sync();
    // Starting the pass may already have notified. Clearing leaves only what comes after
    // `dispose()`.
    changed.clear();
    rig.controller.dispose();
    velmo::waitFor(std::move(run));
    // The pass still runs to its end and records its result, so a caller waiting for it is
    // released. A 503 from the server counts as being offline.
    QCOMPARE(rig.controller.lastOutcome(), SyncOutcome::offline);
    QCOMPARE(changed.size(), 0);
    // A disposed controller does not start its timer again, so no new pass can begin.
    rig.controller.startAutoSync();
    QVERIFY(!rig.controller.autoSyncActive());
    QVERIFY(!rig.controller.syncing());
}

// Several changes in one turn of the event loop come out as one change set, with net results:
// added then removed is nothing, removed then added again is a change.
void TestLibraryController::changesArePublishedOncePerTurn()
{
    Rig rig(deadAddress());
    rig.add(FakeVelmo::article("kept", 1));
    rig.add(FakeVelmo::article("gone", 2));
    QSignalSpy published(&rig.controller, &LibraryController::libraryChanged);
    QCoreApplication::processEvents(); // the turn ends: adding through library() alone notifies nobody
    QCOMPARE(published.size(), 0);
    rig.controller.notifyListeners();
    QTRY_COMPARE(published.size(), 1);
    published.clear();

    LocalLibrary &library = rig.controller.library();
    library.addArticle(std::make_shared<LocalArticle>(Article::fromJson(FakeVelmo::article("brief", 3))));
    library.removeArticle("brief");
    library.removeArticle("gone");
    library.noteChanged("kept");
    library.removeArticle("kept");
    library.addArticle(std::make_shared<LocalArticle>(Article::fromJson(FakeVelmo::article("kept", 1))));
    rig.controller.notifyListeners();
    rig.controller.notifyListeners();
    QCOMPARE(published.size(), 0); // not before the turn ends
    QTRY_COMPARE(published.size(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(published.size(), 1);
    const auto changes = published.at(0).at(0).value<LibraryChangeSet>();
    QVERIFY(changes.added.isEmpty());
    QCOMPARE(changes.removed, QSet<QString>{"gone"});
    QCOMPARE(changes.changed, QSet<QString>{"kept"});
    QVERIFY(!changes.reset);
}

// The newest-first view kept entry by entry equals a full sort after any mix of changes, including
// a createdAt that changes and equal stamps (ordered by id).
void TestLibraryController::sortedViewFollowsChangesIncrementally()
{
    Rig rig(deadAddress());
    const auto ids = [](const QList<LocalArticlePtr> &list) {
        QStringList out;
        for (const LocalArticlePtr &entry : list)
            out.append(entry->meta.id);
        return out;
    };
    LocalLibrary &library = rig.controller.library();
    // A fixed seed gives the same sequence in every run, so a failure can be repeated.
    std::mt19937 random(12345);
    // 200 articles share 50 possible stamps, so many are equal and the order by id is put to the
    // test.
    for (int i = 0; i < 200; ++i)
        rig.add(FakeVelmo::article(QStringLiteral("a%1").arg(i), qint64(random() % 50)));
    // `sorted()` sorts from scratch and serves as the reference for the view that the controller
    // keeps up to date.
    QCOMPARE(ids(rig.controller.articles()), ids(library.sorted()));
    for (int round = 0; round < 300; ++round) {
        // The range goes beyond the 200 ids added at first, so some removals hit nothing and some
        // additions bring an article that was not there before.
        const QString id = QStringLiteral("a%1").arg(random() % 260);
        switch (random() % 3) {
        case 0:
            library.removeArticle(id);
            break;
        case 1:
            if (!library.articles.contains(id))
                rig.add(FakeVelmo::article(id, qint64(random() % 50)));
            break;
        default:
            if (const LocalArticlePtr entry = library.articles.value(id)) {
                entry->meta.createdAt = qint64(random() % 50);
                // The stamp was changed inside the entry, where the library cannot notice it.
                // Without this call the view would keep the article at its old place.
                library.noteChanged(id);
            }
        }
        // Reading the view only every seventh round lets several changes pile up, possibly to the
        // same article, so that they have to be taken in together.
        if (round % 7 == 0)
            QCOMPARE(ids(rig.controller.articles()), ids(library.sorted()));
    }
    // The last check inside the loop falls on round 294; this one covers the rounds after it.
    QCOMPARE(ids(rig.controller.articles()), ids(library.sorted()));
}

// A pass that mirrors the server publishes the ids it added, changed and removed.
void TestLibraryController::syncPassPublishesWhatItChanged()
{
    Rig rig;
    for (const char *id : {"a1", "a2", "a3"})
        rig.fake.putArticle(FakeVelmo::article(id));
    velmo::waitFor(rig.controller.sync());
    // Lets the first pass publish its three additions before the spy is attached. Otherwise they
    // would be counted with the changes of the second pass.
    QCoreApplication::processEvents();
    QSignalSpy published(&rig.controller, &LibraryController::libraryChanged);
    Json renamed = FakeVelmo::article("a2");
    renamed["title"] = "Renamed";
    rig.fake.putArticle(renamed);
    rig.fake.articles.remove("a3");
    rig.fake.putArticle(FakeVelmo::article("a4"));
    velmo::waitFor(rig.controller.sync());
    QCoreApplication::processEvents(); // the last changes go out at the end of this turn
    // A pass can take several turns of the event loop and publish in each of them. Merging the
    // sets gives the net result, however it was divided.
    LibraryChangeSet all;
    for (const QList<QVariant> &signal : std::as_const(published))
        all.merge(signal.at(0).value<LibraryChangeSet>());
    QCOMPARE(all.added, QSet<QString>{"a4"});
    QCOMPARE(all.removed, QSet<QString>{"a3"});
    // a1 is the same on both sides and is in none of the sets: a pass does not report an article
    // merely because it met it.
    QCOMPARE(all.changed, QSet<QString>{"a2"});
}

// Runs on a QCoreApplication, whose event loop the timers, the HTTP traffic and the end-of-turn
// publications depend on.
QTEST_GUILESS_MAIN(TestLibraryController)
#include "tst_library_controller.moc"
