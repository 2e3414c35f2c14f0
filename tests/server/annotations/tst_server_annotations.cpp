// Annotation endpoints over real HTTP: records stored as sent, revisions, deletions as records,
// stale versions, highlights bound to their article, validation codes and isolation between accounts.

#include "data/annotations.h"
#include "pdf_samples.h"
#include "server_fixture.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

// The returned object doubles as the expected answer, because tests compare the server's reply
// with a second call using the same arguments. updatedAt decides which version of a record wins,
// so tests pick it to make an edit newer, equal or older.
Json work(const char *id, qint64 updatedAt, bool deleted = false)
{
    return Json{{"id", id}, {"name", "Thesis"}, {"style", "apa"}, {"updated_at", updatedAt}, {"deleted", deleted}};
}

// The end offset 9 and the text are read back by tests after storage and after deletion, so a
// change here must be matched there. articleId has to name an article of the sending account, or
// the server answers 404.
Json highlight(const char *id, qint64 updatedAt, const QString &articleId)
{
    return Json{{"id", id},
                {"article_id", json::toStd(articleId)},
                {"anchor", Json{{"start_block", 1}, {"start_offset", 2}, {"end_block", 1}, {"end_offset", 9}}},
                {"text", "marked words"},
                {"created_at", 10},
                {"updated_at", updatedAt},
                {"deleted", false}};
}

// An article of the account (queued for conversion), answering its id.
QString uploadArticle(ServerFixture &f, const Account &account)
{
    // A title of its own each time: the same bytes again would answer the article already stored.
    static int uploaded = 0;
    // The counter is static, so titles keep rising across fixtures in one run: the first upload is
    // "Paper 1", the second "Paper 2", whichever test asks.
    const QString title = QStringLiteral("Paper %1").arg(++uploaded);
    const HttpResult up = f.upload(account.access, makeArticlePdf({.pages = 1, .figure = false, .title = title}));
    // Any status but 201 gives an empty id. A caller that needs to tell a failed upload from a
    // later failure has to check for that, as highlightsFollowTheirArticle does.
    return up.status == 201 ? json::toQString(up.json()["id"].get<std::string>()) : QString();
}

// One element of a batch body. Its kind and id play the part that the two path segments play in a
// single PUT, so the id may differ from the one inside the record or be empty.
Json entry(const char *kind, const char *id, const Json &record)
{
    return Json{{"kind", kind}, {"id", id}, {"record", record}};
}

// Reads the counter through the API, so it sees what the running server reports and needs an
// access token that is still valid.
qint64 storageUsed(ServerFixture &f, const Account &a)
{
    return f.get(QStringLiteral("/me"), a.access).json()["storage_used_bytes"].get<qint64>();
}

// Sets the account's storage counter behind the server's back, as a crash between two writes of an
// older server could have left it.
void corruptCounter(ServerFixture &f, const Account &a, qint64 value)
{
    {
        // The connection has a name of its own so that it does not replace the default one. The
        // inner block destroys the query and the handle before removeDatabase, since Qt warns
        // about a connection that is still in use when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("corrupt"));
        db.setDatabaseName(f.dataDir() + QStringLiteral("/velmo.sqlite"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("UPDATE users SET storage_used = ? WHERE id = ?")));
        q.addBindValue(value);
        q.addBindValue(a.id);
        QVERIFY(q.exec());
        // An UPDATE that matches no row still succeeds. Without this check a wrong id would leave
        // the counter untouched and the repair test would prove nothing.
        QCOMPARE(q.numRowsAffected(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("corrupt"));
}

} // namespace

// Each test builds its own ServerFixture, so the revision numbers written into the checks count
// from zero and tests do not depend on their order. Slots ending in _data supply the rows for the
// test of the same name, which then runs once per row.
class TestServerAnnotations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changesAfterRevision()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const HttpResult put = f.send("PUT", QStringLiteral("/annotations/work/w1"), work("w1", 100), a.access);
        QCOMPARE(put.status, 200);
        // The answer to a PUT is the stored record itself, with no field added or dropped.
        QCOMPARE_JSON(put.json(), work("w1", 100));

        Json page = f.get(QStringLiteral("/annotations?since=0"), a.access).json();
        QCOMPARE_JSON(page["rev"], 1);
        QCOMPARE(page["items"].size(), size_t(1));
        QCOMPARE_JSON(page["items"][0]["kind"], "work");
        QCOMPARE_JSON(page["items"][0]["id"], "w1");
        QCOMPARE_JSON(page["items"][0]["deleted"], false);
        // A listed item holds the kind beside the record's own fields at one level, so fromJson
        // can take the whole item without unwrapping it.
        QCOMPARE(Work::fromJson(page["items"][0]).style, CitationStyle::apa);

        // An id with "/" travels percent-encoded in one path segment.
        const QString article = uploadArticle(f, a);
        // The body calls itself "ignored", yet the list below shows "h/1": the id in the path is
        // the one that counts.
        QCOMPARE(f.send("PUT", QStringLiteral("/annotations/highlight/h%2F1"), highlight("ignored", 200, article), a.access)
                     .status,
            200);
        // The bound is exclusive: since=1 leaves out the work stored as revision 1 and returns the
        // highlight stored as revision 2.
        page = f.get(QStringLiteral("/annotations?since=1"), a.access).json();
        QCOMPARE_JSON(page["rev"], 2);
        QCOMPARE(page["items"].size(), size_t(1));
        QCOMPARE_JSON(page["items"][0]["id"], "h/1");
        QCOMPARE(Highlight::fromJson(page["items"][0]).anchor.endOffset, 9);

        // A deletion is a record like any other change.
        QCOMPARE(f.send("PUT", QStringLiteral("/annotations/work/w1"), work("w1", 300, true), a.access).status, 200);
        page = f.get(QStringLiteral("/annotations?since=2"), a.access).json();
        // The deletion takes a new revision and moves the work from 1 to 3. That is why a client
        // that has already read up to 2 still learns of it.
        QCOMPARE_JSON(page["rev"], 3);
        QCOMPARE(page["items"].size(), size_t(1));
        QCOMPARE_JSON(page["items"][0]["deleted"], true);
        QCOMPARE_JSON(page["items"][0]["name"], "Thesis");

        // Nothing new after the latest revision; no "since" means everything.
        page = f.get(QStringLiteral("/annotations?since=3"), a.access).json();
        QVERIFY(page["items"].empty());
        QCOMPARE_JSON(page["rev"], 3);
        // Three changes give two items, since a record is listed once, at its latest revision: h/1
        // at 2 and w1 at 3.
        QCOMPARE(f.get(QStringLiteral("/annotations"), a.access).json()["items"].size(), size_t(2));
    }

    // Long change lists come in pages: each answer's "rev" continues the list, "more": true says to ask
    // again, and following "rev" as the client does fetches every change exactly once.
    void largeChangeListsArePaged()
    {
        // A page size of 3 makes seven records span several pages without having to store a large
        // number of them.
        ServerFixture f([](server::ServerConfig &c) { c.annotationPageItems = 3; });
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        QStringList expected;
        for (int i = 0; i < 7; ++i) {
            const QByteArray id = "w" + QByteArray::number(i);
            QCOMPARE(f.send("PUT", QStringLiteral("/annotations/work/") + QString::fromLatin1(id),
                          work(id.constData(), 100), a.access)
                         .status,
                200);
            expected.append(QString::fromLatin1(id));
        }
        // The eighth change. It lifts w0 from revision 1 to 8, so revision 1 no longer appears in
        // the list and the order becomes w1 to w6, then w0.
        QCOMPARE(f.send("PUT", QStringLiteral("/annotations/work/w0"), work("w0", 200, true), a.access).status, 200);
        expected.removeFirst();
        expected.append(QStringLiteral("w0")); // its newest change is the last one

        QStringList received;
        qint64 rev = 0;
        int pages = 0;
        // The limit of 10 pages ends the loop even if the server kept answering "more", so such an
        // error shows up as a failed check and not as a hanging test.
        for (bool more = true; more && pages < 10; ++pages) {
            const Json page = f.get(QStringLiteral("/annotations?since=%1").arg(rev), a.access).json();
            QVERIFY(page["items"].size() <= 3);
            for (const Json &item : page["items"])
                received.append(json::toQString(item["id"].get<std::string>()));
            // The revision must rise with each page. If it stood still, the next request would
            // fetch the same page again.
            QVERIFY(page["rev"].get<qint64>() > rev);
            rev = page["rev"].get<qint64>();
            more = page.value("more", false);
        }
        // The pages hold w1 to w3 (revisions 2 to 4), w4 to w6 (5 to 7) and w0 (8), so the client
        // asks with since 0, 4 and 7.
        QCOMPARE(pages, 3);
        QCOMPARE(received, expected);
        QCOMPARE(rev, 8);
        const Json last = f.get(QStringLiteral("/annotations?since=%1").arg(rev), a.access).json();
        QVERIFY(last["items"].empty());
        // The key is left out when there is nothing further, which is why the loop above reads it
        // with a default of false.
        QVERIFY(!last.contains("more"));
        QCOMPARE_JSON(last["rev"], 8);
    }

    void staleVersionKeepsNewer()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        QCOMPARE(f.send("PUT", QStringLiteral("/annotations/work/w1"), work("w1", 300, true), a.access).status, 200);
        // An older edit arriving late does not bring the deleted work back, and changes nothing.
        const HttpResult late = f.send("PUT", QStringLiteral("/annotations/work/w1"), work("w1", 200), a.access);
        // Losing to a newer version is not an error: the answer is 200 with the stored record,
        // from which the sender can take over the newer state.
        QCOMPARE(late.status, 200);
        QCOMPARE_JSON(late.json(), work("w1", 300, true));
        // The list after revision 1 is empty, so the late edit used up no revision and other
        // clients are not sent an unchanged record.
        QCOMPARE_JSON(f.get(QStringLiteral("/annotations?since=1"), a.access).json()["items"], Json::array());
        // The same time replaces (a retried push).
        Json renamed = work("w1", 300, true);
        // A changed name makes the replacement visible. Only a strictly older time loses: 200
        // against 300 is dropped, 300 against 300 is stored.
        renamed["name"] = "Renamed";
        QCOMPARE_JSON(f.send("PUT", QStringLiteral("/annotations/work/w1"), renamed, a.access).json()["name"], "Renamed");
    }

    // A highlight lives in one of the account's articles: one for an unknown article or for
    // another account's is refused as requests for such articles are, and deleting the article
    // deletes its highlights as changes that a client following the pages receives.
    void highlightsFollowTheirArticle()
    {
        // With two items per page, the three changes caused by deleting the article cross a page
        // border, so the test also covers a deletion that is split between pages.
        ServerFixture f([](server::ServerConfig &c) { c.annotationPageItems = 2; });
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const Account b = f.signUp(QStringLiteral("bruno@example.org"));
        const QString removed = uploadArticle(f, a);
        const QString kept = uploadArticle(f, a);
        const QString theirs = uploadArticle(f, b);
        QVERIFY(!removed.isEmpty() && !kept.isEmpty() && !theirs.isEmpty());

        // An article that does not exist and one that belongs to another account get the same
        // answer, so the reply does not reveal which ids other accounts hold. A record already
        // marked deleted gets no exemption from the check.
        for (const QString &elsewhere : {QStringLiteral("no-such-article"), theirs}) {
            Json deletion = highlight("hx", 100, elsewhere);
            deletion["deleted"] = true;
            for (const Json &record : {highlight("hx", 100, elsewhere), deletion}) {
                const HttpResult refused = f.send("PUT", QStringLiteral("/annotations/highlight/hx"), record, a.access);
                QCOMPARE(refused.status, 404);
                QCOMPARE(refused.detail(), QStringLiteral("article_not_found"));
            }
        }
        // The four refused requests left the revision at 0. The numbers further down rely on this.
        QCOMPARE_JSON(f.get(QStringLiteral("/annotations?since=0"), a.access).json()["rev"], 0);

        // These take revisions 1 to 3. The highlight of the kept article then takes 4 and the one
        // already deleted takes 5.
        for (const char *id : {"h1", "h2", "h3"})
            QCOMPARE(f.send("PUT", QStringLiteral("/annotations/highlight/") + QLatin1String(id),
                         highlight(id, 100, removed), a.access)
                         .status,
                200);
        QCOMPARE(f.send("PUT", QStringLiteral("/annotations/highlight/h4"), highlight("h4", 100, kept), a.access).status,
            200);
        Json gone = highlight("h5", 150, removed); // deleted already: it stays as it is
        gone["deleted"] = true;
        QCOMPARE(f.send("PUT", QStringLiteral("/annotations/highlight/h5"), gone, a.access).status, 200);
        QCOMPARE(f.request("DELETE", QStringLiteral("/articles/") + removed, {}, a.access).status, 200);

        // Every change after `since`, page after page as the client asks, by id; `rev` ends where
        // the client would ask from next time.
        qint64 rev = 0;
        // Collects pages into a map by id, so a record met twice would keep its later state. It
        // moves the outer rev along as it goes, and the checks after each call read the end
        // position from there.
        auto pull = [&](qint64 since) {
            QHash<QString, Json> received;
            rev = since;
            for (bool more = true; more;) {
                const Json page = f.get(QStringLiteral("/annotations?since=%1").arg(rev), a.access).json();
                // A revision that does not rise means nothing new, and leaving here also prevents
                // an endless loop should "more" stay true.
                if (page["rev"].get<qint64>() <= rev)
                    break;
                rev = page["rev"].get<qint64>();
                more = page.value("more", false);
                for (const Json &item : page["items"])
                    received.insert(json::toQString(item["id"].get<std::string>()), item);
            }
            return received;
        };
        // From the revision before the deletion: a change for each live highlight of the article.
        const QHash<QString, Json> removals = pull(5);
        // Deleting the article added revisions 6, 7 and 8 for h1 to h3. Had h5 been deleted a
        // second time, the list would end at 9.
        QCOMPARE(rev, 8);
        QStringList ids = removals.keys();
        // QHash gives its keys in no defined order, so they are sorted before the comparison.
        ids.sort();
        QCOMPARE(ids, (QStringList{"h1", "h2", "h3"}));
        for (const Json &item : removals) {
            const Highlight h = Highlight::fromJson(item);
            QVERIFY(h.deleted);
            QCOMPARE(h.articleId, removed);
            QCOMPARE(h.text, QStringLiteral("marked words"));
            // The highlights were sent with time 100. The deletion must carry a later time, or it
            // would lose to the version it is meant to replace when the two are compared by
            // updated_at.
            QVERIFY(h.updatedAt > 100);
        }
        // Nothing brings one back: a later edit is refused with its article.
        const HttpResult late
            = f.send("PUT", QStringLiteral("/annotations/highlight/h1"), highlight("h1", 1LL << 50, removed), a.access);
        // The edit's time, 1LL << 50, is far beyond the others, so age is not what stops it. A
        // stale edit would have been answered with 200 and the stored record.
        QCOMPARE(late.status, 404);
        QCOMPARE(late.detail(), QStringLiteral("article_not_found"));
        // Read from the start, the eight changes shrink to five records, one for each id: h4 at 4,
        // h5 at 5, and h1 to h3 at 6 to 8.
        const QHash<QString, Json> everything = pull(0);
        QCOMPARE(rev, 8);
        QCOMPARE(everything.size(), 5);
        for (auto it = everything.cbegin(); it != everything.cend(); ++it)
            QCOMPARE(it.value()["deleted"].get<bool>(), it.key() != QLatin1String("h4"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("detail");
        // A well-formed anchor for the excerpt row, so that the missing work is the fault that row
        // is about and not the anchor.
        const QByteArray anchor = R"("anchor":{"start_block":0,"start_offset":0,"end_block":0,"end_offset":1})";
        QTest::newRow("unknown kind") << "/annotations/note/n1" << QByteArray(R"({"id":"n1","updated_at":1})")
                                      << "unknown_annotation_type";
        QTest::newRow("no updated_at") << "/annotations/work/w1" << QByteArray(R"({"id":"w1","name":"x"})") << "updated_at_required";
        // A number with a fraction is treated like a missing one: the time has to be an integer.
        QTest::newRow("real updated_at") << "/annotations/work/w1" << QByteArray(R"({"id":"w1","updated_at":1.5})")
                                         << "updated_at_required";
        QTest::newRow("unknown colour") << "/annotations/collection/c1"
                                        << QByteArray(R"({"id":"c1","color":"red","updated_at":1})") << "invalid_color";
        // A value of the wrong type gets the same code as an unknown colour name, so a client has
        // one case to handle.
        QTest::newRow("colour not text") << "/annotations/collection/c1"
                                         << QByteArray(R"({"id":"c1","color":3,"updated_at":1})") << "invalid_color";
        QTest::newRow("ids not a list") << "/annotations/collection/c1"
                                        << QByteArray(R"({"id":"c1","article_ids":"a1","updated_at":1})")
                                        << "article_ids_must_be_list";
        QTest::newRow("highlight without anchor") << "/annotations/highlight/h1"
                                                  << QByteArray(R"({"id":"h1","article_id":"a","updated_at":1})")
                                                  << "invalid_annotation";
        // Article "a" was never uploaded, yet the answer is 400 and not 404: the record's form is
        // checked before its article is looked up.
        QTest::newRow("excerpt without work") << "/annotations/excerpt/e1"
                                              << QByteArray(R"({"id":"e1","article_id":"a",)" + anchor + R"(,"updated_at":1})")
                                              << "invalid_annotation";
        QTest::newRow("not json") << "/annotations/work/w1" << QByteArray("{nope") << "invalid_json";
        // This body is valid JSON, but a record has to be an object, so it shares the code of the
        // unreadable body.
        QTest::newRow("a list") << "/annotations/work/w1" << QByteArray("[]") << "invalid_json";
    }
    void refusals()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, detail);
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        // The body goes out as raw bytes, since a text such as {nope could not be built as a Json
        // value first.
        const HttpResult r = f.request("PUT", path, body, a.access);
        QCOMPARE(r.status, 400);
        QCOMPARE(r.detail(), detail);
        // A refused record raises no revision.
        QCOMPARE_JSON(f.get(QStringLiteral("/annotations?since=0"), a.access).json(), (Json{{"items", Json::array()}, {"rev", 0}}));
    }

    void collectionRoundTrip()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        // The null description and the repeated "a2" must come back as sent: the server neither
        // drops empty fields nor sorts or thins out the list. No article is uploaded here, so
        // unlike a highlight, a collection may name articles the account does not have.
        const Json collection{{"id", "c1"},         {"name", "Reading group"}, {"color", "purple"},
                              {"description", nullptr}, {"article_ids", Json::array({"a2", "a1", "a2"})},
                              {"created_at", 5},    {"updated_at", 6},         {"deleted", false}};
        QCOMPARE_JSON(f.send("PUT", QStringLiteral("/annotations/collection/c1"), collection, a.access).json(), collection);
        const Json item = f.get(QStringLiteral("/annotations?since=0"), a.access).json()["items"][0];
        const Collection decoded = Collection::fromJson(item);
        QCOMPARE(decoded.color, CollectionColor::purple);
        QCOMPARE(decoded.articleIds, (QStringList{QStringLiteral("a2"), QStringLiteral("a1"), QStringLiteral("a2")}));
        // "x" is not a number and -1 is below the first possible position; both are refused
        // instead of being read as 0, which would return the full list.
        QCOMPARE(f.get(QStringLiteral("/annotations?since=x"), a.access).detail(), QStringLiteral("invalid_since"));
        QCOMPARE(f.get(QStringLiteral("/annotations?since=-1"), a.access).detail(), QStringLiteral("invalid_since"));
    }

    // One batch: every entry is judged alone and answered in order; the valid ones are stored.
    void batchAnswersEachRecord()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const QString article = uploadArticle(f, a);
        // Stored beforehand as revision 1, so that the batch's version with time 400 meets a newer
        // one with time 500.
        QCOMPARE(f.send("PUT", QStringLiteral("/annotations/work/old"), work("old", 500), a.access).status, 200);
        const Json items = Json::array({
            entry("work", "w1", work("w1", 100)),
            entry("highlight", "h1", highlight("h1", 100, article)),
            entry("work", "old", work("old", 400)), // older than the stored version
            entry("note", "n1", Json{{"updated_at", 1}}),
            entry("work", "w2", Json{{"name", "x"}}),
            entry("highlight", "h2", highlight("h2", 100, QStringLiteral("not-mine"))),
            Json{{"kind", "work"}, {"id", "w3"}}, // no record
            "not an entry",
            entry("work", "", work("", 1)),
        });
        const HttpResult r = f.send("PUT", QStringLiteral("/annotations"), Json{{"items", items}}, a.access);
        // The request as a whole succeeds although six of its nine entries are refused, so a
        // client has to read the status of each result.
        QCOMPARE(r.status, 200);
        const Json results = r.json()["results"];
        // Results are matched to entries by position, so even an entry that is not an object, and
        // has no id to report, needs its own result.
        QCOMPARE(results.size(), items.size());
        const QList<std::pair<int, const char *>> expected{{200, ""}, {200, ""}, {200, ""},
            {400, "unknown_annotation_type"}, {400, "updated_at_required"}, {404, "article_not_found"},
            {400, "invalid_annotation"}, {400, "invalid_annotation"}, {400, "invalid_annotation_id"}};
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const Json &result = results[std::size_t(i)];
            QCOMPARE(result["status"].get<int>(), expected[i].first);
            // A stored entry has no detail to compare; the text in its pair is a filler.
            if (expected[i].first != 200)
                QCOMPARE(json::toQString(result["detail"].get<std::string>()), QString::fromLatin1(expected[i].second));
        }
        QCOMPARE_JSON(results[0]["id"], "w1");
        QCOMPARE_JSON(results[0]["record"], work("w1", 100));
        // Status 200 here does not mean that the sent version was stored. The record has time 500,
        // not 400, which tells the client that its edit lost.
        QCOMPARE_JSON(results[2]["record"], work("old", 500)); // the newer stored version answers
        // Stored: w1 and h1, one revision each, after the earlier "old".
        const Json page = f.get(QStringLiteral("/annotations?since=1"), a.access).json();
        // "old" holds revision 1, w1 takes 2 and h1 takes 3. Neither the stale version nor the
        // refused entries used up a number.
        QCOMPARE_JSON(page["rev"], 3);
        QCOMPARE(page["items"].size(), std::size_t(2));
        QCOMPARE_JSON(page["items"][0]["id"], "w1");
        QCOMPARE_JSON(page["items"][1]["id"], "h1");
    }

    void batchLimits_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        Json many = Json::array();
        // 501 is one more than the limit of 500 named in the expected detail. They all share the
        // id "w", so the limit counts entries and not distinct records.
        for (int i = 0; i < 501; ++i)
            many.push_back(entry("work", "w", work("w", i)));
        QTest::newRow("501 records") << QByteArray(json::dump(Json{{"items", many}})) << 413
                                     << QStringLiteral("too_many_annotations:500");
        QTest::newRow("no items") << QByteArray("{}") << 400 << QStringLiteral("items_required");
        QTest::newRow("items not a list") << QByteArray("{\"items\":{}}") << 400 << QStringLiteral("items_required");
        QTest::newRow("not json") << QByteArray("[") << 400 << QStringLiteral("invalid_json");
        // The padding alone is 4,194,304 bytes and the JSON around it takes the body past that.
        // The empty list is valid, so size is the sole ground for refusal.
        QTest::newRow("beyond 4 MB") << QByteArray(json::dump(Json{{"items", Json::array()}, {"pad", std::string(4 * 1024 * 1024, 'x')}}))
                                     << 413 << QStringLiteral("request_too_large");
    }
    void batchLimits()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, detail);
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const HttpResult r = f.request("PUT", QStringLiteral("/annotations"), body, a.access);
        QCOMPARE(r.status, status);
        QCOMPARE(r.detail(), detail);
        // Going over a limit refuses the request as a whole: none of the 501 valid records is
        // stored. This differs from a bad entry, which leaves its neighbours alone.
        QCOMPARE_JSON(f.get(QStringLiteral("/annotations?since=0"), a.access).json()["rev"], 0);
    }

    // Within a batch the quota counts what the batch already stored; deletions and smaller versions
    // always fit, also after a refusal.
    void batchStopsAtTheQuota()
    {
        // The sizes are chosen against the quota of 7000: two records with this name take a little
        // over 6000 and fit, a third would pass 9000 and does not.
        const std::string text(3000, 'x');
        auto big = [&](const char *id, qint64 at) {
            Json w = work(id, at);
            w["name"] = text;
            return w;
        };
        ServerFixture f([](server::ServerConfig &c) { c.storageQuotaBytes = 7000; });
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        QCOMPARE(f.send("PUT", QStringLiteral("/annotations/work/w1"), big("w1", 1), a.access).status, 200);
        // w2 fits beside w1 and w3 does not. The deletion of w1 carries the short name again,
        // which gives back about 3000 bytes, so w4 fits where w3 failed. The order of the entries
        // is what the test depends on.
        const Json items = Json::array({entry("work", "w2", big("w2", 1)), entry("work", "w3", big("w3", 1)),
            entry("work", "w1", work("w1", 2, true)), entry("work", "w4", big("w4", 1))});
        const Json results = f.send("PUT", QStringLiteral("/annotations"), Json{{"items", items}}, a.access).json()["results"];
        QCOMPARE(results[0]["status"].get<int>(), 200);
        QCOMPARE(results[1]["status"].get<int>(), 413);
        // The refusal belongs to this one entry; the batch carries on with those after it.
        QCOMPARE_JSON(results[1]["detail"], "storage_quota_exceeded");
        QCOMPARE(results[2]["status"].get<int>(), 200); // the deletion frees room...
        QCOMPARE(results[3]["status"].get<int>(), 200); // ...that the next record takes
        QVERIFY(storageUsed(f, a) <= 7000);
    }

    // The storage counter is kept with each write; one left wrong is recounted at start and by the
    // daily maintenance.
    void storageCounterLeftWrongIsRepaired()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const QString article = uploadArticle(f, a);
        QCOMPARE(f.send("PUT", QStringLiteral("/annotations/work/w1"), work("w1", 1), a.access).status, 200);
        QCOMPARE(f.send("PUT", QStringLiteral("/annotations/highlight/h1"), highlight("h1", 1, article), a.access).status, 200);
        // The reference value, taken once the article, the work and the highlight are stored.
        // Nothing is stored after this point, so both repairs must arrive at this same number.
        const qint64 right = storageUsed(f, a);
        QVERIFY(right > 0);

        // First a counter that is too low, repaired by the recount at start; the second round uses
        // one that is too high, repaired by maintenance.
        corruptCounter(f, a, 5);
        f.restart();
        QCOMPARE(storageUsed(f, a), right);

        corruptCounter(f, a, right + 1'000'000);
        f.server().maintain(); // recounted at most once a day
        // The wrong value is still there because the server has just been started, and too little
        // time has passed for another recount.
        QCOMPARE(storageUsed(f, a), right + 1'000'000);
        // 25 hours in milliseconds, one hour past the daily interval, so the next maintenance is
        // due to recount.
        f.advance(25LL * 60 * 60 * 1000);
        f.server().maintain();
        Account later = a; // the access token ended meanwhile
        // A fresh login supplies a token that is valid at the advanced time. The copy keeps the
        // other account details, and a itself stays unchanged.
        later.access = json::toQString(f.send("POST", QStringLiteral("/auth/login"),
            Json{{"email", json::toStd(a.email)}, {"password", json::toStd(a.password)}}).json()["access_token"].get<std::string>());
        QCOMPARE(storageUsed(f, later), right);
    }

    void accountsAreSeparate()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const Account b = f.signUp(QStringLiteral("bruno@example.org"));
        QCOMPARE(f.send("PUT", QStringLiteral("/annotations/work/w1"), work("w1", 100), a.access).status, 200);
        // Account B sees revision 0 while A is at 1: revisions are counted for each account
        // separately, so the number does not show activity elsewhere.
        QCOMPARE_JSON(f.get(QStringLiteral("/annotations?since=0"), b.access).json(), (Json{{"items", Json::array()}, {"rev", 0}}));
        // The same key in another account is another record; it neither overwrites nor deletes A's.
        QCOMPARE(f.send("PUT", QStringLiteral("/annotations/work/w1"), work("w1", 999, true), b.access).status, 200);
        const Json mine = f.get(QStringLiteral("/annotations?since=0"), a.access).json();
        // B's write had the later time, 999 against 100, and would have won within one account.
        // A's revision and record are unchanged, so versions are compared inside an account.
        QCOMPARE_JSON(mine["rev"], 1);
        QCOMPARE_JSON(mine["items"][0]["deleted"], false);
        QCOMPARE_JSON(f.get(QStringLiteral("/annotations?since=0"), b.access).json()["items"][0]["deleted"], true);
    }
};

// Supplies main(), which runs the private slots of the class. The .moc include below it is needed
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestServerAnnotations)
#include "tst_server_annotations.moc"
