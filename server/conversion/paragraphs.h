#pragma once

// Lines into blocks: paragraphs joined across line and page ends, headings, list items, captions,
// and the figures placed where they stand on their page.

#include "conversion/page_text.h"

namespace velmo::server::conversion {

// The blocks of the pages in reading order, by the roles of their lines; `figures` holds each page's
// figures, top first.
[[nodiscard]] QList<Block> assembleBlocks(const QList<QList<Line>> &pages, const QList<QList<Figure>> &figures);

// A media block next to a table caption is a table.
void markTables(QList<Block> &blocks);

} // namespace velmo::server::conversion
