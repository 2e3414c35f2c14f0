/*
 * Answers scholarly searches from recorded or generated documents over a local HTTP server. One
 * table ties each source id to its request path and its recorded file, and the constructor
 * registers a handler per source from it. A handler works out the page from the request's own
 * paging keys and picks the recorded or the empty answer. Tests call configure to direct a search
 * configuration here, and may then give a path a fixed reply or generated OpenAlex pages.
 */
#include "scholarly_upstream.h"

#include "data/json.h"
#include "pdf_samples.h"

#include <QFile>

namespace velmo::test {

namespace {

// An answer with no results in the shape of the given source, so that the caller's parser for that
// source is still exercised. An id that matches none of the tests gets the OpenAlex shape.
QByteArray emptyAnswer(const QString &sourceId)
{
    if (sourceId == QLatin1String("arxiv"))
        return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title type=\"html\">ArXiv Query</title>"
                                 "<opensearch:totalResults xmlns:opensearch=\"http://a9.com/-/spec/opensearch/1.1/\">0"
                                 "</opensearch:totalResults></feed>");
    if (sourceId == QLatin1String("crossref"))
        return R"({"status":"ok","message-type":"work-list","message":{"total-results":0,"items":[]}})";
    if (sourceId == QLatin1String("semanticscholar"))
        return R"({"total":0,"offset":0})";
    return R"({"meta":{"count":0,"page":2,"per_page":20},"results":[]})";
}

// Where each stand-in answers and what it answers by default.
struct StandIn
{
    // The source id, compared with the ids from server::searchSources().
    const char *id;
    // The full request path; it must begin with the prefix that configure puts in the source's
    // base address, such as "/s2".
    const char *path;
    // The file name that document() looks up in the search data directory.
    const char *document;
};
constexpr StandIn standIns[] = {
    {"openalex", "/openalex/works", "openalex_works.json"},
    {"arxiv", "/arxiv/api/query", "arxiv_query.xml"},
    {"crossref", "/crossref/works", "crossref_works.json"},
    {"semanticscholar", "/s2/graph/v1/paper/search", "semanticscholar_search.json"},
};

// An unknown id falls back to the first entry, openalex, so a new source needs its own row here or
// it will share that path and document.
const StandIn &standIn(const QString &sourceId)
{
    for (const StandIn &s : standIns)
        if (sourceId == QLatin1String(s.id))
            return s;
    return standIns[0];
}

QByteArray contentType(const QString &sourceId)
{
    return sourceId == QLatin1String("arxiv") ? "application/atom+xml; charset=utf-8" : "application/json";
}

// The page a request asks for, from the source's own paging keys.
int requestedPage(const QString &sourceId, const RecordedRequest &request)
{
    // OpenAlex counts pages from 1, and a request without the key means page 1. Text that is not a
    // number becomes 0, which the default handler answers with the empty page.
    if (sourceId == QLatin1String("openalex"))
        return request.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
    // The other sources send the index of the first result. With a page size of 20, an offset of
    // 20 gives 20 / 20 + 1 = page 2, and a missing one gives page 1.
    const QString key = sourceId == QLatin1String("arxiv") ? QStringLiteral("start") : QStringLiteral("offset");
    return request.queryValue(key).value_or(QStringLiteral("0")).toInt() / server::searchPageSize + 1;
}

} // namespace

ScholarlyUpstream::ScholarlyUpstream(QObject *parent)
    : HttpTestServer(parent)
{
    for (const server::SearchSource &s : server::searchSources()) {
        const QString id = QLatin1String(s.id);
        const QByteArray first = recorded(id);
        // The handler keeps its own copies of the id and the document, since both loop variables
        // are gone when a request arrives.
        onRequest("GET", searchPath(id), [id, first](const RecordedRequest &r) {
            return Reply::bytes(200, requestedPage(id, r) == 1 ? first : emptyAnswer(id), contentType(id));
        });
    }
    // One small PDF is built once and served for every name under /files/, so the addresses made
    // by openAlexWorks all lead to it.
    const QByteArray pdf = makeArticlePdf({.pages = 1, .figure = false, .list = false});
    on("GET", QStringLiteral("/files/*"), Reply::bytes(200, pdf, "application/pdf"));
}

void ScholarlyUpstream::configure(server::SearchConfig &config, int timeoutMs) const
{
    config.openAlexUrl = url(QStringLiteral("/openalex")).toString();
    config.arxivUrl = url(QStringLiteral("/arxiv")).toString();
    config.crossrefUrl = url(QStringLiteral("/crossref")).toString();
    config.semanticScholarUrl = url(QStringLiteral("/s2")).toString();
    // Tests send searches in quick succession, and with this off they do not have to wait for the
    // services' rate limits.
    config.respectRateLimits = false;
    config.sourceTimeoutMs = timeoutMs;
}

QString ScholarlyUpstream::searchPath(const QString &sourceId)
{
    return QLatin1String(standIn(sourceId).path);
}

QByteArray ScholarlyUpstream::document(const QString &name)
{
    QFile file(QStringLiteral(VELMO_SEARCH_DATA_DIR "/") + name);
    // Ends the program, because a search test run against an empty document would only fail later
    // and less clearly.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing search test document %s", qPrintable(name));
    return file.readAll();
}

QByteArray ScholarlyUpstream::recorded(const QString &sourceId)
{
    return document(QLatin1String(standIn(sourceId).document));
}

void ScholarlyUpstream::answer(const QString &sourceId, Reply reply)
{
    on("GET", searchPath(sourceId), std::move(reply));
}

void ScholarlyUpstream::generate(const QString &sourceId, int total)
{
    // Generated pages are OpenAlex documents; other sources keep their own format.
    Q_ASSERT(sourceId == QLatin1String("openalex"));
    // Captures this because openAlexWorks needs the server's own address for the PDF links.
    onRequest("GET", searchPath(sourceId), [this, sourceId, total](const RecordedRequest &r) {
        const int first = (requestedPage(sourceId, r) - 1) * server::searchPageSize;
        // With a page size of 20 and a total of 45, page 3 starts at 40 and holds 5 works; page 4
        // starts at 60, and 45 - 60 is raised to 0, giving an empty list.
        const int count = std::clamp(total - first, 0, server::searchPageSize);
        return Reply::bytes(200, openAlexWorks(first, count), "application/json");
    });
}

int ScholarlyUpstream::searchCount(const QString &sourceId) const
{
    return count("GET", searchPath(sourceId));
}

QByteArray ScholarlyUpstream::openAlexWorks(int first, int count) const
{
    Json results = Json::array();
    for (int i = first; i < first + count; ++i) {
        // Works 0 and 1 are open, 2 is not, 3 and 4 are open again. A closed work has a null
        // pdf_url and a null best_oa_location, but keeps its primary location.
        const bool open = i % 3 != 2;
        const std::string pdf = json::toStd(url(QStringLiteral("/files/%1.pdf").arg(i)).toString());
        Json location = {{"is_oa", open}, {"landing_page_url", "https://example.org/works/" + std::to_string(i)},
            {"pdf_url", open ? Json(pdf) : Json(nullptr)},
            {"source", {{"display_name", "Journal of Generated Studies"}}}};
        // Every field follows from the index, so the same work looks the same on each request:
        // work 7 has id W1007 and year 2007. Years repeat after 25 works.
        results.push_back(Json{{"id", "https://openalex.org/W" + std::to_string(1000 + i)},
            {"doi", "https://doi.org/10.5555/GEN." + std::to_string(i)},
            {"title", "Generated work " + std::to_string(i)}, {"publication_year", 2000 + i % 25},
            {"authorships",
                Json::array({Json{{"author", {{"display_name", "Ana Lima"}}}},
                    Json{{"author", {{"display_name", "Bruno Costa"}}}}})},
            {"primary_location", location}, {"best_oa_location", open ? location : Json(nullptr)}});
    }
    return json::dump(Json{{"meta", {{"count", count}, {"per_page", 20}}}, {"results", std::move(results)}});
}

} // namespace velmo::test
