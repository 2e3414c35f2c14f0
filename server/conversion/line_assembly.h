#pragma once

// Words in poppler's reading order, gathered into visual lines.

#include "conversion/page_text.h"
#include "conversion/pdf_page_reader.h"

namespace velmo::server::conversion {

// Typographic ligatures (U+FB00..U+FB06: ff, fi, fl, ffi, ffl, long st, st) become their letters, so
// that the text can be searched, selected and translated as words.
[[nodiscard]] QString expandLigatures(QString text);

[[nodiscard]] QList<Line> pageLines(const QList<PdfWord> &words, int pageNumber);

} // namespace velmo::server::conversion
