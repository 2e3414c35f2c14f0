#pragma once

// Generated PDFs for the server's tests and the conversion benchmark: an article with a title,
// authors, headings in larger fonts, body paragraphs, a list, a figure with its caption and page
// numbers; and a PDF with no text at all (a "scan").

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmo::test {

// A line set on its own in a given size, after page 1's body text.
struct SampleLine
{
    QString text;
    double pointSize = 11;
    bool bold = false;
};

struct SamplePdf
{
    int pages = 3;
    bool figure = true;
    int figurePage = 2; // the page that holds the figure, from 1
    QList<int> moreFigurePages; // further pages that hold the figure
    int figuresPerPage = 1; // the figure set this many times, one under the other
    bool list = true;
    QString title = QStringLiteral("Reading in the Age of Machines");
    QString authors = QStringLiteral("Ana Silva, Bruno Souza and Carla Lima");
    double titlePointSize = 20;
    bool titleBold = true;
    bool titleInMetadata = true; // the title is the document's metadata title too
    // The authors set side by side on one row, this many points apart, instead of `authors`.
    QStringList authorsRow;
    double authorsGap = 16;
    // The title at the top of odd pages and the authors at the top of even ones, at the body's size.
    bool runningHeads = false;
    QString header = QStringLiteral("Journal of Reading Studies, vol. 12, 2021");
    QString copyright = QStringLiteral("\u00A9 2021 The authors. https://doi.org/10.1234/jrs.2021.001.");
    int paragraphsPerPage = 3;
    // Body paragraphs used in turn instead of the built-in English one (another language, real text).
    QStringList paragraphs;
    // A paragraph drawn inside a ruled frame on page 1 (a boxed note: ink around running text).
    QString framedText;
    // A label drawn as text inside the figure's chart (a picture whose words are text).
    QString figureLabel;
    // Lines of page 1, each followed by a body paragraph.
    QList<SampleLine> lines;
};

[[nodiscard]] QByteArray makeArticlePdf(const SamplePdf &sample = {});
[[nodiscard]] QByteArray makeScannedPdf();
// Writes a PDF as `name` in `folder`; its path, or empty when it could not be written.
[[nodiscard]] QString writePdf(const QString &folder, const QByteArray &bytes, const QString &name = QStringLiteral("article.pdf"));

} // namespace velmo::test
