#pragma once

// Footnotes: the notes at the foot of a page, smaller than the body, each starting with its marker.
// They leave the flow and follow the paragraph that holds their marker; the marker stays in the text.

#include "conversion/page_text.h"

namespace velmo::server::conversion {

// Marks the footnote lines of the pages (role Footnote): a run of lines smaller than the body at the
// foot of a page or column, below the text, whose first line starts with a marker. Each note's
// first line gets its marker and the line of the page that holds the marker as a raised mark.
void markFootnotes(QList<QList<Line>> &pages, double bodySize);

} // namespace velmo::server::conversion
