#pragma once

// GET /search: one page of results over the requested sources. The sources are asked at once,
// each within its time limit; a source that does not answer in time, answers an error or an answer
// that cannot be read is reported in "failed" and never fails the page. Answers are merged in turn
// and de-duplicated by DOI. Each source's answer to (query, page) is kept for a short while, so
// "Load more" and repeated searches cost nothing, and each service's request rate is kept.

#include "data/clock.h"
#include "http/http_server.h"
#include "search/search_sources.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

class QNetworkAccessManager;

namespace velmo::server {

struct SearchOutcome
{
    QList<SearchHit> results;
    QStringList failed; // source ids, in the order asked
};

class SearchService : public QObject
{
    Q_OBJECT
public:
    SearchService(SearchConfig config, QNetworkAccessManager *network, Clock clock, QObject *parent = nullptr);

    // Answers GET /search?q=&sources=&page= (the caller is already authenticated).
    QCoro::Task<HttpResponse> handle(const HttpRequest &request);
    // One page over `sources` (known ids, canonical order).
    QCoro::Task<SearchOutcome> search(QString query, QStringList sources, int page);

    [[nodiscard]] const SearchConfig &config() const { return m_config; }

private:
    struct CacheEntry
    {
        qint64 expires = 0;
        QList<SearchHit> hits;
    };

    // One source's hits; none when it failed.
    QCoro::Task<std::optional<QList<SearchHit>>> ask(const SearchSource *source, QString query, int page);
    void remember(const QString &key, const QList<SearchHit> &hits);

    SearchConfig m_config;
    QPointer<QNetworkAccessManager> m_network;
    Clock m_clock;
    QHash<QString, CacheEntry> m_cache;
    QStringList m_cacheOrder; // oldest first
    QHash<QString, qint64> m_nextRequestAt; // per source id: the earliest time of its next request
};

[[nodiscard]] Json searchHitJson(const SearchHit &hit);

} // namespace velmo::server
