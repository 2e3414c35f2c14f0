#pragma once

// The scholarly sources the server searches: OpenAlex, arXiv, Crossref and Semantic Scholar. For
// each one, how a page of results is asked for (address, query keys, polite-use headers) and how
// its answer becomes `SearchHit`s. Parsers throw `SourceError` on an answer they cannot read; a
// missing field is not an error, a field of the wrong type is skipped.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace velmo::server {

// One work found by a source.
struct SearchHit
{
    QString title;
    QStringList authors;
    std::optional<int> year;
    QString venue;
    QString doi; // normalised (lower case, without a resolver prefix); empty when unknown
    QString url;
    QString pdfUrl; // only when the source says the PDF is free to read
    QStringList sources;
};

// Results per source and page: page n asks each source for its results (n-1)*20 .. n*20-1.
inline constexpr int searchPageSize = 20;

struct SearchConfig
{
    // Base addresses of the services (tests point them at a local fake).
    QString openAlexUrl = QStringLiteral("https://api.openalex.org");
    QString arxivUrl = QStringLiteral("https://export.arxiv.org");
    QString crossrefUrl = QStringLiteral("https://api.crossref.org");
    QString semanticScholarUrl = QStringLiteral("https://api.semanticscholar.org");
    // Sent to OpenAlex and Crossref ("mailto") so that they can reach the operator; empty sends none.
    QString contactEmail;
    // Semantic Scholar's API key ("x-api-key"); empty searches the shared unauthenticated pool.
    QString semanticScholarKey;
    // Each source must answer within this time, or it counts as failed for that page.
    int sourceTimeoutMs = 8000;
    // A source's own time limit in place of that one, by source id (tests: a short one for a
    // broken stand-in, a long one for the healthy).
    QHash<QString, int> sourceTimeoutsMs;
    // How long a source's answer to (query, page) is reused.
    qint64 cacheTtlMs = 10LL * 60 * 1000;
    int cacheEntries = 500;
    // Keep each service's request rate (arXiv asks for one request every three seconds). Tests turn
    // it off.
    bool respectRateLimits = true;
};

class SourceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct SearchSource
{
    const char *id;
    // Least time between two requests to the service.
    int minIntervalMs;
    QNetworkRequest (*request)(const SearchConfig &config, const QString &query, int page);
    QList<SearchHit> (*parse)(const QByteArray &body);
};

// The four sources in their canonical order.
[[nodiscard]] const QList<SearchSource> &searchSources();
[[nodiscard]] const SearchSource *findSearchSource(const QString &id);

// Parsers, exposed for tests and benchmarks.
[[nodiscard]] QList<SearchHit> parseOpenAlex(const QByteArray &body);
[[nodiscard]] QList<SearchHit> parseArxiv(const QByteArray &body);
[[nodiscard]] QList<SearchHit> parseCrossref(const QByteArray &body);
[[nodiscard]] QList<SearchHit> parseSemanticScholar(const QByteArray &body);

// A DOI as sources write it ("https://doi.org/10.1/ABC", "doi:10.1/abc", " 10.1/Abc ") in the one
// form results carry: "10.1/abc". Empty when the text is not a DOI.
[[nodiscard]] QString cleanDoi(const QString &text);

// Merges the sources' lists (in the order given): one result from each list in turn, so that every
// source is seen near the top; a work found again under the same DOI joins the first one (its
// sources added, missing fields and the free PDF taken from the duplicate).
[[nodiscard]] QList<SearchHit> mergeHits(const QList<QList<SearchHit>> &lists);

} // namespace velmo::server
