#include "conversion/pdf_page_reader.h"

#include <QFile>

#include <GfxState.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <TextOutputDev.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace velmo::server {

namespace {

// poppler-qt6 makes the library's global parameters when its first document opens and drops them
// when the last one closes; the converter holds one while it reads. This covers a reader made
// before any.
void ensureGlobalParams()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!globalParams)
            globalParams = std::make_unique<GlobalParams>();
    });
}

// The grey a colour shows over white paper at an opacity, 0 to 255, as a renderer's bytes give it
// (the weights of qGray).
double shownGrey(const GfxRGB &rgb, double opacity)
{
    const int grey = (11 * colToByte(rgb.r) + 16 * colToByte(rgb.g) + 5 * colToByte(rgb.b)) / 32;
    return 255.0 - std::clamp(opacity, 0.0, 1.0) * (255.0 - grey);
}

// Darker than this is ink, as figure detection sees it.
constexpr double inkGrey = 225.0;

// The box around points; QRectF::united would skip the empty boxes of single points.
struct Bounds
{
    double left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    void add(const QPointF &p)
    {
        left = any ? std::min(left, p.x()) : p.x();
        right = any ? std::max(right, p.x()) : p.x();
        top = any ? std::min(top, p.y()) : p.y();
        bottom = any ? std::max(bottom, p.y()) : p.y();
        any = true;
    }
    QRectF rect() const { return QRectF(QPointF(left, top), QPointF(right, bottom)); }
};

struct InkMark
{
    enum Kind { paint, stroke, shape };
    Kind kind = paint;
    QRectF box;  // paint: the area; stroke, shape: the clip
    QLineF line; // stroke: a segment, and its width
    double width = 0;
    std::vector<std::vector<QPointF>> outlines; // shape: its subpaths, flattened
    bool evenOdd = false;                       // shape: the fill rule
    bool covers = false;                        // shape: paper-coloured, covering what lies under it
};

// Text extraction as poppler's own (the settings of poppler-qt6's word list), which also notes where
// the page draws ink other than text. Shadings and patterns count as ink over their clip and are not
// computed, nor are images decoded: where they are is all detection needs.
class TextAndInkOutputDev : public TextOutputDev
{
public:
    TextAndInkOutputDev()
        : TextOutputDev(nullptr, false, 0, false, false)
    { }

    std::vector<InkMark> marks;
    QSizeF pageSize; // points

    bool needNonText() override { return true; }
    bool useTilingPatternFill() override { return true; }
    bool useShadedFills(int) override { return true; }

    void startPage(int pageNum, GfxState *state, XRef *xref) override
    {
        TextOutputDev::startPage(pageNum, state, xref);
        marks.clear();
        m_softMaskGroups.clear();
        pageSize = state ? QSizeF(state->getPageWidth(), state->getPageHeight()) : QSizeF();
    }

    void stroke(GfxState *state) override
    {
        TextOutputDev::stroke(state);
        GfxRGB rgb;
        state->getStrokeRGB(&rgb);
        if (hidden() || shownGrey(rgb, state->getStrokeOpacity()) >= inkGrey)
            return;
        const QRectF clip = clipOf(state);
        const double width = state->getTransformedLineWidth();
        const GfxPath *path = state->getPath();
        for (int i = 0; i < path->getNumSubpaths(); ++i) {
            const std::vector<QPointF> points = flattened(state, path->getSubpath(i));
            if (points.size() == 1)
                marks.push_back(InkMark{InkMark::stroke, clip, QLineF(points[0], points[0]), width});
            for (size_t j = 1; j < points.size(); ++j)
                marks.push_back(InkMark{InkMark::stroke, clip, QLineF(points[j - 1], points[j]), width});
        }
    }

    void fill(GfxState *state) override
    {
        TextOutputDev::fill(state);
        noteFill(state, false);
    }

    void eoFill(GfxState *state) override
    {
        TextOutputDev::eoFill(state);
        noteFill(state, true);
    }

    bool tilingPatternFill(GfxState *state, Gfx *, Catalog *, GfxTilingPattern *, const double *, int, int, int, int,
        double, double) override
    {
        noteClip(state);
        return true;
    }
    bool functionShadedFill(GfxState *state, GfxFunctionShading *) override { return noteClip(state); }
    bool axialShadedFill(GfxState *state, GfxAxialShading *, double, double) override { return noteClip(state); }
    bool radialShadedFill(GfxState *state, GfxRadialShading *, double, double) override { return noteClip(state); }
    bool gouraudTriangleShadedFill(GfxState *state, GfxGouraudTriangleShading *) override { return noteClip(state); }
    bool patchMeshShadedFill(GfxState *state, GfxPatchMeshShading *) override { return noteClip(state); }

    void drawImageMask(GfxState *state, Object *ref, Stream *str, int width, int height, bool invert, bool interpolate,
        bool inlineImg) override
    {
        GfxRGB rgb;
        state->getFillRGB(&rgb);
        if (shownGrey(rgb, state->getFillOpacity()) < inkGrey)
            noteImage(state);
        // The base skips an inline image's data, which the interpreter expects to be read.
        OutputDev::drawImageMask(state, ref, str, width, height, invert, interpolate, inlineImg);
    }

    void drawImage(GfxState *state, Object *ref, Stream *str, int width, int height, GfxImageColorMap *colorMap,
        bool interpolate, const int *maskColors, bool inlineImg) override
    {
        noteImage(state);
        OutputDev::drawImage(state, ref, str, width, height, colorMap, interpolate, maskColors, inlineImg);
    }

    void drawMaskedImage(GfxState *state, Object *, Stream *, int, int, GfxImageColorMap *, bool, Stream *, int, int,
        bool, bool) override
    {
        noteImage(state);
    }

    void drawSoftMaskedImage(GfxState *state, Object *, Stream *, int, int, GfxImageColorMap *, bool, Stream *, int,
        int, GfxImageColorMap *, bool) override
    {
        noteImage(state);
    }

    // What a soft mask's group draws is the mask, not ink.
    void beginTransparencyGroup(GfxState *, const double *, GfxColorSpace *, bool, bool, bool forSoftMask) override
    {
        m_softMaskGroups.push_back(forSoftMask);
    }
    void endTransparencyGroup(GfxState *) override
    {
        if (!m_softMaskGroups.empty())
            m_softMaskGroups.pop_back();
    }

private:
    bool hidden() const { return std::find(m_softMaskGroups.begin(), m_softMaskGroups.end(), true) != m_softMaskGroups.end(); }

    static QPointF device(const GfxState *state, double x, double y)
    {
        double dx = 0;
        double dy = 0;
        state->transform(x, y, &dx, &dy);
        return {dx, dy};
    }

    static QRectF clipOf(const GfxState *state)
    {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        state->getClipBBox(&x0, &y0, &x1, &y1);
        return QRectF(QPointF(x0, y0), QPointF(x1, y1)).normalized();
    }

    void notePaint(const QRectF &box, const GfxState *state)
    {
        // Not QRectF::intersected: a hairline has no area but still inks the pixels it touches.
        const QRectF clip = clipOf(state);
        const QPointF topLeft(std::max(box.left(), clip.left()), std::max(box.top(), clip.top()));
        const QPointF bottomRight(std::min(box.right(), clip.right()), std::min(box.bottom(), clip.bottom()));
        if (topLeft.x() > bottomRight.x() || topLeft.y() > bottomRight.y())
            return;
        marks.push_back(InkMark{InkMark::paint, QRectF(topLeft, bottomRight), {}, 0});
    }

    bool noteClip(GfxState *state)
    {
        if (!hidden())
            marks.push_back(InkMark{InkMark::paint, clipOf(state), {}, 0});
        return true;
    }

    void noteImage(GfxState *state)
    {
        if (hidden())
            return;
        Bounds box;
        for (const auto &[x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}})
            box.add(device(state, x, y));
        notePaint(box.rect(), state);
    }

    // A subpath's points in device space, its curves made of short lines.
    static std::vector<QPointF> flattened(const GfxState *state, const GfxSubpath *sub)
    {
        std::vector<QPointF> points;
        const int n = sub->getNumPoints();
        if (n > 0)
            points.push_back(device(state, sub->getX(0), sub->getY(0)));
        for (int j = 1; j < n;) {
            if (sub->getCurve(j) && j + 2 < n) {
                const QPointF p0 = points.back();
                const QPointF p1 = device(state, sub->getX(j), sub->getY(j));
                const QPointF p2 = device(state, sub->getX(j + 1), sub->getY(j + 1));
                const QPointF p3 = device(state, sub->getX(j + 2), sub->getY(j + 2));
                constexpr int steps = 8;
                for (int k = 1; k <= steps; ++k) {
                    const double t = double(k) / steps;
                    const double u = 1 - t;
                    points.push_back(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
                }
                j += 3;
            } else {
                points.push_back(device(state, sub->getX(j), sub->getY(j)));
                ++j;
            }
        }
        return points;
    }

    // A dark fill inks its shape; an opaque light one covers what was drawn under it (a white
    // background or panel); a faint one leaves the page be.
    void noteFill(GfxState *state, bool evenOdd)
    {
        if (hidden())
            return;
        GfxRGB rgb;
        state->getFillRGB(&rgb);
        const bool ink = shownGrey(rgb, state->getFillOpacity()) < inkGrey;
        if (!ink && state->getFillOpacity() < 0.99)
            return;
        InkMark mark{InkMark::shape, clipOf(state), {}, 0, {}, evenOdd, !ink};
        const GfxPath *path = state->getPath();
        for (int i = 0; i < path->getNumSubpaths(); ++i) {
            std::vector<QPointF> points = flattened(state, path->getSubpath(i));
            if (points.size() >= 2)
                mark.outlines.push_back(std::move(points));
        }
        if (!mark.outlines.empty())
            marks.push_back(std::move(mark));
    }

    std::vector<bool> m_softMaskGroups; // open transparency groups: whether each makes a soft mask
};

// The image of a bitmap in splashModeXBGR8, which is QImage's RGB32 in memory.
QImage imageOf(SplashBitmap *bitmap)
{
    if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
        return {};
    const QImage view(
        bitmap->getDataPtr(), bitmap->getWidth(), bitmap->getHeight(), bitmap->getRowSize(), QImage::Format_RGB32);
    return view.copy();
}

// The page's ink at a resolution, drawn from its marks: no antialiasing, a mark that touches a
// pixel inks it.
class InkCanvas
{
public:
    InkCanvas(QSizeF pageSize, double dpi)
        : m_scale(dpi / 72.0)
        , m_ink(std::max(1, int(std::ceil(pageSize.width() * m_scale))),
              std::max(1, int(std::ceil(pageSize.height() * m_scale))), QImage::Format_Grayscale8)
    {
        m_ink.fill(255);
    }

    void draw(const InkMark &mark)
    {
        const QRect clip = pixels(mark.box);
        if (!clip.isValid())
            return;
        switch (mark.kind) {
        case InkMark::paint:
            fill(clip, 0);
            break;
        case InkMark::stroke: // along its length, at least a pixel wide, within its clip
            stamp(mark.line, mark.width / 2, clip);
            break;
        case InkMark::shape:
            fillShape(mark, clip);
            break;
        }
    }

    [[nodiscard]] QImage image() const { return m_ink; }

private:
    // The pixels whose centres a box in points covers, at least one across and one down (a
    // hairline inks the pixels it runs through), within the page.
    [[nodiscard]] QRect pixels(const QRectF &r) const
    {
        auto span = [](double from, double to) {
            int first = int(std::lround(from));
            int last = int(std::lround(to)) - 1;
            if (last < first)
                first = last = int(std::floor((from + to) / 2));
            return std::pair{first, last};
        };
        const auto [x0, x1] = span(r.left() * m_scale, r.right() * m_scale);
        const auto [y0, y1] = span(r.top() * m_scale, r.bottom() * m_scale);
        return QRect(QPoint(std::max(0, x0), std::max(0, y0)),
            QPoint(std::min(m_ink.width() - 1, x1), std::min(m_ink.height() - 1, y1)));
    }

    void fill(const QRect &px, uchar value)
    {
        for (int y = px.top(); y <= px.bottom(); ++y)
            std::fill(m_ink.scanLine(y) + px.left(), m_ink.scanLine(y) + px.right() + 1, value);
    }

    // Inks the pixels along a line in points, `half` points either side of it and at least the
    // pixels it runs through, within `clip`.
    void stamp(const QLineF &line, double half, const QRect &clip)
    {
        half = std::max(0.5 / m_scale, half);
        const double steps = std::max(1.0, std::ceil(line.length() * m_scale / 0.5));
        for (int i = 0; i <= int(steps); ++i) {
            const QPointF p = line.pointAt(i / steps);
            fill(pixels(QRectF(p.x() - half, p.y() - half, 2 * half, 2 * half)).intersected(clip), 0);
        }
    }

    // The pixels whose centres lie inside a shape by its fill rule. A dark shape also inks the
    // pixels its edges run through, so that a shape less than a pixel across (a rule, a thin
    // frame) still shows; a paper-coloured one covers only what lies inside it.
    void fillShape(const InkMark &mark, const QRect &clip)
    {
        const uchar value = mark.covers ? 255 : 0;
        Bounds bounds;
        for (const auto &outline : mark.outlines) {
            for (size_t i = 0; i < outline.size(); ++i) {
                bounds.add(outline[i]);
                if (!mark.covers)
                    stamp(QLineF(outline[i], outline[(i + 1) % outline.size()]), 0, clip);
            }
        }
        const QRect rows = pixels(bounds.rect()).intersected(clip);
        std::vector<std::pair<double, int>> crossings; // x in pixels, direction
        for (int y = rows.top(); y <= rows.bottom(); ++y) {
            const double centre = (y + 0.5) / m_scale;
            crossings.clear();
            for (const auto &outline : mark.outlines) {
                for (size_t i = 0; i < outline.size(); ++i) {
                    const QPointF &a = outline[i];
                    const QPointF &b = outline[(i + 1) % outline.size()]; // closed for filling
                    if ((a.y() <= centre) == (b.y() <= centre))
                        continue;
                    const double x = a.x() + (centre - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
                    crossings.emplace_back(x * m_scale, b.y() > a.y() ? 1 : -1);
                }
            }
            std::sort(crossings.begin(), crossings.end());
            int winding = 0;
            uchar *row = m_ink.scanLine(y);
            for (size_t i = 0; i + 1 < crossings.size(); ++i) {
                winding += mark.evenOdd ? 1 : crossings[i].second;
                const bool inside = mark.evenOdd ? (winding % 2) != 0 : winding != 0;
                if (!inside)
                    continue;
                // Pixels whose centres lie between this crossing and the next.
                const int from = std::max(clip.left(), int(std::ceil(crossings[i].first - 0.5)));
                const int to = std::min(clip.right(), int(std::ceil(crossings[i + 1].first - 0.5)) - 1);
                if (from <= to)
                    std::fill(row + from, row + to + 1, value);
            }
        }
    }

    double m_scale;
    QImage m_ink;
};

} // namespace

struct PdfPageReader::State
{
    std::unique_ptr<PDFDoc> doc;
    SplashColor paper{255, 255, 255, 255};
    std::unique_ptr<TextAndInkOutputDev> text;
    std::unique_ptr<SplashOutputDev> full;
};

PdfPageReader::PdfPageReader(const QString &pdfPath)
    : d(std::make_unique<State>())
{
    ensureGlobalParams();
    d->doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(QFile::encodeName(pdfPath).toStdString()));
    if (!d->doc->isOk())
        d->doc.reset();
}

PdfPageReader::~PdfPageReader()
{
    // The devices hold state of the document: they go first.
    d->full.reset();
    d->text.reset();
}

bool PdfPageReader::isValid() const
{
    return d->doc != nullptr;
}

int PdfPageReader::pageCount() const
{
    return d->doc ? d->doc->getNumPages() : 0;
}

QList<PdfWord> PdfPageReader::words(int pageIndex)
{
    QList<PdfWord> words;
    if (!d->text)
        d->text = std::make_unique<TextAndInkOutputDev>();
    d->text->marks.clear();
    d->text->pageSize = {};
    if (!d->doc || pageIndex < 0 || pageIndex >= d->doc->getNumPages())
        return words;
    d->doc->displayPageSlice(d->text.get(), pageIndex + 1, 72, 72, 0, false, false, false, -1, -1, -1, -1);
    const std::unique_ptr<TextWordList> list = d->text->makeWordList();
    if (!list)
        return words;
    words.reserve(list->getLength());
    std::u32string chars;
    for (int i = 0; i < list->getLength(); ++i) {
        const TextWord *word = list->get(i);
        chars.clear();
        for (int c = 0; c < word->getLength(); ++c)
            chars.push_back(char32_t(*word->getChar(c)));
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        word->getBBox(&x0, &y0, &x1, &y1);
        PdfWord out{QString::fromStdU32String(chars), QRectF(x0, y0, x1 - x0, y1 - y0), word->hasSpaceAfter()};
        if (word->getLength() > 0) {
            if (const TextFontInfo *font = word->getFontInfo(0)) {
                if (const GooString *name = font->getFontName())
                    out.fontName = QString::fromLatin1(name->c_str());
                out.fixedWidth = font->isFixedWidth();
                out.boldFlag = font->isBold();
                out.italicFlag = font->isItalic();
                out.symbolicFlag = font->isSymbolic();
            }
        }
        out.fontSize = word->getFontSize();
        out.baseline = word->getBaseline();
        out.rotation = word->getRotation();
        words.append(std::move(out));
    }
    return words;
}

QImage PdfPageReader::inkOfLastPage(double dpi) const
{
    if (!d->text || d->text->pageSize.isEmpty())
        return {};
    InkCanvas canvas(d->text->pageSize, dpi);
    for (const InkMark &mark : d->text->marks)
        canvas.draw(mark);
    return canvas.image();
}

QImage PdfPageReader::render(int pageIndex, double dpi, const QRect &slice)
{
    if (!d->doc || pageIndex < 0 || pageIndex >= d->doc->getNumPages() || slice.isEmpty())
        return {};
    if (!d->full) {
        d->full = std::make_unique<SplashOutputDev>(splashModeXBGR8, 4, false, d->paper, true);
        d->full->setVectorAntialias(true);
        d->full->setFontAntialias(true);
        d->full->setFreeTypeHinting(false, false);
        d->full->startDoc(d->doc.get());
    }
    d->doc->displayPageSlice(d->full.get(), pageIndex + 1, dpi, dpi, 0, false, true, false, slice.x(), slice.y(),
        slice.width(), slice.height());
    return imageOf(d->full->getBitmap());
}

} // namespace velmo::server
