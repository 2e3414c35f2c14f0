#pragma once

// Renders pages of one PDF with renderers that live as long as this object, for the converter's
// figure work. poppler-qt6 sets up a renderer for every render and loads the page's fonts again
// each time, which cost more than the drawing itself; here fonts stay loaded from page to page.
// Not thread-safe: one per thread, each with its own copy of the document. Use it while a
// poppler-qt6 document is open (poppler-qt6 owns poppler's global parameters).

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

namespace velmo::server {

class PdfPageRenderer
{
public:
    explicit PdfPageRenderer(const QString &pdfPath);
    ~PdfPageRenderer();
    PdfPageRenderer(const PdfPageRenderer &) = delete;
    PdfPageRenderer &operator=(const PdfPageRenderer &) = delete;

    [[nodiscard]] bool isValid() const;

    // The page's ink without its text (grey levels, no antialiasing): what figure detection looks
    // at, text being masked there anyway. Skipping the text spares loading any font.
    [[nodiscard]] QImage inkWithoutText(int pageIndex, double dpi);

    // Part of the page as poppler-qt6 renders it with antialiasing (RGB32), `slice` in pixels.
    [[nodiscard]] QImage render(int pageIndex, double dpi, const QRect &slice);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace velmo::server
