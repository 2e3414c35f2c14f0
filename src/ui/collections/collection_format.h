#pragma once

// The small rules of the collections screens as pure functions: the read count, the count labels
// with their zero, singular and plural forms, the read line, the column rule of the collections
// grid and the colour of a swatch's check mark. The view models and their tests use them.

#include "data/local_library.h"

#include <QColor>
#include <QList>
#include <QString>

namespace velmo {

class AppLocalizations;

namespace collections {

// How many of the articles are read (by their current state).
[[nodiscard]] int readCount(const QList<LocalArticlePtr> &articles);

// "0 collections", "1 collection", "5 collections".
[[nodiscard]] QString collectionsLabel(const AppLocalizations &l10n, qsizetype count);
// "0 articles", "1 article", "5 articles".
[[nodiscard]] QString articlesLabel(const AppLocalizations &l10n, qsizetype count);
// "0 read", "1 read", "5 read".
[[nodiscard]] QString readLabel(const AppLocalizations &l10n, qsizetype count);
// "0 chosen", "1 chosen", "5 chosen".
[[nodiscard]] QString chosenLabel(const AppLocalizations &l10n, qsizetype count);
// "2 of 5 read".
[[nodiscard]] QString readLine(const AppLocalizations &l10n, qsizetype read, qsizetype total);

// Columns of the collections grid for the width of the whole view: two below 1000, else the shelf
// grid's rule on the grid's own width (the view less 16 on each side).
[[nodiscard]] int columnsFor(double viewWidth);
// A card's width and height (the square mosaic and two lines of text) for the view's width.
[[nodiscard]] double cardWidth(double viewWidth);
[[nodiscard]] double cardHeight(double viewWidth);
inline constexpr double gridPadding = 16;
inline constexpr double cardSpacing = 12;

// White or the near-black 0xFF121212, whichever contrasts more with `fill` (white when equal).
[[nodiscard]] QColor checkMarkColor(const QColor &fill);

} // namespace collections
} // namespace velmo
