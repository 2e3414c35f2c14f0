#pragma once

// Tables: a region cut as a picture next to its "Table n" caption is a table; the words of its
// cells leave the flow and become the table's text, for search.

#include "conversion/page_text.h"

namespace velmo::server::conversion {

// The regions of tables set as text under their caption (cells in columns, rules at most) that
// figure detection did not find: from the lines after a "Table n" caption (its own further lines
// aside) to the first line of running text. They are cut as figures are.
[[nodiscard]] QList<QRectF> textTableBoxes(const QList<Line> &lines, const QList<QRectF> &figures);

// Gives the figures of each page that sit right under or over a table caption the type "table",
// marks the lines inside them as its cells (role TableText) and gathers their text into the table.
void markTableText(QList<QList<Line>> &pages, QList<QList<Figure>> &figures);

} // namespace velmo::server::conversion
