// The export of a work over real HTTP with the real pandoc and WeasyPrint: every style in both
// formats, read back with pandoc (Word) and pdftotext (PDF); comments only when asked; text that
// Markdown or HTML would interpret comes out literally; records of any shape; refusals, missing
// tools and the time limit.

#include "pdf_samples.h"
#include "server_fixture.h"
#include "export/work_export.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

// The three quotes share no text, so the position of one in the exported document cannot be
// mistaken for another's.
const QString quoteSilva = QStringLiteral("Reading is a conversation with the past.");
const QString quoteSilvaLater = QStringLiteral("Every margin note answers someone.");
const QString quoteLima = QStringLiteral("Machines read faster than they understand.");

// Stored on the article itself by seedWork, while the excerpts of that article carry a null
// record. The "_replace" member is no CSL variable, and cleanCslItem is expected to drop it.
Json silvaRecord()
{
    return Json{{"title", "Learning to read"},
        {"author",
            Json::array({Json{{"family", "Silva"}, {"given", "Ana"}}, Json{{"family", "Souza"}, {"given", "Bruno"}}})},
        {"issued", Json{{"date-parts", Json::array({Json::array({2021})})}}}, {"container-title", "Journal of Reading"},
        {"_replace", true}};
}

// Travels inside the excerpt's source instead, because Lima's article no longer exists when the
// work is exported.
Json limaRecord()
{
    return Json{{"title", "Machines that read"},
        {"author", Json::array({Json{{"family", "Lima"}, {"given", "Carla"}}})},
        {"issued", Json{{"date-parts", Json::array({Json::array({2019})})}}}, {"container-title", "Reading Review"}};
}

// The timestamp is fixed at 100. A test that changes the same work later has to send a higher one,
// as the deletion below does with 200.
Json workRecord(const char *id, const char *name, const char *style)
{
    return Json{{"id", id}, {"name", name}, {"style", style}, {"updated_at", 100}};
}

// The block number places the quote within its article, and the offsets stay at 0 and 10 whatever
// the text is. There is no page in the record, so a page in a citation has to come from the
// article on the server.
Json excerptRecord(const QString &id, const QString &workId, const QString &articleId, int block, const QString &text,
    const std::optional<QString> &comment, const Json &source, qint64 createdAt)
{
    return Json{{"id", json::toStd(id)}, {"work_id", json::toStd(workId)}, {"article_id", json::toStd(articleId)},
        {"anchor", Json{{"start_block", block}, {"start_offset", 0}, {"end_block", block}, {"end_offset", 10}}},
        {"text", json::toStd(text)}, {"comment", json::fromOptional(comment)}, {"source", source},
        {"created_at", createdAt}, {"updated_at", createdAt}, {"deleted", false}};
}

// The document's text: Word read back by pandoc, PDF by pdftotext; white space collapsed.
QString documentText(const QByteArray &bytes, const QString &format)
{
    QTemporaryDir dir;
    // The extension matters: pandoc picks its input format from it.
    const QString path = dir.filePath(QStringLiteral("document.") + format);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    // Closing flushes the buffered bytes, without which the program started below could read a
    // truncated document.
    file.close();
    QProcess process;
    // With -s pandoc also prints a title it has read as metadata, which plain output would
    // otherwise leave out. The final "-" makes pdftotext write to standard output rather than to a
    // text file beside the input.
    if (format == QLatin1String("docx"))
        process.start(QStringLiteral("pandoc"),
            {QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("plain"), QStringLiteral("--wrap=none"), path});
    else
        process.start(
            QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // A program that is not installed, runs over 60 s or exits with an error gives an empty text,
    // which fails the callers' checks.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    // Lines broken by the PDF layout are joined again, so "Machines read faster", a line break and
    // "than they understand." still match the quote as one string.
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

struct SeededWork
{
    Account account;
    QString silvaId;
};

// A work of three excerpts from two articles: two of Silva & Souza (2021) and one of Lima (2019),
// whose article was deleted after the excerpt saved its record.
SeededWork seedWork(ServerFixture &f, const char *style)
{
    SeededWork seed{f.signUp(QStringLiteral("ana@example.org")), {}};
    const QString token = seed.account.access;
    const HttpResult silva = f.upload(token, makeArticlePdf());
    // Other bytes: the same ones would answer Silva's article.
    const HttpResult lima = f.upload(token, makeArticlePdf({.title = QStringLiteral("Machines that read")}));
    seed.silvaId = json::toQString(silva.json()["id"].get<std::string>());
    const QString limaId = json::toQString(lima.json()["id"].get<std::string>());
    // Both articles are converted before the record is stored and before Lima's is deleted, so
    // neither step meets an article still in progress.
    f.waitForConversion(token, seed.silvaId);
    f.waitForConversion(token, limaId);
    // On failure QCOMPARE executes a plain return, which does not compile in a function that
    // returns a value. The lambda gives it a void function to leave; the failure is recorded and
    // seeding goes on.
    [&] {
        QCOMPARE(f.send("PUT", QStringLiteral("/articles/%1/csl").arg(seed.silvaId), silvaRecord(), token).status, 200);
    }();
    [&] { QCOMPARE(f.request("DELETE", QStringLiteral("/articles/%1").arg(limaId), {}, token).status, 200); }();

    // The style belongs to the work, so the export request names only the format and whether
    // comments are wanted.
    f.send("PUT", QStringLiteral("/annotations/work/w1"), workRecord("w1", "Thesis: chapter 1", style), token);
    // The two sources cover both origins of a reference: Lima's is complete in the excerpt, while
    // Silva's has only a title and a null record, so her authors and year must come from the
    // article.
    const Json limaSource = Json{{"title", "Machines that read"}, {"csl", limaRecord()}};
    const Json silvaSource = Json{{"title", "Learning to read"}, {"csl", nullptr}};
    // Creation times run 10, 20, 30 while the blocks are 7, 2, 3. The export is expected to give
    // e3, e1, e2: Silva's block 3 before her block 7, then Lima. Sorting by time or by block alone
    // would give another order.
    f.send("PUT", QStringLiteral("/annotations/excerpt/e1"),
        excerptRecord(QStringLiteral("e1"), QStringLiteral("w1"), seed.silvaId, 7, quoteSilvaLater, std::nullopt,
            silvaSource, 10),
        token);
    f.send("PUT", QStringLiteral("/annotations/excerpt/e2"),
        excerptRecord(QStringLiteral("e2"), QStringLiteral("w1"), limaId, 2, quoteLima,
            QStringLiteral("Compare with chapter 3."), limaSource, 20),
        token);
    f.send("PUT", QStringLiteral("/annotations/excerpt/e3"),
        excerptRecord(QStringLiteral("e3"), QStringLiteral("w1"), seed.silvaId, 3, quoteSilva,
            QStringLiteral("Use in the introduction."), silvaSource, 30),
        token);
    return seed;
}

HttpResult exportWork(
    ServerFixture &f, const QString &token, const QString &workId, const QString &format, bool comments)
{
    // Passing the three values in one arg call replaces the markers in a single pass, so a "%2"
    // inside a work id would not be taken for a marker.
    return f.get(
        QStringLiteral("/works/%1/export?format=%2&comments=%3").arg(workId, format, comments ? "1" : "0"), token);
}

} // namespace

// The tests that need a server build their own ServerFixture, so the same account and the work id
// w1 can be used again from one test to the next. Excerpts and works go in through the annotation
// routes, the document comes out of the export route, and documentText turns it back into plain
// text to compare. The record reduction is tested by direct calls, without a server.
class TestServerExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before the test of the same name and runs that test once per row. Column
    // names and types must match the QFETCH lines there.
    void exportsEveryStyleInBothFormats_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("citation"); // the in-text citation of Silva & Souza, with the quote's page
        QTest::addColumn<QString>("unpaged"); // Lima's: the article is gone, and its pages with it
        QTest::addColumn<QStringList>("bibliography"); // texts of the reference list, in order
        QTest::addColumn<QString>("commentLabel");
        // This style brings Portuguese wording for the heading and the comment label; the other
        // two use English. The reference list is alphabetical here and in apa, so Lima comes
        // before Silva although her quote is last in the text.
        QTest::newRow("abnt") << "abnt"
                              << "(SILVA; SOUZA, 2021, p. 1)"
                              << "(LIMA, 2019)"
                              << QStringList{"Referências", "LIMA, C. Machines that read. Reading Review, 2019.",
                                     "SILVA, A.; SOUZA, B. Learning to read. Journal of Reading, 2021."}
                              << "Comentário:";
        QTest::newRow("apa") << "apa"
                             << "(Silva & Souza, 2021, p. 1)"
                             << "(Lima, 2019)"
                             << QStringList{"References", "Lima, C. (2019). Machines that read. Reading Review.",
                                    "Silva, A., & Souza, B. (2021). Learning to read. Journal of Reading."}
                             << "Comment:";
        // Numbers follow the order of first citation: Silva's quotes come first, so she is [1] and
        // also leads the list, the reverse of the two alphabetical styles.
        QTest::newRow("ieee") << "ieee"
                              << "[1, p. 1]"
                              << "[2]"
                              << QStringList{"References",
                                     "[1] A. Silva and B. Souza, “Learning to read,” Journal of Reading, 2021.",
                                     "[2] C. Lima, “Machines that read,” Reading Review, 2019."}
                              << "Comment:";
    }

    void exportsEveryStyleInBothFormats()
    {
        QFETCH(QString, style);
        QFETCH(QString, citation);
        QFETCH(QString, unpaged);
        QFETCH(QStringList, bibliography);
        QFETCH(QString, commentLabel);
        // One server and one seeded work serve the four exports of a row, two formats with and
        // without comments, so an export must not change what the next one reads.
        ServerFixture f;
        const SeededWork seed = seedWork(f, style.toLatin1().constData());
        const QString token = seed.account.access;

        for (const QString &format : {QStringLiteral("docx"), QStringLiteral("pdf")}) {
            for (const bool comments : {true, false}) {
                const HttpResult answer = exportWork(f, token, QStringLiteral("w1"), format, comments);
                QCOMPARE(answer.status, 200);
                QCOMPARE(answer.headers.value("content-type"),
                    format == QLatin1String("pdf")
                        ? QByteArray("application/pdf")
                        : QByteArray("application/vnd.openxmlformats-officedocument.wordprocessingml.document"));
                // The name is sent twice: the quoted form keeps the colon and the spaces, and the
                // UTF-8 form percent-encodes them, so ": " becomes "%3A%20".
                QCOMPARE(answer.headers.value("content-disposition"),
                    "attachment; filename=\"Thesis: chapter 1." + format.toLatin1()
                        + "\"; filename*=UTF-8''Thesis%3A%20chapter%201." + format.toLatin1());
                const QString text = documentText(answer.body, format);
                // Checked first, so that a document that could not be read back is not reported as
                // one with a missing title.
                QVERIFY2(!text.isEmpty(), qPrintable(format));
                QVERIFY2(text.startsWith(QLatin1String("Thesis: chapter 1")), qPrintable(text.left(200)));
                // Silva's two quotes in reading order, then Lima's (the article was deleted).
                const qsizetype first = text.indexOf(quoteSilva);
                const qsizetype second = text.indexOf(quoteSilvaLater);
                const qsizetype third = text.indexOf(quoteLima);
                // A quote that is not found has position -1, and this chain fails whichever of the
                // three is missing. The first must be above 0 because the title precedes it.
                QVERIFY2(first > 0 && first < second && second < third, qPrintable(text));
                QVERIFY2(text.contains(citation), qPrintable(text));
                // The closing quotation mark ties the citation to its quote. The closing
                // parenthesis or bracket in the expected text rules out a page: "(Lima, 2019, p.
                // 1)" would not match.
                QVERIFY2(text.contains(quoteLima + QStringLiteral("\u201D ") + unpaged), qPrintable(text));
                // Comparing with the flag tests both directions: the comment is present when asked
                // for and absent otherwise.
                QCOMPARE(text.contains(commentLabel + QStringLiteral(" Use in the introduction.")), comments);
                QCOMPARE(text.contains(QStringLiteral("Compare with chapter 3.")), comments);
                // Each cited article once in the reference list, after the quotes.
                qsizetype at = third;
                // The heading is the first entry, so it too must follow the last quote. Each
                // search starts at the previous hit, which enforces the order, and a missing entry
                // gives -1 and fails. The count covers the whole text, so a repeat before the list
                // is also caught.
                for (const QString &entry : bibliography) {
                    const qsizetype found = text.indexOf(entry, at);
                    QVERIFY2(found > at,
                        qPrintable(QStringLiteral("%1 missing after %2 in: %3").arg(entry).arg(at).arg(text)));
                    QCOMPARE(text.count(entry), qsizetype(1));
                    at = found;
                }
            }
        }
    }

    void workOfAnotherAccountOrUnknownIsRefused()
    {
        ServerFixture f;
        const Account ana = f.signUp(QStringLiteral("ana@example.org"));
        const Account bia = f.signUp(QStringLiteral("bia@example.org"));
        f.send("PUT", QStringLiteral("/annotations/work/w1"), workRecord("w1", "Thesis", "apa"), ana.access);
        // Another account's work and an id that does not exist get the same detail, so the answer
        // does not tell them apart.
        QCOMPARE(exportWork(f, bia.access, QStringLiteral("w1"), QStringLiteral("pdf"), true).detail(),
            QStringLiteral("work_not_found"));
        QCOMPARE(exportWork(f, bia.access, QStringLiteral("w1"), QStringLiteral("pdf"), true).status, 404);
        QCOMPARE(exportWork(f, ana.access, QStringLiteral("nope"), QStringLiteral("docx"), true).detail(),
            QStringLiteral("work_not_found"));
        // The work exists and belongs to the caller, which leaves the format as the reason for the
        // refusal.
        const HttpResult badFormat = exportWork(f, ana.access, QStringLiteral("w1"), QStringLiteral("odt"), true);
        QCOMPARE(badFormat.status, 400);
        QCOMPARE(badFormat.detail(), QStringLiteral("invalid_citation_format"));
        QCOMPARE(f.get(QStringLiteral("/works/w1/export?format=pdf&comments=1")).status, 401);
        QCOMPARE(f.request("POST", QStringLiteral("/works/w1/export?format=pdf"), {}, ana.access).status, 405);
        // A deleted work is gone too.
        Json deleted = workRecord("w1", "Thesis", "apa");
        // Later than the 100 set by workRecord, so the deletion is the newer state of the work.
        deleted["updated_at"] = 200;
        deleted["deleted"] = true;
        f.send("PUT", QStringLiteral("/annotations/work/w1"), deleted, ana.access);
        QCOMPARE(exportWork(f, ana.access, QStringLiteral("w1"), QStringLiteral("docx"), true).detail(),
            QStringLiteral("work_not_found"));
    }

    // No excerpts: the title and a line saying so. Text Markdown or HTML would read as markup, very
    // long text, and records of odd shapes come out as written.
    void emptyWorkLiteralTextAndOddRecords()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        f.send("PUT", QStringLiteral("/annotations/work/w1"), workRecord("w1", "Empty *project*", "apa"), a.access);
        HttpResult answer = exportWork(f, a.access, QStringLiteral("w1"), QStringLiteral("docx"), true);
        QCOMPARE(answer.status, 200);
        // The whole text is compared, so a leftover heading, an empty reference list or a lost
        // asterisk would fail.
        QCOMPARE(documentText(answer.body, QStringLiteral("docx")),
            QStringLiteral("Empty *project* This project has no excerpts yet."));

        f.send("PUT", QStringLiteral("/annotations/work/w2"), workRecord("w2", "Odd", "abnt"), a.access);
        // Holds emphasis, a link, a backslash escape, two forms of citation key, an HTML tag, an
        // entity and a heading sign. The entity must come out as its five characters, not as a
        // lone ampersand.
        const QString markup = QStringLiteral(
            "*not emphasis* [a link](http://x.org) \\escaped @doe2020 [@doe] <b>bold</b> &amp; # heading");
        // 20,003 characters in one paragraph. END closes the text, so cutting it anywhere loses
        // the marker counted below.
        const QString longText = QStringLiteral("word ").repeated(4000) + QStringLiteral("END");
        // In turn: plain strings and a number where CSL has structures; a list mixing unusable
        // names with one literal name; a record that is not an object; an impossible month and day
        // with a member name outside ASCII. The second and fourth have no title at all.
        const Json oddSources[] = {
            Json{{"title", "Literal"},
                {"csl", Json{{"author", "World Health Organization"}, {"issued", "2020-05"}, {"title", 42}}}},
            Json{{"csl",
                Json{{"author", Json::array({7, nullptr, Json{{"given", "Only"}}, Json{{"literal", "WHO"}}})},
                    {"issued", Json{{"date-parts", Json::array({Json::array({"abc"})})}}},
                    {"page", Json::array({1, 2})}, {"type", "no-such-type"}, {"_replace", true}}}},
            Json{{"title", "No record"}, {"csl", "not an object"}},
            Json{{"csl",
                Json{{"issued", Json{{"date-parts", Json::array({Json::array({2021, 13, 40})})}}}, {"ÅBC", "x"}}}},
        };
        // The number serves as excerpt id, article id, block and timestamp, so x1 to x4 stay
        // distinct. The "gone-" articles were never uploaded, which leaves the excerpt's own
        // source to build the reference from. The first one carries the markup as both quote and
        // comment.
        int n = 0;
        for (const Json &source : oddSources) {
            ++n;
            const QString id = QStringLiteral("x%1").arg(n);
            f.send("PUT", QStringLiteral("/annotations/excerpt/") + id,
                excerptRecord(id, QStringLiteral("w2"), QStringLiteral("gone-%1").arg(n), n,
                    n == 1 ? markup : QStringLiteral("Quote %1").arg(n), n == 1 ? std::optional(markup) : std::nullopt,
                    source, n),
                a.access);
        }
        // Shares article and source with x1 but sits at block 9, and uses the long text as quote
        // and as comment, hence the two END markers expected.
        f.send("PUT", QStringLiteral("/annotations/excerpt/long"),
            excerptRecord(QStringLiteral("long"), QStringLiteral("w2"), QStringLiteral("gone-1"), 9, longText, longText,
                oddSources[0], 99),
            a.access);

        for (const QString &format : {QStringLiteral("docx"), QStringLiteral("pdf")}) {
            answer = exportWork(f, a.access, QStringLiteral("w2"), format, true);
            QCOMPARE(answer.status, 200);
            const QString text = documentText(answer.body, format);
            QVERIFY2(text.contains(QStringLiteral("“") + markup + QStringLiteral("”")), qPrintable(text.left(600)));
            QVERIFY2(text.contains(QStringLiteral("Comentário: ") + markup), qPrintable(text.left(600)));
            QCOMPARE(text.count(QStringLiteral("END")), qsizetype(2));
            // ABNT prints author names in capitals. The spelled-out name does not contain "WHO",
            // so the next check needs the literal name of the second record.
            QVERIFY2(text.contains(QStringLiteral("WORLD HEALTH ORGANIZATION")), qPrintable(text.right(800)));
            QVERIFY2(text.contains(QStringLiteral("WHO")), qPrintable(text.right(800)));
            QVERIFY2(text.contains(QStringLiteral("No record")), qPrintable(text.right(800)));
            // The placeholder title stands for records with no title in the source or in the CSL.
            // "No record", checked above, is a source title used because its CSL is unusable.
            QVERIFY2(text.contains(QStringLiteral("Sem título")), qPrintable(text.right(800)));
        }
    }

    // The expected items are compared as dumped text, so member order counts: id, type and title
    // first, then the remaining members in the order of the input.
    void recordsAreReducedToValidCsl_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("item");
        QTest::newRow("identifiers in capitals kept, other capitals dropped")
            << QByteArray("{\"title\":\"T\",\"DOI\":\"10.1/x\",\"URL\":\"https://x.org\",\"ISSN\":\"1234-5678\",\"Title\":\"no\"}")
            << QByteArray("{\"id\":\"r\",\"type\":\"article-journal\",\"title\":\"T\",\"DOI\":\"10.1/x\",\"URL\":\"https://x.org\",\"ISSN\":\"1234-5678\"}");
        QTest::newRow("kept")
            << QByteArray(
                   R"({"type":"book","title":"T","author":[{"family":"Silva","given":"Ana"}],"issued":{"date-parts":[[2021,5]]},"page":"1-9"})")
            << QByteArray(
                   R"({"id":"r","type":"book","title":"T","author":[{"family":"Silva","given":"Ana"}],"issued":{"date-parts":[[2021,5]]},"page":"1-9"})");
        // With nothing to keep, the item is built from the id and title passed by the caller and
        // the default type.
        QTest::newRow("not an object") << QByteArray("[1,2]")
                                       << QByteArray(R"({"id":"r","type":"article-journal","title":"Fallback"})");
        // A plain string becomes a literal name and the number 3 becomes the text "3". A name with
        // just a given part, an empty array and a null are dropped.
        QTest::newRow("odd names")
            << QByteArray(R"({"title":"T","author":["WHO",{"given":"Only"},{"family":3,"given":null},[],null]})")
            << QByteArray(
                   R"({"id":"r","type":"article-journal","title":"T","author":[{"literal":"WHO"},{"family":"3"}]})");
        // "2020-07" becomes [2020,7] and the number 2019 becomes [2019]. In ["2018","13"] the
        // impossible month goes and the year stays. Raw text is kept as a literal, and a date
        // without a usable year loses its whole member.
        QTest::newRow("odd dates")
            << QByteArray(
                   R"({"title":"T","issued":"2020-07","accessed":2019,"submitted":{"date-parts":[["2018","13"]]},"original-date":{"raw":"circa 1900"},"event-date":{"date-parts":[["x"]]}})")
            << QByteArray(
                   R"({"id":"r","type":"article-journal","title":"T","issued":{"date-parts":[[2020,7]]},"accessed":{"date-parts":[[2019]]},"submitted":{"date-parts":[[2018]]},"original-date":{"literal":"circa 1900"}})");
        // The record's id gives way to the caller's, an unknown type to the default, and the title
        // is trimmed. Numbers become text, 2.0 as "2", while arrays, objects and the malformed
        // name are dropped.
        QTest::newRow("members") << QByteArray(
            R"({"id":"x","type":"nonsense","title":"  T\n","_replace":true,"volume":12,"issue":2.0,"keyword":["a"],"Bad Key":"x","note":{"a":1},"DOI":"10.1/x"})")
                                 << QByteArray(
                                        R"({"id":"r","type":"article-journal","title":"T","volume":"12","issue":"2","DOI":"10.1/x"})");
    }

    void recordsAreReducedToValidCsl()
    {
        QFETCH(QByteArray, record);
        QFETCH(QByteArray, item);
        // "r" is the id each expected item carries. "Fallback" appears just in the row that is not
        // an object, since the other records have a title of their own.
        QCOMPARE(QString::fromUtf8(json::dump(
                     server::cleanCslItem(json::parse(record), QStringLiteral("r"), QStringLiteral("Fallback")))),
            QString::fromUtf8(item));
    }

    void missingToolsAndTheTimeLimit()
    {
        QTemporaryDir dir;
        const QString slow = dir.filePath(QStringLiteral("slow-pandoc"));
        {
            // The inner scope closes the script before the server runs it. Linux refuses to
            // execute a file that is still open for writing.
            QFile script(slow);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // With exec the sleep takes over the shell's process, so stopping that process ends
            // the sleep too and leaves no child behind.
            script.write("#!/bin/sh\nexec sleep 30\n");
        }
        // QFile creates files without the execute permission, and the script could not be started
        // without it.
        QFile::setPermissions(slow, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // One configuration covers both failures because the formats need different tools: PDF
        // needs the missing WeasyPrint, while Word needs pandoc alone. The limit of 300 ms is far
        // below the script's 30 s.
        ServerFixture f([&](server::ServerConfig &config) {
            config.exportTools.weasyprint = dir.filePath(QStringLiteral("no-weasyprint"));
            config.exportTools.pandoc = slow;
            config.exportTools.timeoutMs = 300;
        });
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        f.send("PUT", QStringLiteral("/annotations/work/w1"), workRecord("w1", "Thesis", "apa"), a.access);
        HttpResult answer = exportWork(f, a.access, QStringLiteral("w1"), QStringLiteral("pdf"), true);
        // 503 rather than 504 shows that the missing tool is reported without first running into
        // the slow pandoc's time limit.
        QCOMPARE(answer.status, 503);
        QCOMPARE(answer.detail(), QStringLiteral("export_not_configured"));
        // The tool would sleep 30 s and then fail: the limit stops it first.
        answer = exportWork(f, a.access, QStringLiteral("w1"), QStringLiteral("docx"), true);
        QCOMPARE(answer.status, 504);
        QCOMPARE(answer.detail(), QStringLiteral("export_timeout"));
    }
};

QTEST_MAIN(TestServerExport)
#include "tst_server_export.moc"
