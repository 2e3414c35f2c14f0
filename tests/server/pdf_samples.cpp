/*
 * Draws test PDFs into memory with QPainter on a QPdfWriter and saves them on request. The article
 * is laid out from the top of each page down: every block is drawn at the running height y, and
 * the drawing helpers return the height they used so that y can move past it. Nothing starts a new
 * page when y runs past the bottom, so a sample's counts and texts decide whether a page holds its
 * content. The helpers use the painter's current font, which therefore has to be set before each
 * call.
 */
#include "pdf_samples.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPageSize>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>

namespace velmo::test {

namespace {

const QString paragraph = QStringLiteral(
    "Readers who move between paper and screen report that long texts feel different when they are reflowed, "
    "and the difference matters most for academic articles, whose arguments are built across many pages. This "
    "paragraph exists to give the converter several lines of ordinary body text in the same font size.");

QFont fontOf(const QString &family, double pointSize, bool bold)
{
    // The family constructor is followed by setPointSizeF because samples give sizes as doubles,
    // and QFont's own size argument is a whole number.
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

// Draws text wrapped into the width and answers the height used, in device units.
int drawWrapped(QPainter &p, int x, int y, int width, const QString &text)
{
    // The height of 100000 is only a limit too large to reach, so the bounds give the full height
    // of the wrapped text. Drawing then uses the same width and flags, which keeps the line breaks
    // equal to the measured ones.
    const QRect bounds = p.boundingRect(QRect(x, y, width, 100000), Qt::TextWordWrap | Qt::AlignLeft, text);
    p.drawText(QRect(x, y, width, bounds.height()), Qt::TextWordWrap | Qt::AlignLeft, text);
    return bounds.height();
}

// Draws words side by side from x on one line in the painter's font, `gap` device units apart.
int drawRow(QPainter &p, int x, int y, const QStringList &words, int gap)
{
    // Measuring against the painter's device gives widths in the PDF's 300 dpi units; metrics for
    // the screen would place the words wrongly.
    const QFontMetrics metrics(p.font(), p.device());
    for (const QString &text : words) {
        // This form of drawText takes the baseline, so the ascent is added to let y mean the top
        // of the row, as it does in drawWrapped.
        p.drawText(x, y + metrics.ascent(), text);
        x += metrics.horizontalAdvance(text) + gap;
    }
    return metrics.height();
}

} // namespace

// Page 1 carries the header, title, authors, list, extra lines and frame; later pages open with an
// optional running head and a section heading. Body paragraphs come on every page, figures on the
// chosen ones.
QByteArray makeArticlePdf(const SamplePdf &sample)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Page size, resolution and margins are set before the painter starts, because the viewport
    // read below depends on them.
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    if (sample.titleInMetadata)
        writer.setTitle(sample.title);
    QPainter p(&writer);
    const int width = p.viewport().width();
    const int height = p.viewport().height();
    const QString family = QStringLiteral("DejaVu Serif");
    QFont body(family, 11);
    QFont h1(family, 20, QFont::Bold);
    QFont h2(family, 15, QFont::Bold);
    QFont small(family, 9);
    // Space between blocks in device units: 40 at 300 dpi is 9.6 points.
    const int gap = 40;

    for (int page = 1; page <= sample.pages; ++page) {
        if (page > 1)
            writer.newPage();
        int y = 0;
        p.setFont(small);
        // The page number goes into the lowest 60 units of the page and leaves y alone, so it does
        // not push the body down.
        p.drawText(QRect(0, height - 60, width, 60), Qt::AlignHCenter, QString::number(page));
        if (page == 1) {
            p.setFont(small);
            y += drawWrapped(p, 0, y, width, sample.header) + gap;
            p.setFont(fontOf(family, sample.titlePointSize, sample.titleBold));
            y += drawWrapped(p, 0, y, width, sample.title) + gap;
            p.setFont(body);
            if (!sample.authorsRow.isEmpty()) {
                // Points become device units here: the default 16 points give 16 * 300 / 72 =
                // 66.7, cut to 66.
                y += drawRow(p, 0, y, sample.authorsRow, int(sample.authorsGap * writer.resolution() / 72.0)) + gap;
            } else {
                y += drawWrapped(p, 0, y, width, sample.authors) + gap;
            }
            if (!sample.copyright.isEmpty())
                y += drawWrapped(p, 0, y, width, sample.copyright) + gap;
            y += gap;
            p.setFont(h2);
            y += drawWrapped(p, 0, y, width, QStringLiteral("1 Introduction")) + gap;
        } else {
            if (sample.runningHeads) {
                p.setFont(body);
                // Page 2 shows the authors, page 3 the title, and so on in turn.
                y += drawWrapped(p, 0, y, width, page % 2 ? sample.title : sample.authors) + gap;
            }
            p.setFont(h2);
            // One arg call fills both places, so page 2 reads "2 Section 2".
            y += drawWrapped(p, 0, y, width, QStringLiteral("%1 Section %1").arg(page)) + gap;
        }
        p.setFont(body);
        for (int i = 0; i < sample.paragraphsPerPage; ++i) {
            // Given paragraphs run on across pages and start again when used up. With 3 per page
            // and 5 texts, page 2 takes indexes 3, 4 and then 5 % 5 = 0. The empty test also keeps
            // the remainder from dividing by zero.
            const QString text = sample.paragraphs.isEmpty()
                                     ? QStringLiteral("Paragraph %1.%2. ").arg(page).arg(i + 1) + paragraph
                                     : sample.paragraphs[((page - 1) * sample.paragraphsPerPage + i) % sample.paragraphs.size()];
            y += drawWrapped(p, 0, y, width, text) + gap;
        }
        if (page == 1 && sample.list) {
            for (const QString &item : {QStringLiteral("first item of the list"), QStringLiteral("second item of the list"),
                                        QStringLiteral("third item of the list")})
                y += drawWrapped(p, 60, y, width - 60, QStringLiteral("\u2022 ") + item) + gap / 2;
            y += gap;
        }
        if (page == 1) {
            for (const SampleLine &line : sample.lines) {
                p.setFont(fontOf(family, line.pointSize, line.bold));
                y += drawWrapped(p, 0, y, width, line.text) + gap;
                p.setFont(body);
                y += drawWrapped(p, 0, y, width, paragraph) + gap;
            }
        }
        if (page == 1 && !sample.framedText.isEmpty()) {
            p.setFont(body);
            // The text is drawn first because its height sets the frame's: 40 units of space above
            // and below make inner + 80.
            const int inner = drawWrapped(p, 40, y + 40, width - 80, sample.framedText);
            p.setPen(QPen(Qt::black, 4));
            p.drawRect(0, y, width, inner + 80);
            y += inner + 80 + gap;
        }
        const bool figurePage = page == sample.figurePage || sample.moreFigurePages.contains(page);
        for (int f = 0; f < sample.figuresPerPage && figurePage && sample.figure; ++f) {
            QImage chart(600, 360, QImage::Format_RGB32);
            chart.fill(Qt::white);
            QPainter c(&chart);
            c.setPen(QPen(Qt::black, 6));
            c.drawRect(10, 10, 580, 340);
            const QColor colors[] = {QColor(200, 60, 60), QColor(60, 120, 200), QColor(60, 160, 90), QColor(220, 160, 40)};
            for (int b = 0; b < 4; ++b)
                c.fillRect(60 + b * 130, 330 - (b + 1) * 70, 90, (b + 1) * 70, colors[b]);
            c.end();
            // Two thirds by two fifths of the width is 5:3, the same as 600 by 360, so the chart
            // is not distorted; the offset of a sixth centres it.
            const QRect target(width / 6, y, width * 2 / 3, width * 2 / 5);
            p.drawImage(target, chart);
            if (!sample.figureLabel.isEmpty()) {
                p.setFont(small);
                // Drawn on the page over the image, not into its pixels, so the label stays text
                // in the PDF.
                p.drawText(target.adjusted(80, 60, 0, 0), Qt::AlignLeft | Qt::AlignTop, sample.figureLabel);
            }
            y += target.height() + gap;
            p.setFont(body);
            y += drawWrapped(p, 0, y, width, QStringLiteral("Figure 1. Reading time by medium.")) + gap;
        }
    }
    // Ending the painter makes the writer complete the document; the bytes must not be returned
    // before that.
    p.end();
    return bytes;
}

// Fills one page with a single image whose grey bars imitate lines of print. No drawText call is
// made, so the PDF holds no text to extract.
QByteArray makeScannedPdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&writer);
    QImage scan(400, 560, QImage::Format_RGB32);
    scan.fill(QColor(250, 250, 245));
    QPainter s(&scan);
    // Bar lengths cycle through 300, 310 and 320 pixels for an uneven right edge; the last bar
    // starts at 30 + 39 * 12 = 498, within the 560 rows.
    for (int line = 0; line < 40; ++line)
        s.fillRect(30, 30 + line * 12, 300 + (line % 3) * 10, 5, Qt::darkGray);
    s.end();
    p.drawImage(p.viewport(), scan);
    p.end();
    return bytes;
}

QString writePdf(const QString &folder, const QByteArray &bytes, const QString &name)
{
    const QString path = folder + u'/' + name;
    QFile f(path);
    // Opening for writing replaces a file of the same name. The folder must exist already, as it
    // is not created here, and a short write counts as failure too.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace velmo::test
