#pragma once

// Tables: a region cut as a picture next to its "Table n" caption is a table; the words of its
// cells leave the flow and become the table's text, for search.

#include "conversion/page_text.h"

namespace velmo::server::conversion {

// Gives the figures of each page that sit right under or over a table caption the type "table",
// marks the lines inside them as its cells (role TableText) and gathers their text into the table.
void markTableText(QList<QList<Line>> &pages, QList<QList<Figure>> &figures);

} // namespace velmo::server::conversion
