#pragma once

// Short citations (author and year in the manner of a citation style) from an article's CSL-JSON
// record, the completeness test of a record, and the logic of the bibliographic record editor:
// its starting values and the record it saves. Members of an unexpected shape never throw here:
// they count as absent.

#include "data/annotations.h"
#include "data/json.h"
#include "data/models.h"

#include <QString>

#include <optional>

namespace velmo {

// A title of at most 40 code units whole; a longer one cut to 38, trailing white space removed,
// and "…" appended.
[[nodiscard]] QString shortTitle(const QString &title);

// The year of a record: the first element of the first "issued"."date-parts" list when it is a
// whole number; none otherwise.
[[nodiscard]] std::optional<qint64> cslYear(const Json &csl);

// The family name (or the literal name) of the first author who has one; none without.
[[nodiscard]] std::optional<QString> firstAuthor(const Json &csl);
// The first authors as a line names them: "Silva", "Silva & Souza", "Silva et al."; "" without one.
[[nodiscard]] QString leadAuthors(const Json &csl);

// "Silva; Souza, 2021" (ABNT), "Silva & Souza, 2021" (APA, IEEE), "WHO, s.d.": the names part
// (or the short title when no author has a name) and the year. `csl` null or not an object counts
// as an empty record; the title falls back to `fallbackTitle`, then to "Sem título".
[[nodiscard]] QString shortCitation(
    const Json &csl, CitationStyle style, const std::optional<QString> &fallbackTitle = std::nullopt);

// True unless the record has a non-empty "author" list and an "issued" member.
[[nodiscard]] bool isIncomplete(const Json &csl);

// The editable fields of the bibliographic record editor.
struct BiblioFields
{
    QString authors; // one author per line: "family, given"
    QString year;
    QString title;
    QString venue;
    bool replace = false; // discard the other automatically gathered data
    QString type; // a CSL type ("article-journal", "paper-conference", ...); "" leaves the record's
    QString doi;
    QString volume;
    QString issue;
    QString pages;
    QString publisher;
    QString url;

    friend bool operator==(const BiblioFields &, const BiblioFields &) = default;
};

// The editor's starting values from a record (null or not an object: an empty one), the title
// falling back to `displayTitle`.
[[nodiscard]] BiblioFields startingFields(const Json &csl, const QString &displayTitle);
// The same for an article: its record and its display title.
[[nodiscard]] BiblioFields startingFields(const Article &article);

// The record the editor saves: "title", "author", "issued", "container-title", then "type", "DOI",
// "volume", "issue", "page", "publisher", "URL" and "_replace", in this order, each only when it has
// a value; a field that `start` had and the editor emptied is sent as null (the server removes it).
[[nodiscard]] Json toCsl(const BiblioFields &fields, const BiblioFields &start = {});

} // namespace velmo
