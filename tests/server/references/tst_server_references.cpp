// The account's references over real HTTP: exports with the library's citation keys in every
// format and scope, a reference file parsed entry by entry, the installed styles, and the refusals.

#include "pdf_samples.h"
#include "server_fixture.h"

#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

// Drives one server fixture through a single long scenario: an account uploads two generated PDFs,
// gives them bibliographic data, exports them in several formats and scopes, then sends a
// reference file to be parsed and reads the style list. The steps build on each other: the two
// article ids, the collection c1 and the account's token are reused by later checks, so moving a
// block can break those after it. The helpers only read an id from an answer and wrap a file for
// upload.
QString idOf(const HttpResult &r)
{
    return json::toQString(r.json()["id"].get<std::string>());
}

// Builds the multipart body by hand. Each delimiter in the body is the boundary with two dashes
// before it, the last one also with two after it, while the header carries the bare boundary. The
// empty line (the double CRLF) separates the part's headers from the file's bytes. The name is put
// between quotes unescaped, so it must hold no quote.
HttpResult postFile(ServerFixture &f, const QString &token, const QByteArray &bytes, const QString &name)
{
    const QByteArray boundary = "velmo-test-boundary";
    QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name.toUtf8()
                      + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--" + boundary + "--\r\n";
    return f.request("POST", QStringLiteral("/references/parse"), body, token, "multipart/form-data; boundary=" + boundary);
}

} // namespace

class TestServerReferences : public QObject
{
    Q_OBJECT

private slots:
    // A failed QCOMPARE or QVERIFY returns from the slot, so the first failure hides the result of
    // every later step.
    void exportsParsesAndListsStyles()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const QString first = idOf(f.upload(a.access, makeArticlePdf({.pages = 1, .figure = false, .title = QStringLiteral("Counting Trees")})));
        const QString second = idOf(f.upload(a.access, makeArticlePdf({.pages = 1, .figure = false, .title = QStringLiteral("Counting Birds")})));
        // Both conversions are over before the bibliographic data is written below.
        f.waitForConversion(a.access, first);
        f.waitForConversion(a.access, second);
        for (const auto &[id, title] : {std::pair{first, "Trees of the Valley"}, std::pair{second, "Trees of the Hills"}}) {
            const HttpResult r = f.send("PUT", QStringLiteral("/articles/%1/csl").arg(id),
                Json{{"title", title}, {"author", Json::array({Json{{"family", "Lee"}, {"given", "Ann"}}})},
                     {"issued", Json{{"date-parts", Json::array({Json::array({2020})})}}}, {"DOI", "10.1000/x." + id.left(4).toStdString()},
                     {"_replace", true}},
                a.access);
            QCOMPARE(r.status, 200);
        }

        // Same author, year and first word: letters after the year, in the order they came.
        const HttpResult bib = f.get(QStringLiteral("/references/export?format=bibtex"), a.access);
        QCOMPARE(bib.status, 200);
        QVERIFY(bib.headers.value("content-type").startsWith("application/x-bibtex"));
        QVERIFY2(bib.body.contains("@article{lee2020atrees,") || bib.body.contains("{lee2020atrees,"), bib.body.constData());
        // Both articles reduce to lee + 2020 + trees; the letter goes between year and word,
        // giving lee2020atrees and lee2020btrees.
        QVERIFY(bib.body.contains("lee2020btrees"));
        QVERIFY2(bib.body.contains("doi = {10.1000/x."), bib.body.constData());
        // One article: the same key as in the whole library's file.
        const HttpResult one = f.get(QStringLiteral("/references/export?format=ris&ids=") + second, a.access);
        QCOMPARE(one.status, 200);
        // The b stays although only one article is exported: letters are given over the whole
        // library, not over the exported set, where no clash would exist.
        QVERIFY2(one.body.contains("ID  - lee2020btrees\r\n") && one.body.contains("TI  - Trees of the Hills\r\n"), one.body.constData());
        QVERIFY(!one.body.contains("Valley"));
        const HttpResult csl = f.get(QStringLiteral("/references/export?format=csljson"), a.access);
        QCOMPARE(csl.status, 200);
        QCOMPARE(qsizetype(csl.json().size()), 2);

        // A collection's articles.
        QCOMPARE(f.send("PUT", QStringLiteral("/annotations/collection/c1"),
                      Json{{"name", "Field"}, {"article_ids", Json::array({json::toStd(first)})}, {"updated_at", 1},
                           {"deleted", false}},
                      a.access)
                     .status,
            200);
        // c1 holds only the first article, so one of the library's two comes back.
        const HttpResult collection = f.get(QStringLiteral("/references/export?format=csljson&collection=c1"), a.access);
        QCOMPARE(collection.status, 200);
        QCOMPARE(qsizetype(collection.json().size()), 1);

        // Refusals.
        const struct
        {
            const char *query;
            int status;
            const char *detail;
        } refused[] = {{"format=docx", 400, "invalid_format"}, {"format=ris&ids=nope", 404, "article_not_found"},
            {"format=ris&collection=c1&work=w1", 400, "invalid_scope"}, {"format=ris&work=w9", 404, "work_not_found"},
            {"format=ris&collection=c9", 404, "collection_not_found"}};
        // In the row with both scopes, c1 exists but w1 was never created; 400 instead of 404
        // shows that the conflict is reported ahead of the missing work.
        for (const auto &r : refused) {
            const HttpResult answer = f.get(QStringLiteral("/references/export?") + QLatin1String(r.query), a.access);
            QCOMPARE(answer.status, r.status);
            QCOMPARE(answer.detail(), QString::fromLatin1(r.detail));
        }
        QCOMPARE(f.get(QStringLiteral("/references/export?format=ris")).status, 401);
        // Another account sees none of them.
        const Account b = f.signUp(QStringLiteral("bia@example.org"));
        // The id exists, yet the answer has the same status as the unknown id above.
        QCOMPARE(f.get(QStringLiteral("/references/export?format=ris&ids=") + first, b.access).status, 404);

        // A file to import: its entries, each with the files it names, and the one that is broken.
        const HttpResult parsed = postFile(f, a.access,
            "@article{a1, title={One}, author={Silva, Ana}, year=2001, file={papers/one.pdf}}\n"
            "@article{broken, title={Never {closed}, year=2002\n"
            "@book{b2, title={Two}, author={Souza, Bruno}, year=1999}\n",
            QStringLiteral("refs.bib"));
        QCOMPARE(parsed.status, 200);
        const Json answer = parsed.json();
        QCOMPARE(qsizetype(answer["items"].size()), 2);
        QCOMPARE_JSON(answer["items"][0]["files"], Json::array({"papers/one.pdf"}));
        // Entries are counted from 1 and broken ones count too.
        QCOMPARE_JSON(answer["errors"], Json::array({Json{{"entry", 2}, {"detail", "bibtex_syntax_error"}}}));
        // A file with no entry at all is refused as a whole, while one with a single bad entry
        // still gets 200.
        QCOMPARE(postFile(f, a.access, "just words", QStringLiteral("notes.txt")).status, 422);

        const HttpResult styles = f.get(QStringLiteral("/styles"), a.access);
        QCOMPARE(styles.status, 200);
        const Json listed = styles.json();
        QVERIFY(listed["styles"].size() > 2000);
        QVERIFY(std::any_of(listed["styles"].begin(), listed["styles"].end(), [](const Json &s) { return s["id"] == "apa"; }));
    }
};

QTEST_MAIN(TestServerReferences)
#include "tst_server_references.moc"
