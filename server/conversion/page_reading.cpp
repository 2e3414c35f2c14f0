#include "conversion/page_reading.h"

#include "conversion/equations.h"
#include "conversion/image_encoding.h"
#include "conversion/layout.h"
#include "conversion/pdf_page_reader.h"
#include "conversion/tables.h"

#include <poppler-qt6.h>

namespace velmo::server::conversion {

// Reads pages, with its own copy of the document (a document is not thread-safe), taking the next
// page not yet taken from `next` (shared by every reader of the document) until none is left, and
// finds and cuts the figures of those with room for one.
PagesRead readPagesOf(const QString &pdfPath, std::atomic<int> *next, int pageCount, bool figures)
{
    PdfPageReader reader(pdfPath);
    PagesRead read;
    for (int p = (*next)++; p < pageCount; p = (*next)++) {
        const QList<PdfWord> words = reader.words(p);
        QList<Line> lines = layoutLines(words, p + 1);
        bool candidate = false;
        const FigurePage figurePage = figurePageOf(p, lines, &candidate);
        if (figures) {
            QList<QRectF> boxes;
            if (candidate)
                boxes = figureRegions(
                    detectFigures(detectionImage(reader), figurePage.textBoxes, figurePage.proseBoxes), lines);
            // The page again with its figures in place: a figure across the columns breaks them.
            if (!boxes.isEmpty())
                lines = layoutLines(words, p + 1, boxes);
            boxes.append(textTableBoxes(lines, boxes));
            const QList<QRectF> equations = displayEquationBoxes(lines, boxes);
            // One render of the page serves all its pictures.
            QList<CutFigure> cut;
            cutFiguresOfPage(reader, p, boxes + equations, cut);
            for (CutFigure &c : cut)
                (equations.contains(c.box) ? read.equations : read.figures).append(std::move(c));
        }
        read.lines.append({p, std::move(lines)});
    }
    return read;
}

// The cover: page 1 rendered as poppler-qt6 renders it, `width` pixels wide, as a JPEG; none when
// it would take more than `maxPixels`.
QByteArray coverOf(const QString &pdfPath, int width, double maxPixels)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdfPath);
    std::unique_ptr<Poppler::Page> first = doc ? doc->page(0) : nullptr;
    const QSizeF size = first ? first->pageSizeF() : QSizeF();
    if (size.width() <= 0 || width * (width * size.height() / size.width()) > maxPixels)
        return {};
    doc->setRenderHint(Poppler::Document::Antialiasing, true);
    doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    const double dpi = width * 72.0 / first->pageSizeF().width();
    const QImage render = first->renderToImage(dpi, dpi);
    return render.isNull() ? QByteArray() : encode(render.convertToFormat(QImage::Format_RGB32), "JPEG", 85);
}

} // namespace velmo::server::conversion
