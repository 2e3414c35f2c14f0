// GET /search against local stand-ins of OpenAlex, arXiv, Crossref and Semantic Scholar that answer
// in each service's real format.

#include "scholarly_upstream.h"
#include "search/search_service.h"
#include "server_fixture.h"

#include <QTest>

using namespace velmo;
using namespace velmo::test;
using server::SearchHit;

Q_DECLARE_METATYPE(velmo::test::Reply)

namespace {

// The order matters: withoutInternetEverySourceFails splits this string and expects the failed
// sources in the same order, and the merged page takes its turns in it.
const QString allSources = QStringLiteral("openalex,arxiv,crossref,semanticscholar");

// One result as a line: title | authors | year | venue | doi | url | pdf.
QString line(const SearchHit &h)
{
    // Only a missing year gets a dash. Other empty fields leave nothing between their bars, and a
    // hit without a PDF ends in a bar and a space, which the expected strings must reproduce
    // exactly.
    return QStringList{h.title, h.authors.join(u';'), h.year ? QString::number(*h.year) : QStringLiteral("-"), h.venue,
        h.doi, h.url, h.pdfUrl}
        .join(QLatin1String(" | "));
}

QStringList lines(const QList<SearchHit> &hits)
{
    QStringList out;
    for (const SearchHit &h : hits)
        out.append(line(h));
    return out;
}

// Every title must be a JSON string, since get<std::string>() throws on null. An untitled work
// therefore has to arrive as an empty string, as the last title in onePageMergesEverySource does.
QStringList titles(const Json &page)
{
    QStringList out;
    for (const Json &r : page["results"])
        out.append(json::toQString(r["title"].get<std::string>()));
    return out;
}

QStringList strings(const Json &list)
{
    QStringList out;
    for (const Json &s : list)
        out.append(json::toQString(s.get<std::string>()));
    return out;
}

// The marker keeps a parameter that was not sent apart from one sent empty.
QString value(const RecordedRequest &r, const char *name)
{
    return r.queryValue(QLatin1String(name)).value_or(QStringLiteral("<absent>"));
}

QString searchPath(const QString &q, const QString &sources = allSources, int page = 1)
{
    return QStringLiteral("/search?q=") + QString::fromLatin1(QUrl::toPercentEncoding(q)) + QStringLiteral("&sources=")
        + sources + QStringLiteral("&page=") + QString::number(page);
}

// A server whose search asks `upstream`.
std::unique_ptr<ServerFixture> serverOn(const ScholarlyUpstream &upstream, int timeoutMs = 3000,
    const std::function<void(server::SearchConfig &)> &more = {})
{
    return std::make_unique<ServerFixture>([&](server::ServerConfig &c) {
        // Runs before the caller's own changes, so those can override anything set here, such as
        // the time limit of one source.
        upstream.configure(c.search, timeoutMs);
        // The default argument is an empty function, and calling that would throw.
        if (more)
            more(c.search);
    });
}

} // namespace

class TestServerSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row holds every hit expected from one recorded document, in order, in the form written
    // by line().
    void parsesEachServicesFormat_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("openalex")
            << "openalex"
            << QStringList{"Highly accurate protein structure prediction with AlphaFold | John Jumper;Richard "
                           "Evans;Alexander Pritzel;Demis Hassabis | 2021 | Nature | 10.1038/s41586-021-03819-2 | "
                           "https://doi.org/10.1038/s41586-021-03819-2 | "
                           "https://www.nature.com/articles/s41586-021-03819-2.pdf",
                   // No year, an author without any name, tags and entities in the title.
                   "Protein folding in the cell: chaperones & their roles | Maria Souza | - |  |  | "
                   "https://openalex.org/W4300000001 | ",
                   // A PDF of a closed location is not offered.
                   "Attention Is All You Need | Ashish Vaswani | 2017 | arXiv (Cornell University) | "
                   "10.48550/arxiv.1706.03762 | https://arxiv.org/abs/1706.03762 | "};
        // The first DOI is spelled exactly as in the openalex and semanticscholar rows.
        // onePageMergesEverySource relies on this to join the three into one result.
        QTest::newRow("arxiv")
            << "arxiv"
            << QStringList{// Several links: the page, the PDF (upgraded to https) and the DOI.
                   "Attention Is All You Need | Ashish Vaswani;Noam Shazeer;Niki Parmar | 2017 | arXiv | "
                   "10.48550/arxiv.1706.03762 | http://arxiv.org/abs/1706.03762v7 | "
                   "https://arxiv.org/pdf/1706.03762v7",
                   // Entities decoded once; "<stress>" is text, not markup; a nameless author skipped.
                   "Folding & unfolding: $\\alpha$-helices under <stress> | Ana Lima | 2024 | "
                   "Phys. Rev. E 109, 014401 (2024) |  | http://arxiv.org/abs/2401.00001v1 | "
                   "https://arxiv.org/pdf/2401.00001v1"};
        // The last hit has neither title, authors nor venue and is still kept, with its year, DOI
        // and a link made of that DOI.
        QTest::newRow("crossref")
            << "crossref"
            << QStringList{// An open licence makes the PDF link free.
                   "Highly accurate protein structure prediction with AlphaFold | John Jumper;Richard "
                   "Evans | 2021 | Nature | 10.1038/s41586-021-03819-2 | "
                   "http://dx.doi.org/10.1038/s41586-021-03819-2 | "
                   "https://www.nature.com/articles/s41586-021-03819-2.pdf",
                   // Markup stripped, upper-case DOI, an organisation and a given name only, a
                   // null issued year with a print date, a PDF link under a closed licence.
                   "Cats & chaperones: in vivo folding of H2O-rich proteins | The Protein Folding "
                   "Consortium;Bea | 2019 | Cell | 10.1016/j.cell.2019.02.011 | "
                   "http://dx.doi.org/10.1016/j.cell.2019.02.011 | ",
                   " |  | 2020 |  | 10.5555/untitled | https://doi.org/10.5555/untitled | "};
        QTest::newRow("semanticscholar")
            << "semanticscholar"
            << QStringList{// An empty openAccessPdf url is no PDF; a null author name is skipped.
                   "Attention is All you Need | Ashish Vaswani | 2017 | Neural Information Processing Systems | "
                   "10.48550/arxiv.1706.03762 | "
                   "https://www.semanticscholar.org/paper/204e3073870fae3d05bcbc2f6a8e263d9b72e776 "
                   "| ",
                   // An empty venue falls back to the journal.
                   "Chaperone networks in protein folding | F. Ulrich Hartl | 2019 | Annual Review of Biochemistry |  "
                   "| "
                   "https://www.semanticscholar.org/paper/9a1b2c3d4e5f60718293a4b5c6d7e8f901234567 | "
                   "https://europepmc.org/articles/pmc6543210?pdf=render"};
    }

    void parsesEachServicesFormat()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, expected);
        // The pointer must refer to an element of the list returned by searchSources(), because
        // the index below is computed from it.
        const server::SearchSource *s = server::findSearchSource(source);
        QVERIFY(s);
        // Must follow the order of searchSources(), since the file is picked by position and not
        // by name.
        const QString names[] = {QStringLiteral("openalex_works.json"), QStringLiteral("arxiv_query.xml"),
            QStringLiteral("crossref_works.json"), QStringLiteral("semanticscholar_search.json")};
        // Subtracting the list's start from the element's address gives its position: the second
        // source has index 1 and so reads arxiv_query.xml.
        const qsizetype index = s - server::searchSources().constData();
        QCOMPARE(lines(s->parse(ScholarlyUpstream::document(names[index]))), expected);
    }

    void unreadableAnswersAreErrors_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("body");
        // Cut in half below. Even if entries before the cut are complete, the parser must throw
        // and not return a partial list.
        const QByteArray atom = ScholarlyUpstream::document(QStringLiteral("arxiv_query.xml"));
        QTest::newRow("openalex html") << "openalex" << QByteArray("<html>Service Unavailable</html>");
        // Valid JSON with the wrong shape: an object where a list belongs must raise an error, not
        // count as zero results.
        QTest::newRow("openalex results not a list") << "openalex" << QByteArray("{\"results\": {\"title\": \"x\"}}");
        QTest::newRow("crossref no message") << "crossref" << QByteArray("{\"status\": \"ok\"}");
        QTest::newRow("crossref truncated") << "crossref" << QByteArray("{\"message\": {\"items\": [{\"DOI\": \"10.1");
        QTest::newRow("s2 data not a list") << "semanticscholar" << QByteArray("{\"total\": 3, \"data\": 7}");
        QTest::newRow("arxiv truncated") << "arxiv" << atom.left(atom.size() / 2);
        QTest::newRow("arxiv not atom") << "arxiv" << QByteArray("<rss><channel/></rss>");
        // This feed is well-formed Atom with one entry, so a parser that looked only at the
        // structure would return a work titled "Error".
        QTest::newRow("arxiv error feed")
            << "arxiv"
            << QByteArray(
                   "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><id>http://arxiv.org/api/errors#incorrect_id"
                   "</id><title>Error</title><summary>incorrect id format</summary></entry></feed>");
    }

    void unreadableAnswersAreErrors()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, body);
        // The source is used without a null check, so each row must name one that exists.
        QVERIFY_THROWS_EXCEPTION(server::SourceError, server::findSearchSource(source)->parse(body));
    }

    void mergeTakesTurnsAndJoinsDuplicates()
    {
        // Fills only the fields the merge is checked on; year, authors, venue and link stay at
        // their defaults.
        auto hit = [](QString title, QString doi, QString pdf, QString source) {
            SearchHit h;
            h.title = std::move(title);
            h.doi = std::move(doi);
            h.pdfUrl = std::move(pdf);
            h.sources = {std::move(source)};
            return h;
        };
        // One hit is taken from each list per round. Round one gives A1, B1, C1. Round two gives
        // A2, then B2, which has A1's DOI and is folded into it, then C2. Round three has only A3
        // left. A folded hit uses up its list's turn: B2 is not replaced by another.
        const QList<SearchHit> merged = server::mergeHits({
            {hit("A1", "10.1/a", "", "openalex"), hit("A2", "", "", "openalex"), hit("A3", "10.1/c", "", "openalex")},
            {hit("B1", "10.1/b", "", "arxiv"), hit("B2", "10.1/a", "https://x/a.pdf", "arxiv")},
            {hit("C1", "", "", "crossref"), hit("C2", "", "", "crossref")},
        });
        QStringList got;
        for (const SearchHit &h : merged)
            got.append(h.title + u'[' + h.sources.join(u',') + u']' + h.pdfUrl);
        // Two works without DOI are never joined; the duplicate lends its free PDF to the first.
        QCOMPARE(got,
            (QStringList{"A1[openalex,arxiv]https://x/a.pdf", "B1[arxiv]", "C1[crossref]", "A2[openalex]",
                "C2[crossref]", "A3[openalex]"}));
    }

    void asksEachServiceInItsOwnTerms()
    {
        ScholarlyUpstream upstream;
        auto f = serverOn(upstream, 3000, [](server::SearchConfig &c) {
            c.contactEmail = QStringLiteral("ops@velmo.example");
            c.semanticScholarKey = QStringLiteral("s2-key");
        });
        const Account a = f->signUp(QStringLiteral("ana@example.org"));
        // The query mixes a space, a plus and an ampersand to show that each service receives it
        // unaltered, and page 2 makes the paging parameters differ from their starting values.
        const HttpResult r = f->get(searchPath(QStringLiteral("protein +folding & co"), allSources, 2), a.access);
        QCOMPARE(r.status, 200);
        QCOMPARE_JSON(r.json(), Json::parse("{\"results\": [], \"failed\": []}"));

        // Also checks that the source was asked exactly once: with no request or several it
        // returns an empty one, and the comparisons below then fail.
        auto only = [&](const QString &id) {
            const QList<RecordedRequest> list = upstream.requests("GET", ScholarlyUpstream::searchPath(id));
            return list.size() == 1 ? list.first() : RecordedRequest();
        };
        const RecordedRequest oa = only(QStringLiteral("openalex"));
        QCOMPARE(value(oa, "search"), "protein +folding & co");
        QCOMPARE(value(oa, "page"), "2");
        QCOMPARE(value(oa, "per-page"), "20");
        QCOMPARE(value(oa, "mailto"), "ops@velmo.example");
        QVERIFY(oa.header("user-agent").contains("mailto:ops@velmo.example"));
        const RecordedRequest ax = only(QStringLiteral("arxiv"));
        // Each word, split at spaces, becomes its own term with the all: prefix, and AND requires
        // them all. The lone & counts as a word too.
        QCOMPARE(value(ax, "search_query"), "all:protein AND all:+folding AND all:& AND all:co");
        // This service counts results, not pages: page 2 with 20 per page starts at (2 - 1) * 20 =
        // 20. The two offset parameters below follow the same rule.
        QCOMPARE(value(ax, "start"), "20");
        QCOMPARE(value(ax, "max_results"), "20");
        const RecordedRequest cr = only(QStringLiteral("crossref"));
        QCOMPARE(value(cr, "query"), "protein +folding & co");
        QCOMPARE(value(cr, "offset"), "20");
        QCOMPARE(value(cr, "rows"), "20");
        QCOMPARE(value(cr, "mailto"), "ops@velmo.example");
        const RecordedRequest s2 = only(QStringLiteral("semanticscholar"));
        QCOMPARE(value(s2, "query"), "protein +folding & co");
        QCOMPARE(value(s2, "offset"), "20");
        QCOMPARE(value(s2, "limit"), "20");
        QCOMPARE(s2.header("x-api-key"), "s2-key");
        // Without a configured key none is sent, and no source names an empty contact.
        QVERIFY(!oa.hasHeader("x-api-key"));
    }

    void onePageMergesEverySource()
    {
        ScholarlyUpstream upstream;
        auto f = serverOn(upstream);
        const Account a = f->signUp(QStringLiteral("ana@example.org"));
        const Json page = f->get(searchPath(QStringLiteral("protein folding")), a.access).json();
        // The sources hold 3, 2, 3 and 2 hits. Round one gives AlphaFold and Attention, as the
        // first hits of Crossref and Semantic Scholar repeat those two. Round two adds four new
        // works. In round three OpenAlex's Attention is folded into the earlier one and Crossref's
        // untitled work comes last, so ten hits become seven results.
        QCOMPARE(titles(page),
            (QStringList{"Highly accurate protein structure prediction with AlphaFold", "Attention Is All You Need",
                "Protein folding in the cell: chaperones & their roles",
                "Folding & unfolding: $\\alpha$-helices under <stress>",
                "Cats & chaperones: in vivo folding of H2O-rich proteins", "Chaperone networks in protein folding",
                ""}));
        QCOMPARE(strings(page["results"][0]["sources"]), (QStringList{"openalex", "crossref"}));
        // Sources are listed in the order the merge met them. OpenAlex is last here because this
        // work is its third hit, reached in round three.
        QCOMPARE(strings(page["results"][1]["sources"]), (QStringList{"arxiv", "semanticscholar", "openalex"}));
        QCOMPARE_JSON(page["results"][1]["pdf_url"], "https://arxiv.org/pdf/1706.03762v7");
        // Values a source did not give become null in the answer, not a zero or an empty string.
        QCOMPARE_JSON(page["results"][2]["year"], nullptr);
        QCOMPARE_JSON(page["results"][2]["doi"], nullptr);
        QCOMPARE_JSON(page["failed"], Json::array());

        // Without sources named, the three default ones are asked.
        upstream.clearRequests();
        // The query differs from the one above, so no kept answer can stand in for a request and
        // the counts show which sources were really asked.
        QCOMPARE(f->get(QStringLiteral("/search?q=other%20words"), a.access).status, 200);
        QCOMPARE(upstream.searchCount(QStringLiteral("openalex")), 1);
        QCOMPARE(upstream.searchCount(QStringLiteral("crossref")), 1);
        QCOMPARE(upstream.searchCount(QStringLiteral("semanticscholar")), 0);
    }

    void pagesFollowTheServicesPaging()
    {
        ScholarlyUpstream upstream;
        upstream.generate(QStringLiteral("openalex"), 25);
        auto f = serverOn(upstream);
        const Account a = f->signUp(QStringLiteral("ana@example.org"));
        // 25 works at 20 a page fill page 1, leave 5 for page 2 and nothing for page 3. The first
        // title then shows where each page starts: work 0 on page 1, work 20 on page 2.
        const QList<int> sizes = {20, 5, 0};
        for (int page = 1; page <= 3; ++page) {
            const Json r
                = f->get(searchPath(QStringLiteral("generated"), QStringLiteral("openalex"), page), a.access).json();
            QCOMPARE(int(r["results"].size()), sizes[page - 1]);
            if (!r["results"].empty())
                QCOMPARE_JSON(r["results"][0]["title"], "Generated work " + std::to_string((page - 1) * 20));
        }
    }

    void badAnswersFailOnlyTheirSource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<Reply>("reply");
        QTest::newRow("not json") << "openalex" << Reply::text(200, "<html>oops</html>", "text/html");
        QTest::newRow("wrong types") << "crossref" << Reply::json(200, Json{{"message", {{"items", "many"}}}});
        QTest::newRow("http 500") << "crossref" << Reply::json(500, Json{{"message", "Internal error"}});
        // Retry-After is zero, so the row is about the 429 status itself and not about a long wait
        // asked for by the service.
        QTest::newRow("http 429")
            << "semanticscholar"
            << Reply::json(429, Json{{"message", "Too Many Requests"}}).withHeader("Retry-After", "0");
        QTest::newRow("truncated xml") << "arxiv"
                                       << Reply::bytes(200,
                                              ScholarlyUpstream::document(QStringLiteral("arxiv_query.xml")).left(900),
                                              "application/atom+xml");
        // The document itself is sound; the connection ends after 300 bytes, so the fault lies in
        // the transfer and not in the content.
        QTest::newRow("cut mid-body") << "openalex"
                                      << Reply::bytes(200,
                                             ScholarlyUpstream::document(QStringLiteral("openalex_works.json")),
                                             "application/json")
                                             .cutAfterBytes(300);
        // Sends two bytes and then nothing more, so only the time limit can end this request.
        QTest::newRow("hanging") << "arxiv" << Reply::bytes(200, "<feed", "application/atom+xml").stallAfterBytes(2);
        // The delay of 30 seconds is far beyond the 700 ms this source is given in the test.
        QTest::newRow("never answers") << "semanticscholar"
                                       << Reply::json(200, Json::object()).withDelay(std::chrono::seconds(30));
    }

    void badAnswersFailOnlyTheirSource()
    {
        QFETCH(QString, source);
        QFETCH(Reply, reply);
        ScholarlyUpstream upstream;
        upstream.answer(source, reply);
        // The broken source's limit is short; the healthy ones have one no slow machine reaches.
        auto f = serverOn(upstream, 120000, [&](server::SearchConfig &c) { c.sourceTimeoutsMs.insert(source, 700); });
        const Account a = f->signUp(QStringLiteral("ana@example.org"));
        const HttpResult r = f->get(searchPath(QStringLiteral("protein folding")), a.access);
        QCOMPARE(r.status, 200);
        // Compares the whole list, so a healthy source that failed as well would be noticed.
        QCOMPARE(strings(r.json()["failed"]), QStringList{source});
        // All four sources give seven results. Losing Crossref costs the most, its Cats and
        // untitled works, and leaves five; losing any one of the others leaves six.
        QVERIFY(r.json()["results"].size() >= 5);
    }

    void refusesBadRequests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        QTest::newRow("one letter") << "/search?q=a" << 400 << "search_too_short";
        // Spaces around the query do not count towards its length: this one is four characters
        // long but holds a single letter.
        QTest::newRow("one letter in spaces") << "/search?q=%20%20a%20" << 400 << "search_too_short";
        QTest::newRow("no query") << "/search" << 400 << "search_too_short";
        // One unknown name refuses the whole request, even though openalex beside it is valid.
        QTest::newRow("unknown source") << "/search?q=folding&sources=openalex,scopus" << 400 << "unknown_source";
        QTest::newRow("page zero") << "/search?q=folding&page=0" << 400 << "invalid_page";
        QTest::newRow("page text") << "/search?q=folding&page=two" << 400 << "invalid_page";
        QTest::newRow("too long") << "/search?q=" + QString(501, u'x') << 400 << "search_too_long";
    }

    void refusesBadRequests()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, detail);
        ScholarlyUpstream upstream;
        auto f = serverOn(upstream);
        const Account a = f->signUp(QStringLiteral("ana@example.org"));
        const HttpResult r = f->get(path, a.access);
        QCOMPARE(r.status, status);
        QCOMPARE(r.detail(), detail);
        // The refusal must come before any service is contacted.
        QCOMPARE(upstream.requests().size(), 0);
    }

    void needsASignedInCaller()
    {
        ScholarlyUpstream upstream;
        auto f = serverOn(upstream);
        QCOMPARE(f->get(searchPath(QStringLiteral("folding"))).status, 401);
        const Account a = f->signUp(QStringLiteral("ana@example.org"));
        // Sent with a valid token, so the 405 is due to the method and not to a missing sign-in.
        QCOMPARE(f->request("POST", searchPath(QStringLiteral("folding")), {}, a.access).status, 405);
        QCOMPARE(upstream.requests().size(), 0);
    }

    void answersAreReusedForAWhile()
    {
        ScholarlyUpstream upstream;
        // Crossref fails at first, so that the repeated search can show that failures are not kept
        // while good answers are.
        upstream.answer(QStringLiteral("crossref"), Reply::json(503, Json{{"message", "busy"}}));
        auto f = serverOn(upstream);
        const Account a = f->signUp(QStringLiteral("ana@example.org"));
        const QString sources = QStringLiteral("openalex,crossref");
        QCOMPARE(strings(f->get(searchPath(QStringLiteral("folding"), sources), a.access).json()["failed"]),
            QStringList{"crossref"});
        // The same search again: OpenAlex's answer is reused, the failed Crossref is asked again.
        upstream.answer(QStringLiteral("crossref"),
            Reply::bytes(200, ScholarlyUpstream::document(QStringLiteral("crossref_works.json")), "application/json"));
        // The spaces around the word are deliberate: the trimmed query has to match the answer
        // kept for the first search.
        QCOMPARE(strings(f->get(searchPath(QStringLiteral(" folding "), sources), a.access).json()["failed"]),
            QStringList{});
        QCOMPARE(upstream.searchCount(QStringLiteral("openalex")), 1);
        // One failed request and one good one.
        QCOMPARE(upstream.searchCount(QStringLiteral("crossref")), 2);
        // Another page is another question; after ten minutes the answer is asked for again.
        f->get(searchPath(QStringLiteral("folding"), sources, 2), a.access);
        QCOMPARE(upstream.searchCount(QStringLiteral("openalex")), 2);
        // One millisecond beyond ten minutes, by moving the fixture's time forward instead of
        // waiting.
        f->advance(10LL * 60 * 1000 + 1);
        f->get(searchPath(QStringLiteral("folding"), sources), a.access);
        QCOMPARE(upstream.searchCount(QStringLiteral("openalex")), 3);
    }

    void aServiceThatAsksForPatienceIsLeftAlone()
    {
        ScholarlyUpstream upstream;
        upstream.answer(QStringLiteral("semanticscholar"),
            Reply::json(429, Json{{"message", "Too Many Requests"}}).withHeader("Retry-After", "60"));
        auto f = serverOn(upstream);
        const Account a = f->signUp(QStringLiteral("ana@example.org"));
        // The two queries differ, so the second cannot be served from a kept answer. The count of
        // one below therefore means that the source was skipped while its 60 seconds ran, and it
        // is still reported as failed both times.
        for (const QString &q : {QStringLiteral("first"), QStringLiteral("second")}) {
            const Json r = f->get(searchPath(q, QStringLiteral("openalex,semanticscholar")), a.access).json();
            QCOMPARE(strings(r["failed"]), QStringList{"semanticscholar"});
        }
        QCOMPARE(upstream.searchCount(QStringLiteral("semanticscholar")), 1);
    }

    void withoutInternetEverySourceFails()
    {
        auto f = std::make_unique<ServerFixture>([](server::ServerConfig &c) {
            // A closed port and a name that never resolves.
            c.search.openAlexUrl = QStringLiteral("http://127.0.0.1:1");
            // The top-level domain .invalid is reserved and never resolves, so this source fails
            // at the name lookup, whereas the closed port refuses the connection.
            c.search.arxivUrl = QStringLiteral("http://export.arxiv.invalid");
            c.search.crossrefUrl = QStringLiteral("http://127.0.0.1:1/crossref");
            c.search.semanticScholarUrl = QStringLiteral("http://api.semanticscholar.invalid");
            c.search.respectRateLimits = false;
        });
        const Account a = f->signUp(QStringLiteral("ana@example.org"));
        const HttpResult r = f->get(searchPath(QStringLiteral("protein folding")), a.access);
        // The search succeeds as a request even when no source answers; callers learn of the
        // trouble only from the failed list.
        QCOMPARE(r.status, 200);
        QCOMPARE_JSON(r.json()["results"], Json::array());
        QCOMPARE(strings(r.json()["failed"]), allSources.split(u','));
    }

    void aResultsPdfCanBeAdded()
    {
        ScholarlyUpstream upstream;
        upstream.generate(QStringLiteral("openalex"), 3);
        auto f = serverOn(upstream);
        const Account a = f->signUp(QStringLiteral("ana@example.org"));
        const Json page = f->get(searchPath(QStringLiteral("generated"), QStringLiteral("openalex")), a.access).json();
        const Json pdf = page["results"][0]["pdf_url"];
        // A null here would otherwise show up only as a confusing refusal of the POST below.
        QVERIFY(pdf.is_string());
        const HttpResult added
            = f->send("POST", QStringLiteral("/articles/from-url"), Json{{"pdf_url", pdf}}, a.access);
        QCOMPARE(added.status, 201);
        const QString id = json::toQString(added.json()["id"].get<std::string>());
        // The 201 only says that the article was created; waiting for "ready" shows that the
        // downloaded bytes were a PDF the server could convert.
        QCOMPARE_JSON(f->waitForConversion(a.access, id)["status"], "ready");
        // The third generated work has no free PDF.
        QCOMPARE_JSON(page["results"][2]["pdf_url"], nullptr);
    }
};

QTEST_MAIN(TestServerSearch)
#include "tst_server_search.moc"
