#pragma once

// A local stand-in for the four scholarly services, on one test HTTP server: each answers at its
// own path prefix in the service's real response format. By default each serves its recorded
// document (search_data/) for page 1 and an empty page after it; tests replace a source's answer
// (errors, stalls, generated pages) and read the requests each received. It also serves generated
// PDFs under "/files/", so a result's pdf_url can be imported.

#include "http_test_server.h"
#include "search/search_sources.h"

#include <QByteArray>
#include <QString>

namespace velmo::test {

class ScholarlyUpstream : public HttpTestServer
{
public:
    explicit ScholarlyUpstream(QObject *parent = nullptr);

    // Points the search at this stand-in (rate keeping off, time limit as given).
    void configure(server::SearchConfig &config, int timeoutMs = 3000) const;

    // The path a source's search requests arrive at ("/openalex/works", ...).
    [[nodiscard]] static QString searchPath(const QString &sourceId);
    // A recorded answer of search_data/ ("openalex_works.json", ...).
    [[nodiscard]] static QByteArray document(const QString &name);
    // The recorded answer a source serves by default.
    [[nodiscard]] static QByteArray recorded(const QString &sourceId);

    // Answers every request of the source with `reply`.
    void answer(const QString &sourceId, Reply reply);
    // Answers the source's page n with `count` generated works, numbered from (n-1)*pageSize; every
    // third has no free PDF, the others have one at <this server>/files/<n>.pdf.
    void generate(const QString &sourceId, int total);
    // Requests the source received.
    [[nodiscard]] int searchCount(const QString &sourceId) const;

    // An OpenAlex answer with works `first` .. `first + count - 1` (titles "Generated work <i>").
    [[nodiscard]] QByteArray openAlexWorks(int first, int count) const;
};

} // namespace velmo::test
