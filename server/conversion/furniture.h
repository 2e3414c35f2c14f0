#pragma once

// Page furniture: running heads and feet, page numbers.

#include "conversion/page_text.h"

namespace velmo::server::conversion {

[[nodiscard]] bool isPageNumber(const QString &text);

// Takes running heads and feet, stamps and page numbers out of the pages: lines of a page's head
// and foot (its outer rows set apart from the text) that repeat at the same height across the
// document (numbers aside) or stand where such heads stand, short lines repeated at the same place
// on half of the pages, and lone page numbers in the head or foot.
void removePageFurniture(QList<QList<Line>> &pages);

} // namespace velmo::server::conversion
