// The four scholarly sources: requests and parsers of their public APIs.

#include "search/search_sources.h"

#include "data/json.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

#include "velmo_version.h"

namespace velmo::server {

namespace {

// The pointer leads into `object`, so the parsed document must outlive it. A key that is present
// with the value null still gives a non-null pointer, so callers check the type of what they get.
// Anything but an object has no members here, which lets lookups be chained without testing each
// level first.
const Json *objectMember(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An absent key, a null and a value of another type all come back as an empty string, which the
// callers take as the cue to try their next field.
QString text(const Json &object, const char *key)
{
    const Json *v = objectMember(object, key);
    return v && v->is_string() ? json::toQString(v->get<std::string>()) : QString();
}

// Takes the pointer `objectMember` returns, null included. A year sent as text, as null or with a
// fraction counts as unknown, and so does one outside 1 to 9999.
std::optional<int> yearOf(const Json *v)
{
    if (!v || !v->is_number_integer())
        return std::nullopt;
    const qint64 year = v->get<qint64>();
    if (year < 1 || year > 9999)
        return std::nullopt;
    return int(year);
}

// Turns the JSON library's exception into a `SourceError`, so a body that is not JSON fails in the
// same way as one without a result list.
Json parseBody(const QByteArray &body)
{
    try {
        return json::parse(body);
    } catch (const std::exception &e) {
        throw SourceError(std::string("not JSON: ") + e.what());
    }
}

// `name` comes without the "&" and ";". A null result means the entity is unknown or names no
// valid character; `cleanText` then leaves the original text as it stood.
QString decodeEntity(const QString &name)
{
    static const QHash<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("nbsp"), QStringLiteral(" ")},
        {QStringLiteral("ndash"), QStringLiteral("–")},
        {QStringLiteral("mdash"), QStringLiteral("—")},
        {QStringLiteral("hellip"), QStringLiteral("…")},
    };
    if (name.startsWith(u'#')) {
        bool ok = false;
        // Both forms end in a code point: "#x41" drops two characters and reads 41 in base 16,
        // "#65" drops one and reads base 10, and each gives "A".
        const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                                    : name.mid(1).toUInt(&ok, 10);
        // The pattern in `cleanText` limits the digits but not the value: seven decimal digits
        // reach 9999999, far above the last code point 0x10FFFF. Zero and the surrogate range are
        // no characters either.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return {};
        const char32_t c = code;
        return QString::fromUcs4(&c, 1);
    }
    return named.value(name);
}

// A title or name as services write it: markup tags (<i>, <sub>, <mml:math>) removed, HTML
// entities decoded, white space collapsed.
QString cleanText(QString s)
{
    // A letter must follow "<" or "</", so "p < 0.05" survives as text.
    static const QRegularExpression tag(QStringLiteral("</?[A-Za-z][\\w:.-]*(\\s[^<>]*)?/?>"));
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]{2,8});"));
    // Tags go before entities are decoded. The other way round, an escaped "&lt;i&gt;" that was
    // meant to be read as text would turn into a tag and vanish.
    s.remove(tag);
    QString out;
    out.reserve(s.size());
    qsizetype from = 0;
    for (auto it = entity.globalMatch(s); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString decoded = decodeEntity(m.captured(1));
        // Copies the stretch between the previous entity and this one. For "R&amp;D" the match
        // spans 1 to 6: "R" is copied, "&" added, and `from` becomes 6, so the tail after the loop
        // adds "D". Decoded text is not scanned again, so "&amp;lt;" ends as "&lt;".
        out += QStringView(s).mid(from, m.capturedStart() - from);
        out += decoded.isNull() ? m.captured() : decoded;
        from = m.capturedEnd();
    }
    out += QStringView(s).mid(from);
    return out.simplified();
}

// The version is cut at its first space. Each request is built through `makeRequest`, so a
// configured contact address reaches all four services in this header, including the two that get
// no "mailto" key.
QString userAgent(const SearchConfig &config)
{
    QString agent
        = QStringLiteral("Velmo/%1 (local server").arg(QString::fromLatin1(velmoVersionText).section(u' ', 0, 0));
    if (!config.contactEmail.isEmpty())
        agent += QStringLiteral("; mailto:") + config.contactEmail;
    return agent + u')';
}

// Query keys and values, each percent-encoded on its own (a "+" or "&" in the user's text stays text).
class Query
{
public:
    void addQueryItem(const QString &key, const QString &value) { m_items.append({key, value}); }
    [[nodiscard]] QString encoded() const
    {
        QStringList parts;
        // Encoding each side before joining keeps the separators unambiguous: the value "a+b&c"
        // becomes "a%2Bb%26c". The encoded bytes are plain ASCII, so reading them as Latin-1 loses
        // nothing.
        for (const auto &[key, value] : m_items)
            parts.append(QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value)));
        return parts.join(u'&');
    }

private:
    QList<std::pair<QString, QString>> m_items;
};

// Common to the four sources. `path` starts with a slash, so one trailing slash is cut from `base`
// to avoid a double one; a path that is part of the base address is kept.
QNetworkRequest makeRequest(const SearchConfig &config, const QString &base, const QString &path, const Query &query)
{
    QUrl url(base.endsWith(u'/') ? base.chopped(1) + path : base + path);
    // The query is already percent-encoded, so it is parsed strictly rather than in the tolerant
    // mode that tries to repair its input.
    url.setQuery(query.encoded(), QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent(config));
    // Redirects are followed, but not from https down to http, and at most three in a row.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    return request;
}

// The starting query for OpenAlex and Crossref; the other two begin with an empty `Query`.
Query contactQuery(const SearchConfig &config)
{
    Query q;
    if (!config.contactEmail.isEmpty())
        q.addQueryItem(QStringLiteral("mailto"), (config.contactEmail));
    return q;
}

// --- OpenAlex: GET /works?search=...&per-page=20&page=n

QNetworkRequest openAlexRequest(const SearchConfig &config, const QString &query, int page)
{
    Query q = contactQuery(config);
    q.addQueryItem(QStringLiteral("search"), (query));
    q.addQueryItem(QStringLiteral("per-page"), QString::number(searchPageSize));
    // OpenAlex counts pages from 1 as our callers do, so the number goes out unchanged; the other
    // sources need it turned into an offset.
    q.addQueryItem(QStringLiteral("page"), QString::number(page));
    // Limits the answer to the fields `openAlexHit` reads. A field newly read there must be added
    // to this list too, or it will always be missing.
    q.addQueryItem(QStringLiteral("select"),
        QStringLiteral("id,doi,title,display_name,publication_year,authorships,primary_location,"
                       "best_oa_location"));
    QNetworkRequest r = makeRequest(config, config.openAlexUrl, QStringLiteral("/works"), q);
    r.setRawHeader("Accept", "application/json");
    return r;
}

// A location's PDF when the location is open access.
QString openPdf(const Json *location)
{
    if (!location || !location->is_object())
        return {};
    // The flag must be a real boolean true. Missing, null or of another type, it counts as not
    // open, and no PDF is offered.
    const Json *open = objectMember(*location, "is_oa");
    if (!open || !open->is_boolean() || !open->get<bool>())
        return {};
    return text(*location, "pdf_url");
}

// Each value is taken from the preferred field first and from a fallback when that is empty, so a
// sparse record still gives a hit, if need be with empty fields.
SearchHit openAlexHit(const Json &work)
{
    SearchHit hit;
    hit.title = cleanText(text(work, "title"));
    if (hit.title.isEmpty())
        hit.title = cleanText(text(work, "display_name"));
    if (const Json *authorships = objectMember(work, "authorships"); authorships && authorships->is_array()) {
        for (const Json &a : *authorships) {
            QString name;
            if (const Json *author = objectMember(a, "author"))
                name = cleanText(text(*author, "display_name"));
            // Covers an authorship without a usable author record, which may still carry the name
            // as printed on the work. Entries with neither are left out rather than listed blank.
            if (name.isEmpty())
                name = cleanText(text(a, "raw_author_name"));
            if (!name.isEmpty())
                hit.authors.append(name);
        }
    }
    hit.year = yearOf(objectMember(work, "publication_year"));
    hit.doi = cleanDoi(text(work, "doi"));
    const Json *primary = objectMember(work, "primary_location");
    // The location may be present but null. `primary` is used again for the PDF below, where
    // `openPdf` repeats the check itself.
    if (primary && primary->is_object()) {
        if (const Json *source = objectMember(*primary, "source"))
            hit.venue = cleanText(text(*source, "display_name"));
        hit.url = text(*primary, "landing_page_url");
    }
    // The link is chosen in the order landing page, DOI resolver, OpenAlex's own id. The DOI must
    // therefore be set before this point.
    if (hit.url.isEmpty() && !hit.doi.isEmpty())
        hit.url = QStringLiteral("https://doi.org/") + hit.doi;
    if (hit.url.isEmpty())
        hit.url = text(work, "id");
    // The best open location comes first; the primary one is the fallback and must itself be
    // marked open.
    hit.pdfUrl = openPdf(objectMember(work, "best_oa_location"));
    if (hit.pdfUrl.isEmpty())
        hit.pdfUrl = openPdf(primary);
    return hit;
}

// --- arXiv: GET /api/query?search_query=all:a AND all:b&start=...&max_results=20 (Atom)

QNetworkRequest arxivRequest(const SearchConfig &config, const QString &query, int page)
{
    // Every word must appear somewhere; characters of arXiv's query syntax are dropped.
    QString cleaned = query;
    // The colon has to go because each word is given its own "all:" field prefix below. Replacing
    // with a space rather than nothing keeps "a:b" as two words.
    static const QRegularExpression syntax(QStringLiteral("[\"():]"));
    cleaned.replace(syntax, QStringLiteral(" "));
    QStringList terms;
    for (const QString &word : cleaned.split(u' ', Qt::SkipEmptyParts)) {
        const QString upper = word.toUpper();
        // Operator words are dropped in any letter case, as the terms are joined with "AND"
        // anyway. The text deep AND "learning" splits into deep, AND, learning and becomes
        // "all:deep AND all:learning".
        if (upper == QLatin1String("AND") || upper == QLatin1String("OR") || upper == QLatin1String("ANDNOT"))
            continue;
        terms.append(QStringLiteral("all:") + word);
    }
    Query q;
    q.addQueryItem(QStringLiteral("search_query"), (terms.join(QLatin1String(" AND "))));
    // The offset counts from zero: page 1 starts at 0, page 3 at 40. Pages are expected to start
    // at 1, since page 0 would give -20.
    q.addQueryItem(QStringLiteral("start"), QString::number((page - 1) * searchPageSize));
    q.addQueryItem(QStringLiteral("max_results"), QString::number(searchPageSize));
    q.addQueryItem(QStringLiteral("sortBy"), QStringLiteral("relevance"));
    QNetworkRequest r = makeRequest(config, config.arxivUrl, QStringLiteral("/api/query"), q);
    r.setRawHeader("Accept", "application/atom+xml");
    return r;
}

// Namespace names are identifiers compared character by character, not addresses to fetch, so they
// must stay exactly as the feed declares them.
const QString atomNs = QStringLiteral("http://www.w3.org/2005/Atom");
const QString arxivNs = QStringLiteral("http://arxiv.org/schemas/atom");

// Expects the reader on an entry's start tag and leaves it on the matching end tag. Each branch
// must consume its child element completely, by reading its text or skipping it; otherwise the
// next `readNextStartElement` would go on inside the child and the loop would end too early.
SearchHit arxivEntry(QXmlStreamReader &xml, bool *isError)
{
    SearchHit hit;
    QString absUrl;
    QString published;
    while (xml.readNextStartElement()) {
        // These are views of the reader's current element. They are compared before anything more
        // is read and must not be used after that.
        const QStringView ns = xml.namespaceUri();
        const QStringView name = xml.name();
        if (ns == atomNs && name == QLatin1String("title")) {
            // Atom text is plain: entities are already decoded and "<" is text.
            hit.title = xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
        } else if (ns == atomNs && name == QLatin1String("id")) {
            // arXiv reports a bad query as an ordinary-looking entry with a special id. The flag
            // is set without stopping, because the title, which holds the message for
            // `parseArxiv`, may come after the id.
            absUrl = xml.readElementText().trimmed();
            if (absUrl.startsWith(QLatin1String("http://arxiv.org/api/errors")))
                *isError = true;
        } else if (ns == atomNs && name == QLatin1String("published")) {
            published = xml.readElementText().trimmed();
        } else if (ns == atomNs && name == QLatin1String("author")) {
            QString author;
            while (xml.readNextStartElement()) {
                if (xml.namespaceUri() == atomNs && xml.name() == QLatin1String("name"))
                    author = xml.readElementText().simplified();
                else
                    xml.skipCurrentElement();
            }
            if (!author.isEmpty())
                hit.authors.append(author);
        } else if (ns == atomNs && name == QLatin1String("link")) {
            const QXmlStreamAttributes a = xml.attributes();
            const QString href = a.value(QLatin1String("href")).toString().trimmed();
            const QStringView rel = a.value(QLatin1String("rel"));
            const QStringView type = a.value(QLatin1String("type"));
            // The PDF test comes first, so a PDF link is not mistaken for the landing page. The
            // landing page and the DOI are taken from the first matching link, whereas a later PDF
            // link replaces an earlier one.
            if (a.value(QLatin1String("title")) == QLatin1String("pdf") || type == QLatin1String("application/pdf"))
                hit.pdfUrl = href;
            else if (rel == QLatin1String("alternate") && hit.url.isEmpty())
                hit.url = href;
            else if (a.value(QLatin1String("title")) == QLatin1String("doi") && hit.doi.isEmpty())
                hit.doi = cleanDoi(href);
            // Reading attributes does not move the reader, so the link element still has to be
            // passed.
            xml.skipCurrentElement();
        } else if (ns == arxivNs && name == QLatin1String("doi")) {
            hit.doi = cleanDoi(xml.readElementText());
        } else if (ns == arxivNs && name == QLatin1String("journal_ref")) {
            hit.venue = xml.readElementText().simplified();
        } else {
            xml.skipCurrentElement();
        }
    }
    // Without an alternate link, the entry's id serves as the link.
    if (hit.url.isEmpty())
        hit.url = absUrl;
    bool ok = false;
    // The timestamp starts with the year, so "2021-03-04T10:00:00Z" gives 2021. An empty or
    // malformed date fails the conversion and leaves the year unset.
    const int year = published.left(4).toInt(&ok);
    if (ok && year > 0)
        hit.year = year;
    // An entry without a journal reference is shown as an arXiv paper.
    if (hit.venue.isEmpty())
        hit.venue = QStringLiteral("arXiv");
    // arXiv serves every paper's PDF freely; http links are upgraded.
    if (hit.pdfUrl.startsWith(QLatin1String("http://arxiv.org/")))
        hit.pdfUrl.replace(0, 4, QStringLiteral("https"));
    return hit;
}

// --- Crossref: GET /works?query=...&rows=20&offset=...

QNetworkRequest crossrefRequest(const SearchConfig &config, const QString &query, int page)
{
    Query q = contactQuery(config);
    q.addQueryItem(QStringLiteral("query"), (query));
    q.addQueryItem(QStringLiteral("rows"), QString::number(searchPageSize));
    // Crossref takes an offset rather than a page number: page 2 skips the first 20 works.
    q.addQueryItem(QStringLiteral("offset"), QString::number((page - 1) * searchPageSize));
    q.addQueryItem(
        QStringLiteral("select"), QStringLiteral("DOI,title,author,container-title,issued,published,URL,link,license"));
    QNetworkRequest r = makeRequest(config, config.crossrefUrl, QStringLiteral("/works"), q);
    r.setRawHeader("Accept", "application/json");
    return r;
}

// Accepts a list of strings or a single string. In a list, empty strings and items of another type
// are passed over, so ["", "A title"] gives "A title"; a list with nothing usable gives an empty
// string.
QString firstText(const Json &object, const char *key)
{
    const Json *v = objectMember(object, key);
    if (v && v->is_array()) {
        for (const Json &item : *v)
            if (item.is_string() && !item.get<std::string>().empty())
                return json::toQString(item.get<std::string>());
        return {};
    }
    return v && v->is_string() ? json::toQString(v->get<std::string>()) : QString();
}

// Tries the dates in order of preference and takes the first with a usable year. "date-parts" is a
// list of lists, [[2020, 5, 1]] for a full date, and the year is the first number of the first
// list. For an unknown date such as [[null]], `yearOf` gives nothing and the next key is tried.
// Both levels are checked for emptiness because `front()` on an empty array is undefined.
std::optional<int> crossrefYear(const Json &item)
{
    for (const char *key : {"issued", "published", "published-print", "published-online"}) {
        const Json *date = objectMember(item, key);
        const Json *parts = date ? objectMember(*date, "date-parts") : nullptr;
        if (parts && parts->is_array() && !parts->empty() && parts->front().is_array() && !parts->front().empty())
            if (const std::optional<int> year = yearOf(&parts->front().front()))
                return year;
    }
    return std::nullopt;
}

SearchHit crossrefHit(const Json &item)
{
    SearchHit hit;
    hit.title = cleanText(firstText(item, "title"));
    if (const Json *authors = objectMember(item, "author"); authors && authors->is_array()) {
        for (const Json &a : *authors) {
            // The joining space is harmless when a part is missing, since `cleanText` trims it.
            // With both parts missing the result is empty, and "name" is tried, where a group or
            // organisation stands.
            QString name = cleanText(text(a, "given") + u' ' + text(a, "family"));
            if (name.isEmpty())
                name = cleanText(text(a, "name"));
            if (!name.isEmpty())
                hit.authors.append(name);
        }
    }
    hit.year = crossrefYear(item);
    hit.venue = cleanText(firstText(item, "container-title"));
    hit.doi = cleanDoi(text(item, "DOI"));
    hit.url = text(item, "URL");
    if (hit.url.isEmpty() && !hit.doi.isEmpty())
        hit.url = QStringLiteral("https://doi.org/") + hit.doi;
    // A PDF link counts as free only under an open (Creative Commons) licence.
    bool openLicence = false;
    // One matching licence among those listed is enough.
    if (const Json *licences = objectMember(item, "license"); licences && licences->is_array())
        for (const Json &l : *licences)
            openLicence = openLicence || text(l, "URL").contains(QLatin1String("creativecommons.org"));
    // Without an open licence the links are not looked at and `pdfUrl` stays empty. Otherwise the
    // first link that is declared as PDF and has an address is taken.
    if (const Json *links = objectMember(item, "link"); openLicence && links && links->is_array()) {
        for (const Json &l : *links) {
            if (text(l, "content-type") == QLatin1String("application/pdf") && !text(l, "URL").isEmpty()) {
                hit.pdfUrl = text(l, "URL");
                break;
            }
        }
    }
    return hit;
}

// --- Semantic Scholar: GET /graph/v1/paper/search?query=...&offset=...&limit=20&fields=...

QNetworkRequest semanticScholarRequest(const SearchConfig &config, const QString &query, int page)
{
    Query q;
    q.addQueryItem(QStringLiteral("query"), (query));
    q.addQueryItem(QStringLiteral("offset"), QString::number((page - 1) * searchPageSize));
    q.addQueryItem(QStringLiteral("limit"), QString::number(searchPageSize));
    q.addQueryItem(
        QStringLiteral("fields"), QStringLiteral("title,authors,year,venue,journal,externalIds,url,openAccessPdf"));
    QNetworkRequest r = makeRequest(config, config.semanticScholarUrl, QStringLiteral("/graph/v1/paper/search"), q);
    r.setRawHeader("Accept", "application/json");
    // With no key configured the header is left out altogether rather than sent empty.
    if (!config.semanticScholarKey.isEmpty())
        r.setRawHeader("x-api-key", config.semanticScholarKey.toUtf8());
    return r;
}

SearchHit semanticScholarHit(const Json &paper)
{
    SearchHit hit;
    hit.title = cleanText(text(paper, "title"));
    if (const Json *authors = objectMember(paper, "authors"); authors && authors->is_array()) {
        for (const Json &a : *authors) {
            const QString name = cleanText(text(a, "name"));
            if (!name.isEmpty())
                hit.authors.append(name);
        }
    }
    hit.year = yearOf(objectMember(paper, "year"));
    hit.venue = cleanText(text(paper, "venue"));
    // "venue" is often an empty string, so the journal's name is used in its place.
    if (hit.venue.isEmpty())
        if (const Json *journal = objectMember(paper, "journal"))
            hit.venue = cleanText(text(*journal, "name"));
    // The member may be present but null; `text` then finds no DOI in it, and `cleanDoi` of an
    // empty string is empty. The same holds for "openAccessPdf" below.
    if (const Json *ids = objectMember(paper, "externalIds"))
        hit.doi = cleanDoi(text(*ids, "DOI"));
    hit.url = text(paper, "url");
    if (const Json *pdf = objectMember(paper, "openAccessPdf"))
        hit.pdfUrl = text(*pdf, "url").trimmed();
    return hit;
}

// Separates "no matches" from "unreadable answer": an empty list gives an empty result, while a
// null pointer or a value that is not a list throws. Items that are not objects are skipped, so
// one odd item does not cost the whole page. The order of the items is kept, and `mergeHits`
// relies on it as the source's ranking.
template <typename Decode> QList<SearchHit> decodeList(const Json *list, Decode decode)
{
    if (!list || !list->is_array())
        throw SourceError("the answer has no list of results");
    QList<SearchHit> hits;
    for (const Json &item : *list)
        if (item.is_object())
            hits.append(decode(item));
    return hits;
}

} // namespace

// Trimming comes first because the prefix pattern is anchored at the start. Decoding must come
// before the test for a slash: "doi:10.1002%2FABC" loses its prefix, decodes to "10.1002/ABC" and
// is lowered to "10.1002/abc". DOIs ignore letter case, but `mergeHits` compares them as exact
// text, so the lower case is what lets copies from different sources meet.
QString cleanDoi(const QString &raw)
{
    QString doi = raw.trimmed();
    static const QRegularExpression prefix(
        QStringLiteral("^(https?://(dx\\.)?doi\\.org/|doi:\\s*)"), QRegularExpression::CaseInsensitiveOption);
    doi.remove(prefix);
    doi = QUrl::fromPercentEncoding(doi.toUtf8()).trimmed().toLower();
    return doi.startsWith(QLatin1String("10.")) && doi.contains(u'/') ? doi : QString();
}

QList<SearchHit> parseOpenAlex(const QByteArray &body)
{
    // `root` must stay alive until the list is decoded, because `objectMember` hands out pointers
    // into it.
    const Json root = parseBody(body);
    return decodeList(objectMember(root, "results"), openAlexHit);
}

// Walks the direct children of the feed and gives each entry to `arxivEntry`, which returns with
// the reader at that entry's end, ready for the next. An error entry fails the whole answer.
QList<SearchHit> parseArxiv(const QByteArray &body)
{
    QXmlStreamReader xml(body);
    QList<SearchHit> hits;
    if (!xml.readNextStartElement() || xml.namespaceUri() != atomNs || xml.name() != QLatin1String("feed"))
        throw SourceError("the answer is not an Atom feed");
    while (xml.readNextStartElement()) {
        if (xml.namespaceUri() == atomNs && xml.name() == QLatin1String("entry")) {
            bool isError = false;
            SearchHit hit = arxivEntry(xml, &isError);
            if (isError)
                throw SourceError("arXiv reported an error: " + hit.title.toStdString());
            hits.append(std::move(hit));
        } else {
            xml.skipCurrentElement();
        }
    }
    // The loop ends in the same way at the end of the feed and at broken or cut-off XML. Without
    // this check, a truncated answer would pass for a complete, shorter one, with a half-read last
    // entry.
    if (xml.hasError())
        throw SourceError("malformed Atom feed: " + xml.errorString().toStdString());
    return hits;
}

QList<SearchHit> parseCrossref(const QByteArray &body)
{
    const Json root = parseBody(body);
    const Json *message = objectMember(root, "message");
    // A missing "message" is passed on as a null list, so `decodeList` reports it like any other
    // answer without results.
    return decodeList(message ? objectMember(*message, "items") : nullptr, crossrefHit);
}

QList<SearchHit> parseSemanticScholar(const QByteArray &body)
{
    const Json root = parseBody(body);
    const Json *data = objectMember(root, "data");
    // No matches: the service leaves "data" out and says "total": 0.
    if (!data && root.is_object() && objectMember(root, "total"))
        return {};
    // With neither "data" nor "total" the pointer is still null here, and `decodeList` throws.
    return decodeList(data, semanticScholarHit);
}

// The list is built on first use and lives until the program ends, so pointers to its elements
// stay valid. Each row joins the id, the least interval in milliseconds, the request builder and
// the parser.
const QList<SearchSource> &searchSources()
{
    static const QList<SearchSource> sources = {
        {"openalex", 100, openAlexRequest, parseOpenAlex},
        {"arxiv", 3000, arxivRequest, parseArxiv},
        {"crossref", 100, crossrefRequest, parseCrossref},
        {"semanticscholar", 1000, semanticScholarRequest, parseSemanticScholar},
    };
    return sources;
}

// Ids are compared exactly, letter case included. An unknown id gives null, which the caller must
// handle; a found pointer leads into the static list and must not be deleted.
const SearchSource *findSearchSource(const QString &id)
{
    for (const SearchSource &s : searchSources())
        if (id == QLatin1String(s.id))
            return &s;
    return nullptr;
}

// Goes through the lists rank by rank. The lists a1, a2 and b1, b2, b3 give a1, b1, a2, b2, b3. If
// b2 has the DOI of a1, it is folded into a1 and the result is a1, b1, a2, b3.
QList<SearchHit> mergeHits(const QList<QList<SearchHit>> &lists)
{
    QList<SearchHit> merged;
    // Holds positions in `merged`, not pointers, because appending may move the elements.
    // Positions stay right since nothing is removed or reordered.
    QHash<QString, qsizetype> byDoi;
    qsizetype longest = 0;
    for (const QList<SearchHit> &l : lists)
        longest = std::max(longest, l.size());
    for (qsizetype i = 0; i < longest; ++i) {
        for (const QList<SearchHit> &l : lists) {
            if (i >= l.size())
                continue;
            const SearchHit &hit = l[i];
            // A hit without a DOI is not looked up and not recorded, so two such hits stay
            // separate even when their titles are the same.
            const auto found = hit.doi.isEmpty() ? byDoi.constEnd() : byDoi.constFind(hit.doi);
            if (found == byDoi.constEnd()) {
                if (!hit.doi.isEmpty())
                    byDoi.insert(hit.doi, merged.size());
                merged.append(hit);
                continue;
            }
            // This reference is good only until the next append to `merged`, and none happens
            // while it is in use.
            SearchHit &first = merged[*found];
            for (const QString &s : hit.sources)
                if (!first.sources.contains(s))
                    first.sources.append(s);
            // Gaps are filled, but values already there are kept, so the hit met first decides
            // wherever sources disagree. Its position does not change either.
            if (first.pdfUrl.isEmpty())
                first.pdfUrl = hit.pdfUrl;
            if (first.title.isEmpty())
                first.title = hit.title;
            if (first.authors.isEmpty())
                first.authors = hit.authors;
            if (!first.year)
                first.year = hit.year;
            if (first.venue.isEmpty())
                first.venue = hit.venue;
            if (first.url.isEmpty())
                first.url = hit.url;
        }
    }
    return merged;
}

} // namespace velmo::server
