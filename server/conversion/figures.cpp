#include "conversion/figures.h"

#include "conversion/furniture.h"
#include "conversion/image_encoding.h"
#include "conversion/text_patterns.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velmo::server::conversion {

namespace {

// The resolution at which pages are looked at for figures; the thresholds below are in its pixels.
constexpr double detectionDpi = 24.0;


// Whether the page has room for a figure: a text-free area of at least 72 x 72 points inside the
// area its text covers, or little text at all. Pages without one are not rendered for detection.
bool mayHoldFigure(const QList<QRectF> &boxes)
{
    if (boxes.size() < 10)
        return true;
    QRectF area;
    for (const QRectF &b : boxes)
        area = area.isNull() ? b : area.united(b);
    constexpr double cell = 12.0;
    constexpr int need = 6; // cells of 12 points: 72 points, the smallest figure looked for
    const int cols = std::max(1, int(std::ceil(area.width() / cell)));
    const int rows = std::max(1, int(std::ceil(area.height() / cell)));
    std::vector<uint8_t> used(size_t(cols) * size_t(rows), 0);
    for (const QRectF &b : boxes) {
        const int c0 = std::clamp(int((b.left() - area.left()) / cell), 0, cols - 1);
        const int c1 = std::clamp(int((b.right() - area.left()) / cell), 0, cols - 1);
        const int r0 = std::clamp(int((b.top() - area.top()) / cell), 0, rows - 1);
        const int r1 = std::clamp(int((b.bottom() - area.top()) / cell), 0, rows - 1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                used[size_t(r) * size_t(cols) + size_t(c)] = 1;
    }
    std::vector<int> freeAbove(size_t(cols), 0); // free cells ending at this row, per column
    for (int r = 0; r < rows; ++r) {
        int run = 0;
        for (int c = 0; c < cols; ++c) {
            freeAbove[size_t(c)] = used[size_t(r) * size_t(cols) + size_t(c)] ? 0 : freeAbove[size_t(c)] + 1;
            run = freeAbove[size_t(c)] >= need ? run + 1 : 0;
            if (run >= need)
                return true;
        }
    }
    return false;
}

// Figures are cut at this resolution, a little sharper than a reading column needs; a figure that
// would exceed maxFigurePixels (a poster-sized page) is cut at a lower resolution instead.
constexpr double figureDpi = 150.0;
constexpr double maxFigurePixels = 4'000'000;


} // namespace

// A page as figure detection sees it: grey levels at the detection resolution, ink below 225,
// without its text (detection masks the text's boxes anyway). Made from the reading of the page's
// words, without rendering it.
QImage detectionImage(const PdfPageReader &reader)
{
    return reader.inkOfLastPage(detectionDpi);
}


// Regions of the page with ink outside the text: figures drawn or embedded as images. `image` is
// the page at the detection resolution (detectionImage). A region never holds running text
// (`proseBoxes`: lines of several words, captions): such text is split off the region, whose rest
// is kept when it is still tall enough, so that paragraphs and captions stay text, not picture.
QList<QRectF> detectFigures(const QImage &image, const QList<QRectF> &textBoxes, const QList<QRectF> &proseBoxes)
{
    constexpr double scale = detectionDpi / 72.0;
    if (image.isNull())
        return {};
    const int w = image.width();
    const int h = image.height();
    std::vector<uint8_t> text(size_t(w) * size_t(h), 0);
    auto pixels = [&](const QRectF &r) {
        return QRect(QPoint(std::max(0, int(std::floor(r.left() * scale)) - 1),
                         std::max(0, int(std::floor(r.top() * scale)) - 1)),
            QPoint(std::min(w - 1, int(std::ceil(r.right() * scale)) + 1),
                std::min(h - 1, int(std::ceil(r.bottom() * scale)) + 1)));
    };
    for (const QRectF &r : textBoxes) {
        const QRect px = pixels(r);
        for (int y = px.top(); y <= px.bottom(); ++y)
            std::fill(text.begin() + qsizetype(y) * w + px.left(), text.begin() + qsizetype(y) * w + px.right() + 1, 1);
    }
    const uchar *const grey = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    auto ink = [&](int x, int y) {
        return grey[y * stride + x] < 225 && !text[size_t(y) * size_t(w) + size_t(x)];
    };

    // Bands of rows with ink between rows `from` and `to`, looking at columns [x0, x1] only and
    // skipping rows in `blocked`; each band becomes the box of its ink when it is large enough.
    auto regions = [&](int from, int to, int x0, int x1, const std::vector<uint8_t> &blocked) {
        std::vector<int> rowInk(size_t(h), 0);
        for (int y = from; y <= to; ++y)
            if (!blocked[size_t(y)])
                for (int x = x0; x <= x1; ++x)
                    rowInk[size_t(y)] += ink(x, y) ? 1 : 0;
        QList<QRect> found;
        int y = from;
        while (y <= to) {
            if (rowInk[size_t(y)] < 2) {
                ++y;
                continue;
            }
            const int start = y;
            int end = y;
            int gap = 0;
            for (int yy = y + 1; yy <= to; ++yy) {
                if (rowInk[size_t(yy)] >= 2) {
                    end = yy;
                    gap = 0;
                } else if (++gap > 2) {
                    break;
                }
            }
            y = end + 1;
            if (end - start + 1 < 24) // 72 points
                continue;
            int xmin = w;
            int xmax = -1;
            int count = 0;
            for (int yy = start; yy <= end; ++yy) {
                if (blocked[size_t(yy)])
                    continue;
                for (int x = x0; x <= x1; ++x) {
                    if (ink(x, yy)) {
                        xmin = std::min(xmin, x);
                        xmax = std::max(xmax, x);
                        ++count;
                    }
                }
            }
            if (xmax - xmin + 1 >= 24 && count >= 40)
                found.append(QRect(QPoint(xmin, start), QPoint(xmax, end)));
        }
        return found;
    };
    auto toPoints = [&](const QRect &r) {
        return QRectF((r.left() - 1) / scale, (r.top() - 1) / scale, (r.width() + 2) / scale, (r.height() + 2) / scale);
    };
    auto proseInside = [&](const QRectF &box) {
        QList<QRectF> inside;
        for (const QRectF &p : proseBoxes)
            if (box.contains(p.center()))
                inside.append(p);
        return inside;
    };

    QList<QRectF> figures;
    const std::vector<uint8_t> none(size_t(h), 0);
    for (const QRect &region : regions(0, h - 1, 0, w - 1, none)) {
        const QList<QRectF> prose = proseInside(toPoints(region));
        if (prose.isEmpty()) {
            figures.append(toPoints(region));
            continue;
        }
        std::vector<uint8_t> blocked(size_t(h), 0);
        for (const QRectF &p : prose) {
            const QRect px = pixels(p);
            std::fill(blocked.begin() + px.top(), blocked.begin() + px.bottom() + 1, 1);
        }
        for (const QRect &part : regions(region.top(), region.bottom(), region.left(), region.right(), blocked))
            if (proseInside(toPoints(part)).isEmpty())
                figures.append(toPoints(part));
    }
    return figures;
}


// Cuts the figures found on a page out of it as PNG files.
void cutFiguresOfPage(PdfPageReader &reader, int pageIndex, const QList<QRectF> &boxes, QList<CutFigure> &cut)
{
    struct Crop
    {
        QRectF box;
        double dpi = figureDpi;
        QRect pixels;
    };
    QList<Crop> crops;
    QRect together; // the crops at the usual resolution
    for (const QRectF &box : boxes) {
        const double pixels = box.width() * box.height() * (figureDpi / 72.0) * (figureDpi / 72.0);
        const double dpi = pixels > maxFigurePixels ? figureDpi * std::sqrt(maxFigurePixels / pixels) : figureDpi;
        const double s = dpi / 72.0;
        const QRect px(
            int(box.left() * s), int(box.top() * s), int(std::ceil(box.width() * s)), int(std::ceil(box.height() * s)));
        crops.append(Crop{box, dpi, px});
        if (dpi == figureDpi)
            together = together.united(px);
    }
    // Every render reads the whole page again, which costs more than drawing the figures: the
    // figures of a page are cut from one render of the area they span.
    QImage shared;
    if (crops.size() > 1 && double(together.width()) * together.height() <= maxFigurePixels)
        shared = reader.render(pageIndex, figureDpi, together);
    for (const Crop &crop : std::as_const(crops)) {
        const QRect inShared = crop.pixels.translated(-together.topLeft());
        const bool fromShared = crop.dpi == figureDpi && !shared.isNull() && shared.rect().contains(inShared);
        const QImage image = fromShared ? shared.copy(inShared) : reader.render(pageIndex, crop.dpi, crop.pixels);
        const QByteArray png = encodePng(image);
        if (!png.isEmpty()) // a figure whose picture could not be made is dropped
            cut.append(CutFigure{pageIndex, crop.box, png});
    }
}


// The boxes of a page's lines for figure detection, and whether the page has room for a figure.
FigurePage figurePageOf(int pageIndex, const QList<Line> &lines, bool *candidate)
{
    FigurePage figurePage{pageIndex, {}, {}}; // every line masks text when looking for figures
    QList<const Line *> body; // page numbers aside, the lines that leave room for a figure or not
    for (qsizetype i = 0; i < lines.size(); ++i) {
        figurePage.textBoxes.append(lines[i].box);
        if (isProse(lines[i]))
            figurePage.proseBoxes.append(lines[i].box);
        if (!((i == 0 || i == lines.size() - 1) && isPageNumber(lines[i].text)))
            body.append(&lines[i]);
    }
    // Lines of a code listing (a fixed-width font: the same width per character as several other
    // lines of their size) leave blank space to their right that is no room for a figure; they
    // count as reaching the next text on their row. Most pages of papers with code would
    // otherwise be rendered to look for figures that are not there.
    QRectF area;
    for (const Line *l : std::as_const(body))
        area = area.isNull() ? l->box : area.united(l->box);
    auto perChar = [](const Line *l) { return l->charWidth; };
    QList<QRectF> boxes;
    for (const Line *l : std::as_const(body)) {
        QRectF box = l->box;
        // Alike lines, and whether one of them is the next or previous line of the listing.
        int alike = 0;
        bool stacked = false;
        if (l->text.size() >= 16) {
            for (const Line *o : std::as_const(body)) {
                if (o == l || o->text.size() < 16 || o->text == l->text || std::abs(o->size - l->size) >= 0.5
                    || std::abs(perChar(o) - perChar(l)) > 0.015 * perChar(l))
                    continue;
                ++alike;
                const double gap = std::max(o->box.top() - l->box.bottom(), l->box.top() - o->box.bottom());
                stacked = stacked || (gap < l->box.height() && std::abs(o->box.left() - l->box.left()) < 1.0);
            }
        }
        if (alike >= 2 && stacked) {
            double right = area.right();
            for (const Line *o : std::as_const(body))
                if (o->box.left() > l->box.right() && o->box.top() < l->box.bottom() && o->box.bottom() > l->box.top())
                    right = std::min(right, o->box.left());
            box.setRight(right);
        }
        boxes.append(box);
    }
    *candidate = !lines.isEmpty() && mayHoldFigure(boxes);
    return figurePage;
}

namespace {

bool holdsAny(const QRectF &box, const QList<QPointF> &points)
{
    return std::any_of(points.cbegin(), points.cend(), [&](const QPointF &p) { return box.contains(p); });
}

} // namespace

QList<QRectF> figureRegions(QList<QRectF> boxes, const QList<Line> &lines)
{
    QList<QPointF> prose; // the centres of running text's lines
    QList<const Line *> labels;
    for (const Line &l : lines) {
        if (isProse(l))
            prose.append(l.box.center());
        else
            labels.append(&l);
    }
    // Labels: short lines (tick labels, axis titles, legends, panel letters) next to the figure or
    // next to a label already taken (a few steps away at most), as long as the region holds no
    // running text.
    for (QRectF &box : boxes) {
        bool grew = true;
        for (int step = 0; grew && step < 8; ++step) {
            grew = false;
            for (const Line *label : std::as_const(labels)) {
                const Line &l = *label;
                if (box.contains(l.box))
                    continue;
                const double reach = std::max(l.box.height(), 4.0);
                if (!box.adjusted(-reach, -reach, reach, reach).intersects(l.box))
                    continue;
                const bool beside = l.box.bottom() > box.top() && l.box.top() < box.bottom();
                if (!beside && l.box.width() > 0.6 * box.width())
                    continue; // a line of text above or below, not a label
                const QRectF grown = box.united(l.box);
                if (grown == box || holdsAny(grown, prose))
                    continue;
                box = grown;
                grew = true;
            }
        }
    }
    // Panels: regions next to each other, with nothing but labels between them, are one figure (a
    // caption between them is running text, and keeps them apart).
    std::sort(boxes.begin(), boxes.end(), [](const QRectF &a, const QRectF &b) { return a.top() < b.top(); });
    for (bool merged = true; merged;) {
        merged = false;
        for (qsizetype i = 0; i < boxes.size() && !merged; ++i) {
            for (qsizetype j = i + 1; j < boxes.size() && !merged; ++j) {
                const QRectF &a = boxes[i];
                const QRectF &b = boxes[j];
                const double across = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
                const double down = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
                const bool stacked = across >= 0.5 * std::min(a.width(), b.width()) && -down <= 36.0;
                const bool sideBySide = down >= 0.5 * std::min(a.height(), b.height()) && -across <= 36.0;
                if (!stacked && !sideBySide)
                    continue;
                const QRectF both = a.united(b);
                if (holdsAny(both, prose))
                    continue;
                boxes[i] = both;
                boxes.removeAt(j);
                merged = true;
            }
        }
    }
    return boxes;
}

void markFigureText(QList<QList<Line>> &pages, QList<QList<Figure>> &figures)
{
    for (qsizetype p = 0; p < pages.size() && p < figures.size(); ++p) {
        for (Line &line : pages[p]) {
            if (isProse(line))
                continue;
            for (Figure &f : figures[p]) {
                if (!f.box.contains(line.box.center()))
                    continue;
                line.role = LineRole::FigureText;
                f.text += (f.text.isEmpty() ? QString() : u" "_qs) + line.text;
                break;
            }
        }
    }
}

} // namespace velmo::server::conversion
