#pragma once

// Figures: regions of a page with ink outside the text, found on a coarse picture of the page's ink,
// and cut from real renders as PNG files.

#include "conversion/page_text.h"
#include "conversion/pdf_page_reader.h"

#include <QByteArray>
#include <QImage>

namespace velmo::server::conversion {

struct CutFigure
{
    int pageIndex = 0;
    QRectF box;
    QByteArray png;
};

struct FigurePage
{
    int pageIndex = 0;
    QList<QRectF> textBoxes;
    QList<QRectF> proseBoxes; // running text and captions, never part of a figure
};


// The boxes of a page's lines for figure detection, and whether the page has room for a figure.
[[nodiscard]] FigurePage figurePageOf(int pageIndex, const QList<Line> &lines, bool *candidate);

// A page as figure detection sees it: grey levels at the detection resolution, ink below 225,
// without its text (detection masks the text's boxes anyway). Made from the reading of the page's
// words, without rendering it.
[[nodiscard]] QImage detectionImage(const PdfPageReader &reader);

// Regions of the page with ink outside the text: figures drawn or embedded as images. `image` is
// the page at the detection resolution (detectionImage). A region never holds running text
// (`proseBoxes`: lines of several words, captions): such text is split off the region, whose rest
// is kept when it is still tall enough, so that paragraphs and captions stay text, not picture.
[[nodiscard]] QList<QRectF> detectFigures(const QImage &image, const QList<QRectF> &textBoxes, const QList<QRectF> &proseBoxes);

// The whole region of each figure: grown to take its labels (tick labels, axis titles, legends,
// panel letters: short lines beside it), and panels next to each other merged into one figure
// unless a caption stands between them. A region never comes to hold running text.
[[nodiscard]] QList<QRectF> figureRegions(QList<QRectF> boxes, const QList<Line> &lines);

// Marks the lines that lie inside a figure of their page, running text aside, as its text (role
// FigureText), and gives the figure their text (for search).
void markFigureText(QList<QList<Line>> &pages, QList<QList<Figure>> &figures);

// Cuts the figures found on a page out of it as PNG files.
void cutFiguresOfPage(PdfPageReader &reader, int pageIndex, const QList<QRectF> &boxes, QList<CutFigure> &cut);

} // namespace velmo::server::conversion
