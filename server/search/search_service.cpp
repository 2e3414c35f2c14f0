// GET /search: concurrent source requests with time limits, merging, caching and rate keeping.

#include "search/search_service.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <chrono>

namespace velmo::server {

namespace {

// Answers larger than this are not search pages.
constexpr qint64 maxAnswerBytes = 8LL * 1024 * 1024;
// Queries longer than this are refused; no service needs more.
constexpr int maxQueryLength = 500;
// Where the services stop paging: OpenAlex and Crossref serve 10,000 results of a search, Semantic
// Scholar 1,000; arXiv more than anyone reads.
constexpr int maxPage = 10'000 / searchPageSize;
// A page past this limit is answered with an empty list, without asking the source.
int lastPageOf(const SearchSource &source)
{
    return QLatin1String(source.id) == QLatin1String("semanticscholar") ? 1000 / searchPageSize : maxPage;
}
// A 429 without Retry-After pauses the source this long.
constexpr qint64 defaultBackOffMs = 30'000;
// 600,000 ms, the longest pause a Retry-After can impose: a source that names an hour is asked
// again after ten minutes.
constexpr qint64 maxBackOffMs = 10LL * 60 * 1000;

// A monotonic clock for pacing and deadlines, unaffected by changes to the system time. Cache
// expiry uses m_clock instead, so values of the two must not be compared.
qint64 steadyNow()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// For example "semanticscholar\n2\ndeep learning". The free text comes last, so nothing in it can
// be mistaken for the source or the page.
QString cacheKey(const SearchSource &source, const QString &query, int page)
{
    return QLatin1String(source.id) + u'\n' + QString::number(page) + u'\n' + query;
}

} // namespace

// Every field is present in every hit: empty text and a missing year become null, and empty lists
// stay empty arrays.
Json searchHitJson(const SearchHit &hit)
{
    auto orNull = [](const QString &s) { return s.isEmpty() ? Json(nullptr) : Json(json::toStd(s)); };
    Json authors = Json::array();
    for (const QString &a : hit.authors)
        authors.push_back(json::toStd(a));
    Json sources = Json::array();
    for (const QString &s : hit.sources)
        sources.push_back(json::toStd(s));
    Json o = Json::object();
    o["title"] = json::toStd(hit.title);
    o["authors"] = std::move(authors);
    o["year"] = hit.year ? Json(*hit.year) : Json(nullptr);
    o["venue"] = orNull(hit.venue);
    o["doi"] = orNull(hit.doi);
    o["url"] = orNull(hit.url);
    o["pdf_url"] = orNull(hit.pdfUrl);
    o["sources"] = std::move(sources);
    return o;
}

// The clock passed in decides when cached answers expire; the request timing does not use it.
SearchService::SearchService(SearchConfig config, QNetworkAccessManager *network, Clock clock, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_network(network)
    , m_clock(std::move(clock))
{ }

// The request is held by reference, so everything needed from it is read before the first
// co_await. Keep it that way: a later use would depend on the caller keeping the request alive.
QCoro::Task<HttpResponse> SearchService::handle(const HttpRequest &request)
{
    // simplified() trims the ends and folds runs of white space, so "  deep   learning " and "deep
    // learning" share a cache entry. The length limits below apply to this folded text.
    const QString query = request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).simplified();
    if (query.size() < 2)
        co_return HttpResponse::error(400, QStringLiteral("search_too_short"));
    if (query.size() > maxQueryLength)
        co_return HttpResponse::error(400, QStringLiteral("search_too_long"));

    QStringList asked;
    const QString sourcesText = request.query.queryItemValue(QStringLiteral("sources"), QUrl::FullyDecoded);
    for (const QString &id : sourcesText.split(u',', Qt::SkipEmptyParts)) {
        const QString trimmed = id.trimmed();
        // One unknown id refuses the whole request instead of being skipped.
        if (!findSearchSource(trimmed))
            co_return HttpResponse::error(400, QStringLiteral("unknown_source"));
        asked.append(trimmed);
    }
    // Canonical order, each once; none named means the default three.
    QStringList sources;
    // Walking the table instead of the request gives the fixed order and drops repeats.
    for (const SearchSource &s : searchSources())
        if (asked.isEmpty() ? QLatin1String(s.id) != QLatin1String("semanticscholar")
                            : asked.contains(QLatin1String(s.id)))
            sources.append(QLatin1String(s.id));

    int page = 1;
    if (request.query.hasQueryItem(QStringLiteral("page"))) {
        bool ok = false;
        // Text that is no number, or one too large for an int, clears `ok` and is refused. Without
        // the parameter the page is 1.
        page = request.query.queryItemValue(QStringLiteral("page")).trimmed().toInt(&ok);
        if (!ok || page < 1)
            co_return HttpResponse::error(400, QStringLiteral("invalid_page"));
    }

    QCoro::Task<SearchOutcome> task = search(query, sources, page);
    const SearchOutcome outcome = co_await task;
    Json results = Json::array();
    for (const SearchHit &hit : outcome.results)
        results.push_back(searchHitJson(hit));
    // Sources that failed are listed beside the results. The status stays 200 even when all of
    // them failed, so a client has to look here to tell "nothing found" from "nobody answered".
    Json failed = Json::array();
    for (const QString &id : outcome.failed)
        failed.push_back(json::toStd(id));
    co_return HttpResponse::json(200, Json{{"results", std::move(results)}, {"failed", std::move(failed)}});
}

QCoro::Task<SearchOutcome> SearchService::search(QString query, QStringList sources, int page)
{
    // Every source is asked before any answer is awaited, so the page takes as long as the slowest.
    QList<const SearchSource *> asked;
    // Grows in step with `asked`, so tasks[i] belongs to asked[i]. A QCoro task starts running
    // when it is created, which is what makes the requests overlap.
    std::vector<QCoro::Task<std::optional<QList<SearchHit>>>> tasks;
    for (const QString &id : sources) {
        const SearchSource *source = findSearchSource(id);
        if (!source)
            continue;
        asked.append(source);
        tasks.push_back(ask(source, query, page));
    }
    SearchOutcome outcome;
    QList<QList<SearchHit>> lists;
    for (size_t i = 0; i < tasks.size(); ++i) {
        // None means the source failed; an empty list means it answered without hits. Only the
        // first is reported as failed.
        const std::optional<QList<SearchHit>> hits = co_await tasks[i];
        if (hits)
            lists.append(*hits);
        else
            outcome.failed.append(QLatin1String(asked[qsizetype(i)]->id));
    }
    outcome.results = mergeHits(lists);
    co_return outcome;
}

// Takes one source from cache lookup through pacing and download to parsed hits. Every failure
// ends as none, so one source cannot spoil the others' results.
QCoro::Task<std::optional<QList<SearchHit>>> SearchService::ask(const SearchSource *source, QString query, int page)
{
    // The service may be destroyed while this coroutine is suspended. The pointer must be tested
    // after each co_await, before any member is used.
    const QPointer<SearchService> alive(this);
    const QString key = cacheKey(*source, query, page);
    const auto cached = m_cache.constFind(key);
    // A cached answer costs the source nothing, so it is returned before a slot is taken. An
    // expired entry stays until a new answer overwrites it or newer keys push it out.
    if (cached != m_cache.constEnd() && cached->expires > m_clock())
        co_return QList<SearchHit>(cached->hits);
    if (page > lastPageOf(*source))
        co_return QList<SearchHit>();

    const QString id = QLatin1String(source->id);
    const qint64 started = steadyNow();
    // Counted from the start, so time spent waiting for a slot shortens the time left for the
    // download.
    const qint64 deadline = started + m_config.sourceTimeoutsMs.value(id, m_config.sourceTimeoutMs);
    // Keep the service's pace: this request takes the next free slot, or fails when that slot
    // lies beyond the time limit (a source paused after a 429 fails at once).
    const qint64 slot = std::max(started, m_nextRequestAt.value(id, 0));
    if (slot >= deadline)
        co_return std::nullopt;
    // The slot is reserved before the wait, so that searches arriving meanwhile queue behind it.
    // With an interval of 1000 ms, three requests at time 0 get the slots 0, 1000 and 2000.
    if (m_config.respectRateLimits)
        m_nextRequestAt[id] = slot + source->minIntervalMs;
    if (slot > started) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(slot - started));
        co_await pause;
        if (!alive)
            co_return std::nullopt;
    }
    if (!m_network)
        co_return std::nullopt;

    QNetworkRequest request = source->request(m_config, query, page);
    // At least 1, because Qt takes a transfer timeout of 0 as no timeout at all.
    const qint64 remaining = std::max<qint64>(1, deadline - steadyNow());
    request.setTransferTimeout(int(remaining));
    QNetworkReply *reply = m_network->get(request);
    // The whole exchange ends at the deadline, however the service trickles.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit.start(int(remaining));
    // Aborting gives the reply an error, so an oversized answer ends in the same failure path as a
    // network fault.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxAnswerBytes)
            reply->abort();
    });
    co_await reply;
    if (!alive)
        co_return std::nullopt;
    // Stopped first so that the timer cannot abort a finished reply. deleteLater takes effect back
    // in the event loop, and no co_await follows, so the reply can still be read below.
    limit.stop();
    reply->deleteLater();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 429) {
        // The service asks us to slow down: pause it for the time it names.
        bool ok = false;
        // Only a number of seconds is understood: "120" pauses for 120,000 ms. The date form of
        // the header fails the conversion and gets the default pause.
        const qint64 seconds = reply->rawHeader("Retry-After").trimmed().toLongLong(&ok);
        const qint64 pause = ok && seconds >= 0 ? std::min(seconds * 1000, maxBackOffMs)
                                                : (m_config.respectRateLimits ? defaultBackOffMs : 0);
        // The maximum keeps a short pause from pulling forward a slot that is already later.
        m_nextRequestAt[id] = std::max(m_nextRequestAt.value(id, 0), steadyNow() + pause);
    }
    QString failure;
    QByteArray body;
    // Without any HTTP answer the status reads as 0, which fails the range check too.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        failure = QStringLiteral("HTTP %1 %2").arg(status).arg(reply->errorString());
    } else {
        body = reply->readAll();
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() != body.size())
            failure = QStringLiteral("answer cut short");
    }
    if (!failure.isEmpty()) {
        qInfo().noquote() << "velmo-server: search source" << id << "failed:" << failure;
        co_return std::nullopt;
    }
    QList<SearchHit> hits;
    try {
        hits = source->parse(body);
    } catch (const SourceError &e) {
        qInfo().noquote() << "velmo-server: search source" << id << "answered what it cannot read:" << e.what();
        co_return std::nullopt;
    }
    // Set before caching, so hits served from the cache name their source as well.
    for (SearchHit &hit : hits)
        hit.sources = QStringList{id};
    // Only a successful answer gets here, even an empty one. Failures are not cached, so the next
    // search asks the source again.
    remember(key, hits);
    co_return hits;
}

// Keeps at most cacheEntries answers and drops the key that was first added longest ago. With room
// for two, adding A, B and C removes A. A limit or lifetime of zero or less turns the cache off.
void SearchService::remember(const QString &key, const QList<SearchHit> &hits)
{
    if (m_config.cacheTtlMs <= 0 || m_config.cacheEntries <= 0)
        return;
    // Each key stands in the order list once. A refreshed answer keeps its old place; listing it
    // twice would later evict an entry still in use.
    if (!m_cache.contains(key))
        m_cacheOrder.append(key);
    m_cache.insert(key, CacheEntry{m_clock() + m_config.cacheTtlMs, hits});
    while (m_cacheOrder.size() > m_config.cacheEntries)
        m_cache.remove(m_cacheOrder.takeFirst());
}

} // namespace velmo::server
