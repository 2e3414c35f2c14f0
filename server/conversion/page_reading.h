#pragma once

// Reading the pages: each reader thread with its own copy of the document, taking the next page
// left; and the cover, rendered from page 1.

#include "conversion/figures.h"
#include "conversion/page_text.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <utility>

namespace velmo::server::conversion {

struct PagesRead
{
    QList<std::pair<int, QList<Line>>> lines; // the lines of each page read, by page index
    QList<CutFigure> figures;
    QList<CutFigure> equations; // displayed formulas, cut as figures are
};


// Reads pages, with its own copy of the document (a document is not thread-safe), taking the next
// page not yet taken from `next` (shared by every reader of the document) until none is left, and
// finds and cuts the figures of those with room for one.
[[nodiscard]] PagesRead readPagesOf(const QString &pdfPath, std::atomic<int> *next, int pageCount, bool figures);

// The cover: page 1 rendered as poppler-qt6 renders it, `width` pixels wide, as a JPEG; none when
// it would take more than `maxPixels`.
[[nodiscard]] QByteArray coverOf(const QString &pdfPath, int width, double maxPixels);

} // namespace velmo::server::conversion
