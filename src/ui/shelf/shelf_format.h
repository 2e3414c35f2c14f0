#pragma once

// The small rules of the shelf's tiles and rows, as pure functions: the percent label, the short
// status, what a tap does, the cover veil, the source label, the grid's column rule, and the summary
// count. The shelf model and its tests use them; QML shows what they answer.

#include "data/local_library.h"

#include <QString>

#include <optional>

namespace velmo {

class AppLocalizations;

// Why a cover cannot be opened yet, drawn over it.
enum class Veil { none, queued, converting, error, notDownloaded };

// What a tap on an article does.
enum class TapAction { none, open, reconvert };

namespace shelf {

// The names QML uses for reading states: "notStarted", "want", "reading", "read", "abandoned".
[[nodiscard]] QString stateKey(ReadingState state);
[[nodiscard]] std::optional<ReadingState> stateFromKey(const QString &key);

[[nodiscard]] inline bool hasContent(const LocalArticle &article)
{
    return article.downloadedConvertedAt.has_value();
}

// The local progress as a whole percent, halves rounded away from zero: "37%".
[[nodiscard]] QString percentLabel(const LocalArticle &article);
// "Queued", "Converting…", "Downloading…" (ready but not downloaded), "Error"; none when readable.
[[nodiscard]] std::optional<QString> shortStatus(const LocalArticle &article, const AppLocalizations &l10n);
// Why the article's conversion failed, as a sentence; none unless it failed.
[[nodiscard]] std::optional<QString> conversionError(const LocalArticle &article, const AppLocalizations &l10n);
// The progress line of a list row: a status sentence, or none when the progress bar shows.
[[nodiscard]] std::optional<QString> rowProgressText(const LocalArticle &article, const AppLocalizations &l10n);
[[nodiscard]] TapAction tapFor(const LocalArticle &article);
[[nodiscard]] Veil veilFor(const LocalArticle &article, bool offline);
[[nodiscard]] QString veilName(Veil veil);
// "Journal · Publisher", the one that is set, or "No journal".
[[nodiscard]] QString sourceLabel(const Article &article, const AppLocalizations &l10n);

// The name of a tile for tooltips and screen readers: the display title, then the first author
// and the year of its record where known: "Title — Silva, 2021".
[[nodiscard]] QString tileName(const Article &article);
// The list row's line after the title: first author(s) and year ("Silva & Souza, 2021"), or "".
[[nodiscard]] QString byline(const Article &article);

// Columns of the cover grid for an available width (after its side padding).
[[nodiscard]] int columnsFor(double width);
// Width and height of one tile, and the decode width of its cover for a device pixel ratio.
[[nodiscard]] double tileWidth(double width);
[[nodiscard]] double tileHeight(double width);
[[nodiscard]] int coverDecodeWidth(double width, double devicePixelRatio);

// A count padded with "0" to at least two digits: 07, 12, 123.
[[nodiscard]] QString summaryCount(qsizetype count);

} // namespace shelf
} // namespace velmo
