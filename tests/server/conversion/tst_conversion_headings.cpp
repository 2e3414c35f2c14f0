// Headings from the document's own typography: bold sections at the body's size, numbered
// headings run into their paragraphs, levels by the numbering's depth; and lines that are no
// headings though set like them: names and affiliations under the title, the heads of a table's
// columns, the entries of a bibliography.

#include "conversion/pdf_converter.h"
#include "pdf_builder.h"
#include "pdf_samples.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace velmo;
using namespace velmo::server;

namespace {

using Headings = QList<std::pair<QString, int>>; // text and level
using Page = std::function<void(test::PdfBuilder &, int body, int bold)>;

const QString filler = u"The running text of the article goes on here in plain words over several lines, as a "
                       u"paragraph of the body does, so that the body's size is known from it."_qs;

// Body text from `y` down; returns the baseline under it.
double prose(test::PdfBuilder &pdf, int body, double y)
{
    return pdf.paragraph(body, 10, 72, y, 450, 12, filler) + 12;
}

// A section, then a subsection run into its paragraph.
void runInPage(test::PdfBuilder &pdf, int body, int bold)
{
    pdf.text(bold, 12, 72, 80, u"1. Methods"_qs);
    const double y = prose(pdf, body, 100);
    const QString head = u"1.1. Sampling."_qs;
    pdf.text(bold, 10, 72, y + 8, head);
    pdf.text(body, 10, 72 + pdf.textWidth(bold, 10, head) + 4, y + 8, u"We sample the papers at random"_qs);
    pdf.paragraph(body, 10, 72, y + 20, 450, 12, u"and read each of them twice."_qs);
}

struct Converted
{
    Headings headings;
    QStringList paragraphs;
};

Converted convert(const Page &page)
{
    test::PdfBuilder pdf;
    const int body = pdf.addFont({u"CMR10"_qs});
    const int bold = pdf.addFont({u"CMBX10"_qs, true});
    pdf.newPage();
    page(pdf, body, bold);
    QTemporaryDir dir;
    const ConversionOutput out = convertPdf(test::writePdf(dir.path(), pdf.finish()), {.figures = false, .cover = false});
    Converted c;
    if (out.error)
        return c;
    for (const auto &block : out.content["blocks"]) {
        const QString text = QString::fromStdString(block["text"].get<std::string>());
        if (block["type"] == "heading")
            c.headings.append({text, int(block["level"].get<qint64>())});
        else if (block["type"] == "paragraph")
            c.paragraphs.append(text);
    }
    return c;
}

} // namespace

Q_DECLARE_METATYPE(Page)

class TestConversionHeadings : public QObject
{
    Q_OBJECT

private slots:
    void headingsFromTypography_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<Headings>("expected");

        // TUGboat's way: sections and subsections in bold at the body's size, numbered; the
        // title larger above them. Levels follow the numbers' depth.
        QTest::newRow("bold numbered at the body's size")
            << Page([](test::PdfBuilder &pdf, int body, int bold) {
                   pdf.text(bold, 16, 72, 80, u"Widows and Orphans"_qs);
                   double y = prose(pdf, body, 120);
                   pdf.text(bold, 10, 72, y + 10, u"1 Motivation"_qs);
                   y = prose(pdf, body, y + 24);
                   pdf.text(bold, 10, 72, y + 10, u"1.1 History"_qs);
                   y = prose(pdf, body, y + 24);
                   pdf.text(bold, 10, 72, y + 10, u"2 Pagination"_qs);
                   prose(pdf, body, y + 24);
               })
            << Headings{{u"Widows and Orphans"_qs, 1}, {u"1 Motivation"_qs, 2}, {u"1.1 History"_qs, 3},
                   {u"2 Pagination"_qs, 2}};
        // A bold heading at the body's size that runs over two lines is one heading.
        QTest::newRow("bold heading over two lines")
            << Page([](test::PdfBuilder &pdf, int body, int bold) {
                   pdf.text(bold, 12, 72, 80, u"1 Methods"_qs);
                   double y = prose(pdf, body, 100);
                   pdf.text(bold, 10, 72, y + 10, u"1.1 A more general example: the MetaPlot"_qs);
                   pdf.text(bold, 10, 72, y + 22, u"package"_qs);
                   prose(pdf, body, y + 36);
               })
            << Headings{{u"1 Methods"_qs, 1}, {u"1.1 A more general example: the MetaPlot package"_qs, 2}};
        // An unnumbered subsubsection in italic, well apart over running text, under a bold
        // subsection of the body's size: a level below it.
        QTest::newRow("italic subsubsection")
            << Page([](test::PdfBuilder &pdf, int body, int bold) {
                   const int italic = pdf.addFont({u"CMTI10"_qs, false, true});
                   pdf.text(bold, 12, 72, 80, u"1 Methods"_qs);
                   double y = prose(pdf, body, 100);
                   pdf.text(bold, 10, 72, y + 10, u"1.1 Sampling"_qs);
                   y = prose(pdf, body, y + 24);
                   pdf.text(italic, 10, 72, y + 14, u"Choosing the papers"_qs);
                   prose(pdf, body, y + 30);
               })
            << Headings{{u"1 Methods"_qs, 1}, {u"1.1 Sampling"_qs, 2}, {u"Choosing the papers"_qs, 3}};
        // A subsection run into its paragraph: its bold words are the heading, the rest the text.
        QTest::newRow("numbered run-in heading")
            << Page(runInPage)
            << Headings{{u"1. Methods"_qs, 1}, {u"1.1. Sampling"_qs, 2}};
        // Names and an affiliation under the title, set larger than the body, are no headings.
        QTest::newRow("byline under the title")
            << Page([](test::PdfBuilder &pdf, int body, int bold) {
                   pdf.text(bold, 16, 72, 80, u"Reading Papers Well"_qs);
                   pdf.text(body, 12, 72, 104, u"Ada Lovelace and Charles Babbage"_qs);
                   pdf.text(body, 12, 72, 120, u"University of London"_qs);
                   pdf.text(bold, 12, 72, 150, u"1 Introduction"_qs);
                   prose(pdf, body, 170);
               })
            << Headings{{u"Reading Papers Well"_qs, 1}, {u"1 Introduction"_qs, 2}};
        // The bold heads of a table's columns over rows of numbers.
        QTest::newRow("heads of a table's columns")
            << Page([](test::PdfBuilder &pdf, int body, int bold) {
                   pdf.text(bold, 12, 72, 80, u"1 Results"_qs);
                   const double y = prose(pdf, body, 100) + 14;
                   const QStringList heads{u"Estimator"_qs, u"Bias"_qs, u"Variance"_qs};
                   for (qsizetype c = 0; c < heads.size(); ++c) {
                       pdf.text(bold, 10, 100 + 120 * double(c), y, heads[c]);
                       for (int r = 1; r <= 3; ++r)
                           pdf.text(body, 10, 100 + 120 * double(c), y + 14 * r, QString::number(0.25 * r * (c + 1)));
                   }
                   prose(pdf, body, y + 70);
               })
            << Headings{{u"1 Results"_qs, 1}};
        // After the bibliography's heading, a journal's name in bold is part of an entry; an
        // appendix after it is a heading again.
        QTest::newRow("bibliography entries")
            << Page([](test::PdfBuilder &pdf, int body, int bold) {
                   pdf.text(bold, 12, 72, 80, u"1 Introduction"_qs);
                   double y = prose(pdf, body, 100);
                   pdf.text(bold, 12, 72, y + 12, u"References"_qs);
                   pdf.text(body, 10, 72, y + 32, u"Knuth, D. E. and Plass, M. F. (1981). Breaking paragraphs into lines."_qs);
                   pdf.text(bold, 10, 72, y + 50, u"Software Practice and Experience"_qs);
                   pdf.text(body, 10, 72, y + 62, u"11(11), pages 1119 to 1184, of the volume of that year."_qs);
                   pdf.text(bold, 12, 72, y + 90, u"A Proofs"_qs);
                   prose(pdf, body, y + 110);
               })
            << Headings{{u"1 Introduction"_qs, 1}, {u"References"_qs, 1}, {u"A Proofs"_qs, 1}};
    }

    void headingsFromTypography()
    {
        QFETCH(Page, page);
        QFETCH(Headings, expected);
        QCOMPARE(convert(page).headings, expected);
    }

    // The paragraph after a run-in heading starts with the words after it.
    void runInHeadingLeavesItsParagraph()
    {
        const Converted c = convert(runInPage);
        QVERIFY2(c.paragraphs.contains(u"We sample the papers at random and read each of them twice."_qs),
            qPrintable(c.paragraphs.join(u" | ")));
    }
};

QTEST_MAIN(TestConversionHeadings)
#include "tst_conversion_headings.moc"
