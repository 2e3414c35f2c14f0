#pragma once

// Page layout: a page's words segmented into regions (columns, full-width blocks, boxes, figure
// labels) by recursive XY-cut, the regions ordered for reading, and lines assembled inside each
// region, so that no line and no run of lines mixes two columns. Line numbers of manuscripts and
// margin stamps set sideways leave the page here. The page's figures, when known, take part as boxes
// without words.

#include "conversion/page_text.h"
#include "conversion/pdf_page_reader.h"

namespace velmo::server::conversion {

// The regions of a page: the words of each, in reading order. Inside a region the words keep
// poppler's order, which reads a single column well. Words set across the page's direction in its
// margins (preprint stamps) and a manuscript's line numbers are left out.
[[nodiscard]] QList<QList<PdfWord>> pageRegions(const QList<PdfWord> &words, const QList<QRectF> &figures = {});

// The page's lines in reading order, region by region; each line knows its region.
[[nodiscard]] QList<Line> layoutLines(const QList<PdfWord> &words, int pageNumber, const QList<QRectF> &figures = {});

} // namespace velmo::server::conversion
