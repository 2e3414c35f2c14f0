// The record gathered from page 1 of generated articles: the visible title over a metadata title
// that page 1 does not print, a title set over two lines, the venue line, the journal's year
// before the dates of review, a draft's placeholder volume, and the keywords as topics.

#include "conversion/pdf_converter.h"
#include "pdf_builder.h"
#include "pdf_samples.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace velmo;
using namespace velmo::server;

namespace {

// Font numbers that addFont returned for the regular and the bold face. The rows are built before
// any PdfBuilder exists, so a drawing gets them as an argument and cannot capture them.
struct Page1
{
    int body = 0, bold = 0;
};
using Draw = std::function<void(test::PdfBuilder &, const Page1 &)>;

// Holds no digit, so a year, volume or page number in a record cannot have come from this text.
const QString abstract = u"We study how networks of comparators sort their inputs in parallel and how their depth "
                         u"grows with the number of inputs, with proofs and measurements on real machines."_qs;

// A missing key and a value that is not a string both give a null QString, so a volume stored as a
// number would read as absent here.
QString text(const Json &csl, const char *key)
{
    return csl.contains(key) && csl[key].is_string() ? json::toQString(csl[key].get<std::string>()) : QString();
}

} // namespace

// Lets the test table store a drawing in a column and QFETCH take it out again. The macro
// specialises a Qt template, so it has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Draw)

class TestConversionRecord : public QObject
{
    Q_OBJECT

private slots:
    void recordFromPageOne_data()
    {
        // Each row streams its values in the order of these columns, and QFETCH finds them by
        // these exact names.
        QTest::addColumn<Draw>("draw");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("authors"); // families in order
        QTest::addColumn<int>("year");        // 0: none
        QTest::addColumn<QString>("venue");   // "container|volume|issue|page"
        QTest::addColumn<QStringList>("topics");

        // With no venue line and no date on the page, the year is 0 and the venue is four empty
        // parts, which join to "|||".
        QTest::newRow("metadata title not printed")
            << Draw([](test::PdfBuilder &pdf, const Page1 &f) {
                   pdf.setTitle(u"Notes for the Committee Meeting"_qs);
                   pdf.text(f.bold, 17, 72, 100, u"Sorting Networks in Practice"_qs);
                   pdf.text(f.body, 12, 72, 130, u"Ana Silva and Bruno Souza"_qs);
                   pdf.paragraph(f.body, 10, 72, 170, 468, 12, abstract);
               })
            << u"Sorting Networks in Practice"_qs << u"Silva|Souza"_qs << 0 << u"|||"_qs << QStringList();
        // Size cannot tell this title from the body, as both are 10 points; only the bold face
        // can. The two lines are joined with one space.
        QTest::newRow("title over two lines, bold at the body's size")
            << Draw([](test::PdfBuilder &pdf, const Page1 &f) {
                   // Volume 43, year 2022 and issue 1 are read from this one line. It names no
                   // pages, so the expected venue ends in an empty part.
                   pdf.text(f.body, 10, 72, 60, u"TUGboat, Volume 43 (2022), No. 1"_qs);
                   pdf.text(f.bold, 10, 72, 100, u"Automatically removing widows and orphans"_qs);
                   pdf.text(f.bold, 10, 72, 112, u"with lua-widow-control"_qs);
                   pdf.text(f.body, 10, 92, 130, u"Max Chernoff"_qs);
                   pdf.paragraph(f.body, 10, 72, 160, 468, 12, abstract);
               })
            << u"Automatically removing widows and orphans with lua-widow-control"_qs << u"Chernoff"_qs << 2022
            << u"TUGboat|43|1|"_qs << QStringList();
        QTest::newRow("venue with issue and pages")
            << Draw([](test::PdfBuilder &pdf, const Page1 &f) {
                   // "50(3) 346-363" splits into volume 50, issue 3 and the pages. The line has no
                   // year, so the expected 2008 has to come from the acceptance date further down,
                   // not from the 2007 of receipt.
                   pdf.text(f.body, 8, 72, 50, u"Biometrical Journal 50(3) 346-363"_qs);
                   pdf.text(f.bold, 17, 72, 100, u"Simultaneous Inference in General Parametric Models"_qs);
                   pdf.text(f.body, 12, 72, 130, u"Torsten Hothorn, Frank Bretz and Peter Westfall"_qs);
                   pdf.text(f.body, 9, 72, 150, u"Received 2 March 2007; accepted 9 January 2008"_qs);
                   pdf.paragraph(f.body, 10, 72, 180, 468, 12, abstract);
                   // The hyphen at the line's end is a word break: "gen-" and "eralized" must come
                   // out as "generalized", and the full stop after the last keyword is dropped.
                   pdf.text(f.body, 10, 72, 240, u"Keywords: multiple comparisons, simultaneous inference, gen-"_qs);
                   pdf.text(f.body, 10, 72, 252, u"eralized linear models."_qs);
               })
            << u"Simultaneous Inference in General Parametric Models"_qs << u"Hothorn|Bretz|Westfall"_qs << 2008
            << u"Biometrical Journal|50|3|346-363"_qs
            << QStringList{u"multiple comparisons"_qs, u"simultaneous inference"_qs, u"generalized linear models"_qs};
        QTest::newRow("the journal's year before the review's")
            << Draw([](test::PdfBuilder &pdf, const Page1 &f) {
                   // The 2007 in brackets must win over the 2005 and 2006 of the review line
                   // below. No issue is printed, which leaves the third part of the venue empty.
                   pdf.text(f.body, 8, 72, 50, u"Pattern Recognition 40 (2007) 2730-2741"_qs);
                   pdf.text(f.bold, 16, 72, 100, u"Cubic approximation of a digitized curve"_qs);
                   pdf.text(f.body, 12, 72, 130, u"Sarbajit Pal, Pankaj Ganguly, Prabir Biswas"_qs);
                   pdf.text(f.body, 8, 72, 150, u"Received 27 September 2005; received in revised form 5 January 2006"_qs);
                   pdf.paragraph(f.body, 10, 72, 180, 468, 12, abstract);
                   // A second way to set keywords: another label, a dash in place of the colon,
                   // and semicolons between the terms.
                   pdf.text(f.body, 10, 72, 240, u"Index Terms\u2014curve fitting; B\u00E9zier curves"_qs);
               })
            << u"Cubic approximation of a digitized curve"_qs << u"Pal|Ganguly|Biswas"_qs << 2007
            << u"Pattern Recognition|40||2730-2741"_qs << QStringList{u"curve fitting"_qs, u"B\u00E9zier curves"_qs};
        QTest::newRow("a draft's placeholder volume")
            << Draw([](test::PdfBuilder &pdf, const Page1 &f) {
                   // Same layout as the masthead with volume 43, but the zeros make the whole line
                   // void: the journal's name and the year 2060 are expected to be dropped along
                   // with volume and issue.
                   pdf.text(f.body, 10, 72, 60, u"TUGboat, Volume 0 (2060), No. 0"_qs);
                   pdf.text(f.bold, 14, 72, 100, u"Bibliographies in Many Languages"_qs);
                   pdf.text(f.body, 11, 72, 124, u"Harald Harders"_qs);
                   pdf.paragraph(f.body, 10, 72, 160, 468, 12, abstract);
               })
            << u"Bibliographies in Many Languages"_qs << u"Harders"_qs << 0 << u"|||"_qs << QStringList();
    }

    void recordFromPageOne()
    {
        QFETCH(Draw, draw);
        QFETCH(QString, title);
        QFETCH(QString, authors);
        QFETCH(int, year);
        QFETCH(QString, venue);
        QFETCH(QStringList, topics);
        test::PdfBuilder pdf;
        // Braced initialisers run from left to right, so the regular face is registered first and
        // lands in `body`.
        const Page1 fonts{pdf.addFont({u"CMR10"_qs}), pdf.addFont({u"CMBX10"_qs, true})};
        pdf.newPage();
        draw(pdf, fonts);
        // Page 2 repeats only the abstract, so none of the expected values can be found there.
        pdf.newPage();
        pdf.paragraph(fonts.body, 10, 72, 80, 468, 12, abstract);
        QTemporaryDir dir;
        const ConversionOutput out = convertPdf(test::writePdf(dir.path(), pdf.finish()), {.figures = false, .cover = false});
        QVERIFY(!out.error);
        const Json &csl = out.csl;
        QCOMPARE(text(csl, "title"), title);
        QStringList families;
        if (csl.contains("author"))
            for (const Json &a : csl["author"])
                families << json::toQString(a.value("family", std::string()));
        QCOMPARE(families.join(u'|'), authors);
        // "date-parts" is a list of dates, each a list that starts with the year, hence the two
        // zero indexes. The key is checked first because a draft has no "issued" at all.
        QCOMPARE(csl.contains("issued") ? csl["issued"]["date-parts"][0][0].get<int>() : 0, year);
        // Absent fields keep their place between the bars, so a value that lands in the wrong
        // field fails: pages read as an issue would give "40|2730-2741|" instead of
        // "40||2730-2741".
        QCOMPARE(QStringList({text(csl, "container-title"), text(csl, "volume"), text(csl, "issue"), text(csl, "page")})
                     .join(u'|'),
            venue);
        QCOMPARE(out.topics, topics);
    }
};

QTEST_GUILESS_MAIN(TestConversionRecord)
#include "tst_conversion_record.moc"
