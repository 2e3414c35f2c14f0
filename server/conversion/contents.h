#pragma once

// A contents page (or a contents box): entries with dot leaders and page numbers. It repeats the
// headings, so its entries leave the reading flow and never become headings; its title ("Contents")
// stays, a heading of the document's own.

#include "conversion/page_text.h"

namespace velmo::server::conversion {

// Whether a line is a contents entry with a dot leader: "2.1 Methods . . . . . 4".
[[nodiscard]] bool isLeaderLine(const QString &text);

// Takes out of each page its contents: where three lines or more have dot leaders, the entries
// within the span their boxes cover (with a leader or a page number: entries without leaders,
// the column of page numbers); and under a contents' title, the lines that end in a page number
// (a contents without leaders).
void removeContents(QList<QList<Line>> &pages);

} // namespace velmo::server::conversion
