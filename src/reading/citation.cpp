/*
 * Reads CSL-JSON records for display and editing, and builds a record from edited fields. The
 * readers go through one null-tolerant lookup, so a member of the wrong shape ends as an empty
 * string, a null pointer or no year instead of an exception. The author and date readers are
 * shared: both the one-line citations and the editor's starting values depend on what they accept.
 * An edit runs from startingFields through the changed BiblioFields to toCsl, which also takes the
 * starting values so that it can tell an emptied field from one that was never filled. Nothing is
 * kept between calls.
 */
#include "reading/citation.h"

#include "reading/anchor.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <string_view>
#include <tuple>

namespace velmo {

using json::toQString;
using json::toStd;

namespace {

// The member `key` of `object` when `object` is an object and the member a non-null value.
const Json *find(const Json &object, const char *key)
{
    // A null result covers a non-object, a missing member and a JSON null alike, which lets
    // firstDatePart chain lookups without testing each level. The pointer refers into `object` and
    // is valid only while that value lives unchanged.
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// A text member with its surrounding white space removed; "" when absent or not a text.
QString textMember(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    return value && value->is_string() ? toQString(value->get_ref<const std::string &>()).trimmed() : QString();
}

// A member that CSL allows as text or number ("volume": 12).
QString scalarMember(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    // Whole numbers are formatted here, so 12 gives "12"; a fractional number falls through to
    // textMember, is not a string and gives "".
    if (value && value->is_number_integer())
        return QString::number(value->get<qint64>());
    return textMember(object, key);
}

// The first element of the first date list, whatever its shape; null when there is none.
const Json *firstDatePart(const Json &csl)
{
    // For {"issued": {"date-parts": [[2021, 3]]}} this returns the element 2021. Both the outer
    // and the inner list are tested for emptiness because front() on an empty one is undefined.
    // The element's type is left to the caller.
    const Json *issued = find(csl, "issued");
    const Json *parts = issued ? find(*issued, "date-parts") : nullptr;
    if (!parts || !parts->is_array() || parts->empty())
        return nullptr;
    const Json &first = parts->front();
    if (!first.is_array() || first.empty())
        return nullptr;
    return &first.front();
}

QString trimEnd(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && isWhiteSpace(text[end - 1]))
        --end;
    return text.left(end);
}

// Expects at least one name, since first() needs an element; shortCitation calls it only in the
// branch where names exist. ABNT lists up to three names and shortens from the fourth, while the
// other styles shorten from the third.
QString joinNames(const QStringList &names, CitationStyle style)
{
    const QString etAl = QStringLiteral(" et al.");
    if (style == CitationStyle::abnt)
        return names.size() <= 3 ? names.join(QStringLiteral("; ")) : names.first() + etAl;
    if (names.size() == 1)
        return names.first();
    if (names.size() == 2)
        return names[0] + QStringLiteral(" & ") + names[1];
    return names.first() + etAl;
}

// The family (or literal) name of every author that has one, in order.
QStringList authorNames(const Json &csl)
{
    QStringList names;
    if (const Json *authors = find(csl, "author"); authors && authors->is_array()) {
        for (const Json &author : *authors) {
            // The literal name is used only when the family name is empty. An author with neither
            // is skipped, so callers count named authors: three entries with one nameless are
            // cited as two.
            QString name = textMember(author, "family");
            if (name.isEmpty())
                name = textMember(author, "literal");
            if (!name.isEmpty())
                names.append(name);
        }
    }
    return names;
}

} // namespace

QString leadAuthors(const Json &csl)
{
    const QStringList names = authorNames(csl);
    if (names.size() > 2)
        return names.first() + QStringLiteral(" et al.");
    // Joining also covers the small cases: no names give "", and a single name comes back without
    // a separator.
    return names.join(QStringLiteral(" & "));
}

std::optional<QString> firstAuthor(const Json &csl)
{
    const QStringList names = authorNames(csl);
    return names.isEmpty() ? std::nullopt : std::optional<QString>(names.first());
}

QString shortTitle(const QString &title)
{
    constexpr qsizetype whole = 40;
    constexpr qsizetype cut = 38;
    if (title.size() <= whole)
        return title;
    // A cut between the two halves of a surrogate pair would leave half a character.
    const qsizetype at = title[cut - 1].isHighSurrogate() ? cut - 1 : cut;
    return trimEnd(title.left(at)) + QChar(u'\u2026');
}

std::optional<qint64> cslYear(const Json &csl)
{
    const Json *year = firstDatePart(csl);
    if (!year)
        return std::nullopt;
    if (json::isInteger(*year))
        return json::asInteger(*year, "year");
    if (year->is_number_float()) {
        const double value = year->get<double>();
        // A year stored as 2021.0 is accepted and 2021.5 is not. The finite test and the bound
        // come before the cast because converting a double outside the range of qint64 is
        // undefined.
        if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
            return qint64(value);
    }
    return std::nullopt;
}

QString shortCitation(const Json &csl, CitationStyle style, const std::optional<QString> &fallbackTitle)
{
    const QStringList names = authorNames(csl);

    QString namesPart;
    if (names.isEmpty()) {
        QString title = textMember(csl, "title");
        // A title of nothing but white space is already "" here, so it moves on to the fallback
        // just as a missing one does. With no names, title, fallback or year the result is "Sem
        // título, s.d.".
        if (title.isEmpty() && fallbackTitle)
            title = fallbackTitle->trimmed();
        if (title.isEmpty())
            title = QStringLiteral("Sem título");
        namesPart = shortTitle(title);
    } else {
        namesPart = joinNames(names, style);
    }

    const std::optional<qint64> year = cslYear(csl);
    return namesPart + QStringLiteral(", ") + (year ? QString::number(*year) : QStringLiteral("s.d."));
}

bool isIncomplete(const Json &csl)
{
    const Json *authors = find(csl, "author");
    // Only presence is tested: a list of nameless authors or a date that cslYear cannot read still
    // counts as filled in. An "issued" of JSON null counts as missing, because find treats it so.
    return !authors || !authors->is_array() || authors->empty() || !find(csl, "issued");
}

BiblioFields startingFields(const Article &article)
{
    return startingFields(article.csl.get(), article.displayTitle());
}

BiblioFields startingFields(const Json &csl, const QString &displayTitle)
{
    BiblioFields fields;

    QStringList lines;
    if (const Json *authors = find(csl, "author"); authors && authors->is_array()) {
        for (const Json &author : *authors) {
            QStringList parts;
            // Empty parts are left out before joining, so an author with only a family name
            // becomes "Silva" with no trailing comma, which toCsl reads back as a family name
            // alone.
            for (const char *key : {"family", "given"}) {
                const QString part = textMember(author, key);
                if (!part.isEmpty())
                    parts.append(part);
            }
            lines.append(parts.join(QStringLiteral(", ")));
        }
    }
    fields.authors = lines.join(QLatin1Char('\n'));

    if (const std::optional<qint64> year = cslYear(csl)) {
        fields.year = QString::number(*year);
    } else if (const Json *part = firstDatePart(csl)) {
        // A year of another shape ("2021" as a text) is shown for the user to correct.
        if (part->is_string())
            fields.year = toQString(part->get_ref<const std::string &>()).trimmed();
        else if (part->is_number())
            fields.year = QString::number(part->get<double>());
    }

    fields.title = textMember(csl, "title");
    if (fields.title.isEmpty())
        fields.title = displayTitle;
    fields.venue = textMember(csl, "container-title");
    fields.type = textMember(csl, "type");
    fields.doi = textMember(csl, "DOI");
    // Volume, issue and pages may be numbers in the record, so they are read with scalarMember;
    // toCsl writes them back as text.
    fields.volume = scalarMember(csl, "volume");
    fields.issue = scalarMember(csl, "issue");
    fields.pages = scalarMember(csl, "page");
    fields.publisher = textMember(csl, "publisher");
    fields.url = textMember(csl, "URL");
    return fields;
}

Json toCsl(const BiblioFields &fields, const BiblioFields &start)
{
    Json csl = Json::object();
    const QString title = fields.title.trimmed();
    if (!title.isEmpty())
        csl["title"] = toStd(title);

    Json authors = Json::array();
    for (const QString &line : fields.authors.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        // A line without a comma is a family name as a whole, inner spaces included: "World Health
        // Organization" is not split. This test also guarantees that pieces[1] exists below.
        if (!line.contains(QLatin1Char(','))) {
            authors.push_back(Json{{"family", toStd(line.trimmed())}});
            continue;
        }
        const QStringList pieces = line.split(QLatin1Char(','));
        const QString family = pieces[0].trimmed();
        const QString given = pieces[1].trimmed();
        // A line holding only commas and spaces names nobody and is dropped, while ", Ana" is kept
        // with an empty family name.
        if (family.isEmpty() && given.isEmpty())
            continue;
        Json author{{"family", toStd(family)}};
        if (!given.isEmpty())
            author["given"] = toStd(given);
        authors.push_back(std::move(author));
    }
    if (!authors.empty())
        csl["author"] = std::move(authors);

    bool isWhole = false;
    // The whole text must parse as a decimal integer: " 2021 " gives [[2021]], but "2021a" or an
    // empty field leaves "issued" out.
    const qint64 year = fields.year.trimmed().toLongLong(&isWhole, 10);
    if (isWhole)
        csl["issued"] = Json{{"date-parts", Json::array({Json::array({year})})}};

    const QString venue = fields.venue.trimmed();
    if (!venue.isEmpty())
        csl["container-title"] = toStd(venue);
    // The first element spells out std::tuple so that the type of the list can be deduced; the
    // others convert to it. The tuples hold pointers, so no strings are copied.
    for (const auto &[key, value, before] : {std::tuple{"type", &fields.type, &start.type}, {"DOI", &fields.doi, &start.doi},
             {"volume", &fields.volume, &start.volume}, {"issue", &fields.issue, &start.issue},
             {"page", &fields.pages, &start.pages}, {"publisher", &fields.publisher, &start.publisher},
             {"URL", &fields.url, &start.url}}) {
        QString text = value->trimmed();
        // `key` is a plain character pointer, so the string_view makes this compare the text and
        // not the addresses. The prefix is removed before the test for emptiness: "doi: 10.1/abc"
        // becomes "10.1/abc", and a bare "doi:" counts as an emptied field.
        if (key == std::string_view("DOI"))
            text.remove(QRegularExpression(QStringLiteral("^(https?://(dx\\.)?doi\\.org/|doi:\\s*)"),
                QRegularExpression::CaseInsensitiveOption));
        if (!text.isEmpty())
            csl[key] = toStd(text);
        else if (!before->trimmed().isEmpty())
            csl[key] = nullptr;
    }
    if (fields.replace)
        csl["_replace"] = true;
    return csl;
}

} // namespace velmo
