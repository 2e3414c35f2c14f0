#pragma once

// Page furniture: running heads and feet, page numbers.

#include "conversion/page_text.h"

namespace velmo::server::conversion {

[[nodiscard]] bool isPageNumber(const QString &text);

// Takes running heads and feet and page numbers out of the pages: lines of the top and bottom two
// rows of a page that repeat at the same height across the document (numbers aside, even and odd
// pages apart), and lone page numbers there.
void removePageFurniture(QList<QList<Line>> &pages);

} // namespace velmo::server::conversion
