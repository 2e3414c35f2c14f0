#pragma once

// Reads and renders the pages of one PDF for the converter with poppler's own devices, kept from
// page to page (poppler-qt6 sets up a device for every page and loads the page's fonts again each
// time, which cost more than the work itself).
//
// One pass of poppler's interpreter over a page gives both its words, in poppler's reading order,
// and where the page puts ink other than text (paths, images, shadings, as boxes and strokes), so
// that figures are looked for without rendering the page. Figures are then cut from real renders.
//
// Not thread-safe: one per thread, each with its own copy of the document. Use it while a
// poppler-qt6 document is open (poppler-qt6 owns poppler's global parameters).

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>

#include <memory>

namespace velmo::server {

struct PdfWord
{
    QString text;
    QRectF box; // points, from the page's top left
    bool spaceAfter = false;
    QString fontName;   // of its first character, subset prefix kept ("ABCDEF+CMR10")
    double fontSize = 0; // the size the font is set at, in points
    double baseline = 0; // y (x on a rotated page), points
    int rotation = 0;    // 0..3: quarter turns of the text's direction
    // From the font's descriptor (flags many embedded TeX fonts leave unset): see fontTraitsOf.
    bool fixedWidth = false;
    bool boldFlag = false;
    bool italicFlag = false;
    bool symbolicFlag = false;
};

class PdfPageReader
{
public:
    explicit PdfPageReader(const QString &pdfPath);
    ~PdfPageReader();
    PdfPageReader(const PdfPageReader &) = delete;
    PdfPageReader &operator=(const PdfPageReader &) = delete;

    [[nodiscard]] bool isValid() const;
    [[nodiscard]] int pageCount() const;

    // The page's words in reading order. The page's ink is noted along the way, for inkOfLastPage.
    [[nodiscard]] QList<PdfWord> words(int pageIndex);

    // The ink of the page last read by words(), without its text, at `dpi`: grey levels, 0 where
    // anything but text is drawn dark enough to see, 255 elsewhere (no antialiasing; a mark that
    // touches a pixel inks it, as a renderer without antialiasing does).
    [[nodiscard]] QImage inkOfLastPage(double dpi) const;

    // Part of the page rendered with antialiasing (RGB32), `slice` in pixels at `dpi`.
    [[nodiscard]] QImage render(int pageIndex, double dpi, const QRect &slice);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace velmo::server
