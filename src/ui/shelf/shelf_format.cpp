/*
 * Turns one article, or the width of the grid, into the texts, names and sizes that a shelf shows.
 * The functions keep no state, so the same input gives the same answer apart from the language
 * passed in. Two facts drive the article rules: the conversion status in its metadata, and
 * hasContent, which tells whether a converted copy was downloaded. The size functions build on
 * each other, from column count to tile width to tile height and cover decode width, so a change
 * to the column rule reaches them all.
 */
#include "shelf_format.h"

#include "l10n/api_errors.h"
#include "l10n/app_localizations.h"
#include "reading/citation.h"

#include <algorithm>
#include <cmath>

namespace velmo::shelf {

namespace {

constexpr double gridSpacing = 12;
// Width divided by height: tileHeight divides by it to get the taller side.
constexpr double coverAspect = 0.74;
constexpr double statusRowHeight = 40;

// Indexed by the integer value of ReadingState, so the order here must follow the enum's values.
constexpr const char *stateKeys[] = {"notStarted", "want", "reading", "read", "abandoned"};

} // namespace

QString stateKey(ReadingState state)
{
    return QString::fromLatin1(stateKeys[int(state)]);
}

std::optional<ReadingState> stateFromKey(const QString &key)
{
    // A search over the same table that stateKey reads, so the two stay inverse to each other; a
    // key outside it gives none.
    for (ReadingState state : ReadingStates::all)
        if (key == QLatin1String(stateKeys[int(state)]))
            return state;
    return std::nullopt;
}

QString percentLabel(const LocalArticle &article)
{
    // An article without local progress reads as 0%. A fraction of 0.375 becomes 37.5 and shows as
    // 38%.
    const double fraction = article.progress ? article.progress->percent : 0;
    return QString::number(qint64(std::round(fraction * 100))) + QLatin1Char('%'); // std::round: halves away from zero
}

std::optional<QString> shortStatus(const LocalArticle &article, const AppLocalizations &l10n)
{
    switch (article.meta.status) {
    case ArticleStatus::queued:
        return l10n.translate("Shelf", "Queued");
    case ArticleStatus::converting:
        return l10n.translate("Shelf", "Converting…");
    case ArticleStatus::ready:
        // Ready describes the conversion, not the local copy, so the copy is checked apart.
        if (hasContent(article))
            return std::nullopt;
        return l10n.translate("Shelf", "Downloading…");
    case ArticleStatus::error:
        return l10n.translate("Shelf", "Error");
    }
    return std::nullopt;
}

std::optional<QString> conversionError(const LocalArticle &article, const AppLocalizations &l10n)
{
    if (article.meta.status != ArticleStatus::error)
        return std::nullopt;
    return conversionErrorMessage(l10n, article.meta.error);
}

std::optional<QString> rowProgressText(const LocalArticle &article, const AppLocalizations &l10n)
{
    // The full reason comes first; otherwise a failed article would show just the short "Error".
    if (std::optional<QString> why = conversionError(article, l10n))
        return why;
    return shortStatus(article, l10n);
}

TapAction tapFor(const LocalArticle &article)
{
    // Content is tested before the status: an article downloaded earlier still opens when a later
    // conversion failed.
    if (hasContent(article))
        return TapAction::open;
    if (article.meta.status == ArticleStatus::error)
        return TapAction::reconvert;
    return TapAction::none;
}

Veil veilFor(const LocalArticle &article, bool offline)
{
    // A downloaded copy is readable whatever the status says, so it is never veiled.
    if (hasContent(article))
        return Veil::none;
    switch (article.meta.status) {
    case ArticleStatus::queued:
        return Veil::queued;
    case ArticleStatus::converting:
        return Veil::converting;
    case ArticleStatus::error:
        return Veil::error;
    case ArticleStatus::ready:
        // Online, a ready article without its copy has no veil; shortStatus says "Downloading…"
        // for it.
        return offline ? Veil::notDownloaded : Veil::none;
    }
    return Veil::none;
}

QString veilName(Veil veil)
{
    switch (veil) {
    case Veil::none:
        return {};
    case Veil::queued:
        return QStringLiteral("queued");
    case Veil::converting:
        return QStringLiteral("converting");
    case Veil::error:
        return QStringLiteral("error");
    case Veil::notDownloaded:
        return QStringLiteral("notDownloaded");
    }
    return {};
}

QString tileName(const Article &article)
{
    QStringList source;
    if (const std::optional<QString> author = firstAuthor(article.csl.get()))
        source.append(*author);
    if (const std::optional<qint64> year = cslYear(article.csl.get()))
        source.append(QString::number(*year));
    const QString title = article.displayTitle();
    // The dash appears only with something after it; a record with a year but no author gives
    // "Title — 2021".
    return source.isEmpty() ? title : title + QStringLiteral(" — ") + source.join(QStringLiteral(", "));
}

QString byline(const Article &article)
{
    QStringList parts;
    if (const QString authors = leadAuthors(article.csl.get()); !authors.isEmpty())
        parts.append(authors);
    if (const std::optional<qint64> year = cslYear(article.csl.get()))
        parts.append(QString::number(*year));
    return parts.join(QStringLiteral(", "));
}

QString sourceLabel(const Article &article, const AppLocalizations &l10n)
{
    if (article.journal && article.publisher)
        return *article.journal + QStringLiteral(" · ") + *article.publisher;
    if (article.journal)
        return *article.journal;
    if (article.publisher)
        return *article.publisher;
    return l10n.noJournal();
}

int columnsFor(double width)
{
    // The limits are exclusive: a width of exactly 600 already gets four columns.
    if (width < 600)
        return 3;
    if (width < 900)
        return 4;
    if (width < 1300)
        return 5;
    if (width < 1700)
        return 6;
    return 7;
}

double tileWidth(double width)
{
    const int n = columnsFor(width);
    // n columns have n - 1 gaps: a width of 628 gives 4 columns and 36 of gaps, so 148 per tile.
    // The floor of 0 covers widths smaller than the gaps themselves.
    return std::max(0.0, (width - (n - 1) * gridSpacing) / n);
}

double tileHeight(double width)
{
    // The cover's height plus the status row: a 148 wide tile is 200 + 40 = 240 high.
    return tileWidth(width) / coverAspect + statusRowHeight;
}

int coverDecodeWidth(double width, double devicePixelRatio)
{
    // The lower bound is 1 because CoverImageProvider::decode takes 0 as full size. A 148 wide
    // tile at a ratio of 1.5 asks for 222 pixels.
    return std::clamp(int(std::lround(tileWidth(width) * devicePixelRatio)), 1, 1200);
}

QString summaryCount(qsizetype count)
{
    return QStringLiteral("%1").arg(count, 2, 10, QLatin1Char('0'));
}

} // namespace velmo::shelf
