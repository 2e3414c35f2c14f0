/*
 * Turns counts and view widths into the texts and sizes that the collections screens show. Each
 * count label translates its zero, singular and plural forms and lets one plural helper pick among
 * them. The sizes build on each other, cardHeight on cardWidth and cardWidth on columnsFor, so
 * they agree for the same view width.
 */
#include "collection_format.h"

#include "l10n/app_localizations.h"
#include "shelf_format.h"
#include "velmo_palette.h"

#include <algorithm>

namespace velmo::collections {

int readCount(const QList<LocalArticlePtr> &articles)
{
    return int(std::count_if(articles.cbegin(), articles.cend(),
        [](const LocalArticlePtr &article) { return article->currentState() == ReadingState::read; }));
}

QString collectionsLabel(const AppLocalizations &l10n, qsizetype count)
{
    return AppLocalizations::plural(count, l10n.translate("Collections", "0 collections"),
        l10n.translate("Collections", "1 collection"), l10n.translate("Collections", "%1 collections"));
}

QString articlesLabel(const AppLocalizations &l10n, qsizetype count)
{
    return AppLocalizations::plural(count, l10n.translate("Collections", "0 articles"),
        l10n.translate("Collections", "1 article"), l10n.translate("Collections", "%1 articles"));
}

QString readLabel(const AppLocalizations &l10n, qsizetype count)
{
    return AppLocalizations::plural(count, l10n.translate("Collections", "0 read"),
        l10n.translate("Collections", "1 read"), l10n.translate("Collections", "%1 read"));
}

QString chosenLabel(const AppLocalizations &l10n, qsizetype count)
{
    return AppLocalizations::plural(count, l10n.translate("Collections", "0 chosen"),
        l10n.translate("Collections", "1 chosen"), l10n.translate("Collections", "%1 chosen"));
}

QString readLine(const AppLocalizations &l10n, qsizetype read, qsizetype total)
{
    // The first arg fills %1 and the second %2, so a translation may put the total before the read
    // count.
    return l10n.translate("Collections", "%1 of %2 read").arg(read).arg(total);
}

int columnsFor(double viewWidth)
{
    // The limit is tested on the whole view, while the shelf's rule below gets the width without
    // the padding.
    if (viewWidth < 1000)
        return 2;
    return shelf::columnsFor(std::max(0.0, viewWidth - 2 * gridPadding));
}

double cardWidth(double viewWidth)
{
    const int columns = columnsFor(viewWidth);
    const double inner = std::max(0.0, viewWidth - 2 * gridPadding);
    // A view 632 wide has 2 columns and 600 inside the padding, so a card is (600 - 12) / 2 = 294
    // wide and 346 high.
    return std::max(0.0, (inner - (columns - 1) * cardSpacing) / columns);
}

double cardHeight(double viewWidth)
{
    return cardWidth(viewWidth) + 52;
}

QColor checkMarkColor(const QColor &fill)
{
    return VelmoPalette::onColorFor(fill);
}

} // namespace velmo::collections
