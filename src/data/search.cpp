/*
 * Decodes the JSON answer of a search into a page of results and builds the one-line byline for a
 * result. Decoding is all or nothing: a DecodeError from one result leaves SearchPage::fromJson
 * and no partial page is returned.
 */
#include "search.h"

namespace velmo {

SearchResult SearchResult::fromJson(const Json &value)
{
    const Json &o = json::requireObject(value, "search result");
    SearchResult r;
    // A missing title becomes empty text, while the optional members below keep "absent" apart
    // from "empty".
    r.title = json::optionalString(o, "title").value_or(QString());
    r.authors = json::optionalStringList(o, "authors");
    r.year = json::optionalInteger(o, "year");
    r.venue = json::optionalString(o, "venue");
    r.doi = json::optionalString(o, "doi");
    r.url = json::optionalString(o, "url");
    r.pdfUrl = json::optionalString(o, "pdf_url");
    // "sources" is accepted and not kept, but must still be a list of texts.
    (void)json::optionalStringList(o, "sources");
    return r;
}

SearchPage SearchPage::fromJson(const Json &value)
{
    const Json &o = json::requireObject(value, "search page");
    const Json *results = json::member(o, "results");
    if (!results || !results->is_array())
        throw DecodeError("search page: \"results\" must be a list");
    SearchPage page;
    page.results.reserve(qsizetype(results->size()));
    for (const Json &r : *results)
        page.results.append(SearchResult::fromJson(r));
    page.failed = json::optionalStringList(o, "failed");
    return page;
}

QString resultByline(const SearchResult &result)
{
    QString authors = result.authors.mid(0, 3).join(QLatin1String(", "));
    // Goes by the full count, not the three names kept: three authors give "A, B, C", four give
    // "A, B, C et al."
    if (result.authors.size() >= 4)
        authors += QLatin1String(" et al.");
    QStringList parts;
    if (!authors.isEmpty())
        parts.append(authors);
    if (result.year)
        parts.append(QString::number(*result.year));
    return parts.join(QStringLiteral(" · "));
}

} // namespace velmo
