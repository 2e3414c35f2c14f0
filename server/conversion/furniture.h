#pragma once

// Page furniture: running heads and feet, page numbers.

#include "conversion/page_text.h"

namespace velmo::server::conversion {

[[nodiscard]] bool isPageNumber(const QString &text);

// Takes running heads and page numbers out of the pages: the first and last lines of pages that
// repeat across the document (numbers aside), and lone page numbers there.
void removePageFurniture(QList<QList<Line>> &pages);

} // namespace velmo::server::conversion
