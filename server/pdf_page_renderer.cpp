#include "pdf_page_renderer.h"

#include <QFile>

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>

#include <mutex>

namespace velmo::server {

namespace {

// Draws everything but text: no glyph is drawn and no font file is ever read.
class NoTextOutputDev : public SplashOutputDev
{
public:
    using SplashOutputDev::SplashOutputDev;
    void drawChar(
        GfxState *, double, double, double, double, double, double, CharCode, int, const Unicode *, int) override
    { }
    bool beginType3Char(GfxState *, double, double, double, double, CharCode, const Unicode *, int) override
    {
        return true; // nothing to draw for this glyph
    }
};

// poppler-qt6 makes the library's global parameters when its first document opens and drops them
// when the last one closes; the converter holds one while it renders. This covers a renderer made
// before any.
void ensureGlobalParams()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!globalParams)
            globalParams = std::make_unique<GlobalParams>();
    });
}

// The image of a bitmap in splashModeXBGR8, which is QImage's RGB32 in memory.
QImage imageOf(SplashBitmap *bitmap)
{
    if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
        return {};
    const QImage view(
        bitmap->getDataPtr(), bitmap->getWidth(), bitmap->getHeight(), bitmap->getRowSize(), QImage::Format_RGB32);
    return view.copy();
}

} // namespace

struct PdfPageRenderer::State
{
    std::unique_ptr<PDFDoc> doc;
    SplashColor paper{255, 255, 255, 255};
    std::unique_ptr<NoTextOutputDev> ink;
    std::unique_ptr<SplashOutputDev> full;
};

PdfPageRenderer::PdfPageRenderer(const QString &pdfPath)
    : d(std::make_unique<State>())
{
    ensureGlobalParams();
    d->doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(QFile::encodeName(pdfPath).toStdString()));
    if (!d->doc->isOk())
        d->doc.reset();
}

PdfPageRenderer::~PdfPageRenderer()
{
    // The devices hold state of the document: they go first.
    d->full.reset();
    d->ink.reset();
}

bool PdfPageRenderer::isValid() const
{
    return d->doc != nullptr;
}

QImage PdfPageRenderer::inkWithoutText(int pageIndex, double dpi)
{
    if (!d->doc || pageIndex < 0 || pageIndex >= d->doc->getNumPages())
        return {};
    if (!d->ink) {
        d->ink = std::make_unique<NoTextOutputDev>(splashModeXBGR8, 4, false, d->paper, true);
        d->ink->setVectorAntialias(false);
        d->ink->setFontAntialias(false);
        d->ink->startDoc(d->doc.get());
    }
    d->doc->displayPage(d->ink.get(), pageIndex + 1, dpi, dpi, 0, false, true, false);
    const QImage image = imageOf(d->ink->getBitmap());
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_Grayscale8);
}

QImage PdfPageRenderer::render(int pageIndex, double dpi, const QRect &slice)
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
