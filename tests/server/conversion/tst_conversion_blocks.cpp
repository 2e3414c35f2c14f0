// What lines become once the converter has read them: paragraphs joined across breaks and split by
// the document's own spacing, code kept line by line, displayed formulas as one picture, a table's
// cells out of the flow, footnotes after the paragraph that holds their marker. Each case is a
// small raw PDF set as TeX sets it (its fonts by their TeX names).

#include "conversion/pdf_converter.h"
#include "pdf_builder.h"
#include "pdf_samples.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace velmo;
using namespace velmo::server;
using velmo::test::PdfBuilder;

namespace {

// Draws small PDFs in memory, runs each through convertPdf and compares the blocks that come back.
// A case is a Build function, which draws nothing until convert() calls it with a fresh builder
// and that builder's font ids; convert() then flattens the result to "type: text" strings. Most
// cases are rows of one table checked by block count and text, and two tests look at what such a
// list can't show. The filler text here opens most pages, so expected entries match its first
// words, and its closing full stop lets a case choose whether a sentence is left open.
const QString lorem = QStringLiteral(
    "The measurements were taken over three seasons at every site of the survey and checked against the "
    "records kept by the field stations, which agree with them in nearly every case we could compare.");

struct Fonts
{
    // Ids handed out by one PdfBuilder's addFont, to be used with that builder only.
    int body = 0;
    int small = 0;
    int tt = 0;
    int math = 0;
};

Fonts addFonts(PdfBuilder &pdf)
{
    Fonts f;
    f.body = pdf.addFont({u"CMR10"_qs});
    f.small = pdf.addFont({u"CMR8"_qs});
    // The fixed-width flag is set here and the symbolic one on the next font, so code and formula
    // cases differ from prose in their font's properties as well as its name.
    f.tt = pdf.addFont({.baseName = u"CMTT10"_qs, .fixedWidth = true});
    f.math = pdf.addFont({.baseName = u"CMMI10"_qs, .italic = true, .symbolic = true});
    return f;
}

using Build = std::function<void(PdfBuilder &, const Fonts &)>;

struct Converted
{
    QStringList blocks; // "type: text"
    Json content;
    // Pairs of name and bytes; an equation block's "image" holds the name to look up here.
    QList<std::pair<QString, QByteArray>> assets;
};

// Fonts are added before build runs, since the drawing code needs their ids. The temporary
// directory goes when this returns, so all that a test needs is copied into Converted.
Converted convert(const Build &build)
{
    PdfBuilder pdf;
    const Fonts fonts = addFonts(pdf);
    build(pdf, fonts);
    QTemporaryDir dir;
    const ConversionOutput out = convertPdf(test::writePdf(dir.path(), pdf.finish()), {.figures = true, .cover = false});
    Converted c{{}, out.content, out.assets};
    // A null text becomes an empty string, so a figure without a label reads "figure: " with the
    // space kept, just as the expected lists spell it.
    for (const Json &b : out.content["blocks"])
        c.blocks.append(QString::fromStdString(b["type"].get<std::string>()) + u": "_qs
            + (b["text"].is_null() ? QString() : QString::fromStdString(b["text"].get<std::string>())));
    return c;
}

// Gives the first block of the type, or nullptr when there is none. The pointer leads into
// content, which must outlive it.
const Json *blockOfType(const Json &content, const char *type)
{
    for (const Json &b : content["blocks"])
        if (b["type"] == type)
            return &b;
    return nullptr;
}

// Page 1 of the footnote cases: a paragraph, a line with the note's marker "1" raised after its
// first words, and two paragraphs more.
void pageWithMarker(PdfBuilder &pdf, const Fonts &f, const QString &before, const QString &after)
{
    pdf.newPage();
    // The y that paragraph() returns is used as the last line's baseline: adding the 12 point
    // leading sets the next line with no extra gap.
    double y = pdf.paragraph(f.body, 10, 72, 100, 468, 12, lorem, 15);
    const double x = 72 + pdf.textWidth(f.body, 10, before);
    y += 12;
    pdf.text(f.body, 10, 72, y, before);
    // y grows down the page, so y - 4 raises the marker, which is also smaller, 7 against 10
    // points.
    pdf.text(f.small, 7, x + 1, y - 4, u"1"_qs);
    pdf.text(f.body, 10, x + 6, y, after);
    // Two more paragraphs stand between the marker and the foot of the page, so a note left in
    // page order would come out after them and fail the expected order.
    y = pdf.paragraph(f.body, 10, 72, y + 12, 468, 12, u"A second paragraph. "_qs + lorem, 15);
    pdf.paragraph(f.body, 10, 72, y + 12, 468, 12, u"A third paragraph. "_qs + lorem, 15);
}

} // namespace

// Qt Test calls blocksReadAsSet once for each row that blocksReadAsSet_data adds, and the other
// two slots once each.
class TestConversionBlocks : public QObject
{
    Q_OBJECT

private slots:
    // Each case: the page, and the blocks it must give in order ("type: text", a text ending in
    // "..." matching its start only).
    void blocksReadAsSet_data()
    {
        // QFETCH finds a column by its variable's name, so these names must stay equal to those in
        // blocksReadAsSet.
        QTest::addColumn<Build>("build");
        QTest::addColumn<QStringList>("expected");

        // Build(...) wraps the lambda because a row's value must have its column's exact type. The
        // join is proved by the count: a second half left on its own would make two blocks where
        // one is expected.
        QTest::newRow("sentence across a page break") << Build([](PdfBuilder &pdf, const Fonts &f) {
            pdf.newPage();
            pdf.paragraph(f.body, 10, 72, 600, 468, 12, lorem + u" Then the results of the"_qs, 15);
            pdf.newPage();
            pdf.paragraph(f.body, 10, 72, 90, 468, 12, u"second season were read again. "_qs + lorem);
        }) << QStringList{u"paragraph: The measurements were taken..."_qs};

        QTest::newRow("sentence across a column break") << Build([](PdfBuilder &pdf, const Fonts &f) {
            pdf.newPage();
            // The columns run from 72 to 292 and from 320 to 540, a gutter of 28 points, and both
            // start at the same height.
            pdf.paragraph(f.body, 10, 72, 100, 220, 12, lorem + u" Then the results of the"_qs, 15);
            pdf.paragraph(f.body, 10, 320, 100, 220, 12, u"second season were read again. "_qs + lorem);
        }) << QStringList{u"paragraph: The measurements were taken..."_qs};

        QTest::newRow("figure between two halves of a sentence") << Build([](PdfBuilder &pdf, const Fonts &f) {
            pdf.newPage();
            const double y = pdf.paragraph(f.body, 10, 72, 100, 468, 12, lorem + u" Then the results of the"_qs, 15);
            // The box fills y + 20 to y + 200, between the halves. The joined paragraph is
            // expected first and the figure after it, not in the middle of the sentence.
            pdf.box(QRectF(150, y + 20, 300, 180), true);
            pdf.paragraph(f.body, 10, 72, y + 230, 468, 12, u"second season were read again. "_qs + lorem);
        }) << QStringList{u"paragraph: The measurements were taken..."_qs, u"figure: "_qs};

        QTest::newRow("table cells leave the flow for the table's text") << Build([](PdfBuilder &pdf, const Fonts &f) {
            pdf.newPage();
            const double y = pdf.paragraph(f.body, 10, 72, 100, 468, 12, lorem, 15);
            pdf.text(f.body, 10, 72, y + 30, u"Table 1: Counts by site."_qs);
            const double top = y + 40;
            pdf.rule(72, top, 400, top, 0.8);
            const QList<QStringList> rows{{u"Site"_qs, u"Spring"_qs, u"Autumn"_qs}, {u"North"_qs, u"12"_qs, u"15"_qs},
                                          {u"South"_qs, u"9"_qs, u"11"_qs}};
            // Baselines fall at top + 14, 28 and 42 and columns at 80, 200 and 320. The rule at
            // top + 18 thus parts the header from the two rows of counts, and the one at top + 50
            // closes the table.
            for (qsizetype r = 0; r < rows.size(); ++r)
                for (qsizetype c = 0; c < rows[r].size(); ++c)
                    pdf.text(f.body, 10, 80 + 120 * double(c), top + 14 + 14 * double(r), rows[r][c]);
            pdf.rule(72, top + 18, 400, top + 18, 0.4);
            pdf.rule(72, top + 50, 400, top + 50, 0.8);
            pdf.paragraph(f.body, 10, 72, top + 80, 468, 12, u"After the table, prose again. "_qs + lorem, 15);
        }) << QStringList{u"paragraph: The measurements were taken..."_qs, u"caption: Table 1: Counts by site."_qs,
                          u"table: Site Spring Autumn North 12 15 South 9 11"_qs, u"paragraph: After the table, prose again. ..."_qs};

        QTest::newRow("double spacing, paragraphs by indentation") << Build([](PdfBuilder &pdf, const Fonts &f) {
            pdf.newPage();
            // Lines and paragraphs are both 24 points apart, so the gap tells nothing and only the
            // 15 point indent marks a new paragraph.
            double y = pdf.paragraph(f.body, 10, 72, 100, 468, 24, lorem + u' ' + lorem, 15);
            y = pdf.paragraph(f.body, 10, 72, y + 24, 468, 24, u"A second paragraph. "_qs + lorem, 15);
            pdf.paragraph(f.body, 10, 72, y + 24, 468, 24, u"A third paragraph. "_qs + lorem, 15);
        }) << QStringList{u"paragraph: The measurements were taken..."_qs, u"paragraph: A second paragraph. ..."_qs,
                          u"paragraph: A third paragraph. ..."_qs};

        // An address in a typewriter font, broken at the line's end, is part of its sentence.
        QTest::newRow("address in a fixed-width font is prose") << Build([](PdfBuilder &pdf, const Fonts &f) {
            pdf.newPage();
            const double y = pdf.paragraph(f.body, 10, 72, 100, 468, 12, lorem + u" It was published in the Journal of Soft-"_qs, 15);
            // These lines keep the 12 point leading of the paragraph above. Should the typewriter
            // lines be taken for code, there would be more than the one expected block.
            pdf.text(f.body, 10, 72, y + 12, u"ware, see"_qs);
            pdf.text(f.tt, 10, 120, y + 12, u"https://www.jstatsoft.org/"_qs);
            pdf.text(f.tt, 10, 72, y + 24, u"article/view/v067i01/."_qs);
        }) << QStringList{u"paragraph: The measurements were taken..."_qs};
        QTest::newRow("verbatim code keeps lines and indentation") << Build([](PdfBuilder &pdf, const Fonts &f) {
            pdf.newPage();
            double y = pdf.paragraph(f.body, 10, 72, 100, 468, 12, lorem + u" The function is"_qs, 15);
            const QStringList code{u"R> f <- function(x) {"_qs, u"+     if (x > 1)   x - 1"_qs, u"+ }"_qs};
            for (const QString &line : code) {
                y += 12;
                // Each word at its column, as a typewriter font sets them.
                const double advance = pdf.textWidth(f.tt, 9, u"x"_qs);
                // The column of the next word, counted in characters. split() yields an empty
                // string for each extra space, and each moves the column by one: in the second
                // line "+" is at 0 and, after four empty strings, "if" at 6. No spaces are drawn
                // between words, so the converter has to find them from the gaps.
                qsizetype at = 0;
                for (const QString &word : line.split(u' ')) {
                    if (!word.isEmpty())
                        pdf.text(f.tt, 9, 90 + advance * double(at), y, word);
                    at += word.size() + 1;
                }
            }
            pdf.paragraph(f.body, 10, 72, y + 20, 468, 12, u"After it, prose again. "_qs + lorem, 15);
        }) << QStringList{u"paragraph: The measurements were taken..."_qs,
                          u"code: R> f <- function(x) {\n+     if (x > 1)   x - 1\n+ }"_qs,
                          u"paragraph: After it, prose again. ..."_qs};

        QTest::newRow("display equation over two rows with its number") << Build([](PdfBuilder &pdf, const Fonts &f) {
            pdf.newPage();
            double y = pdf.paragraph(f.body, 10, 72, 100, 468, 12, lorem + u" We have"_qs, 15);
            pdf.text(f.math, 10, 250, y + 24, u"a"_qs);
            pdf.text(f.body, 10, 260, y + 24, u"="_qs);
            pdf.text(f.math, 10, 272, y + 24, u"b"_qs);
            pdf.text(f.body, 10, 280, y + 24, u"+"_qs);
            pdf.text(f.math, 10, 290, y + 24, u"c"_qs);
            // The number sits between the rows, 6 points below the first and 8 above the second,
            // and must not become a block of its own.
            pdf.text(f.body, 10, 505, y + 30, u"(1)"_qs);
            pdf.text(f.math, 10, 250, y + 38, u"d"_qs);
            pdf.text(f.body, 10, 260, y + 38, u"="_qs);
            pdf.text(f.math, 10, 272, y + 38, u"e"_qs);
            // This starts in lower case after an open sentence, yet stays a separate paragraph: an
            // equation keeps its place between the two, unlike the figure above, which lets them
            // join.
            pdf.paragraph(f.body, 10, 72, y + 62, 468, 12, u"where the letters are numbers. "_qs + lorem);
        }) << QStringList{u"paragraph: The measurements were taken..."_qs, u"equation: a = b + c..."_qs,
                          u"paragraph: where the letters are numbers. ..."_qs};

        QTest::newRow("formula by a figure is its label") << Build([](PdfBuilder &pdf, const Fonts &f) {
            pdf.newPage();
            const double y = pdf.paragraph(f.body, 10, 72, 100, 468, 12, lorem, 15);
            pdf.box(QRectF(150, y + 20, 300, 180), true);
            // The baseline is 12 points below the box's lower edge at y + 200, so the formula is
            // expected as the figure's text and not as an equation.
            pdf.text(f.math, 10, 280, y + 212, u"x"_qs);
            pdf.text(f.body, 10, 290, y + 212, u"="_qs);
            pdf.text(f.math, 10, 300, y + 212, u"y"_qs);
            pdf.paragraph(f.body, 10, 72, y + 250, 468, 12, u"After the figure, prose again. "_qs + lorem, 15);
        }) << QStringList{u"paragraph: The measurements were taken..."_qs, u"figure: x = y"_qs,
                          u"paragraph: After the figure, prose again. ..."_qs};

        QTest::newRow("footnote that is an address, beside a numbered listing") << Build([](PdfBuilder &pdf, const Fonts &f) {
            pageWithMarker(pdf, f, u"The data are online"_qs, u"as a table."_qs);
            pdf.rule(72, 640, 200, 640);
            // The mark's baseline is 3 points above the note's. The expected footnote is the
            // address alone, without the mark, and isn't code despite its font.
            pdf.text(f.small, 6, 72, 650, u"1"_qs);
            pdf.text(f.tt, 8, 77, 653, u"https://stations.example.org/counts/2024.csv"_qs);
            // On the next page a listing at the foot, its lines numbered in small figures on their
            // baseline: no notes.
            pdf.newPage();
            // The page before ends with a full stop, so this paragraph must start a new block,
            // which is why the same opening words are expected twice.
            const double y = pdf.paragraph(f.body, 10, 72, 100, 468, 12, lorem, 15);
            pdf.paragraph(f.body, 10, 72, y + 12, 468, 12, u"A fourth paragraph. "_qs + lorem, 15);
            for (int n = 1; n <= 3; ++n)
                pdf.text(f.tt, 8, 72, 650 + 11 * n, QString::number(n) + u" Counts <- read.csv(file)"_qs);
        }) << QStringList{u"paragraph: The measurements were taken..."_qs, u"paragraph: The data are online 1 as a table."_qs,
                          u"footnote: https://stations.example.org/counts/2024.csv"_qs, u"paragraph: A second paragraph. ..."_qs,
                          u"paragraph: A third paragraph. ..."_qs, u"paragraph: The measurements were taken..."_qs,
                          u"paragraph: A fourth paragraph. ..."_qs,
                          u"code: 1 Counts <- read.csv(file)\n2 Counts <- read.csv(file)\n3 Counts <- read.csv(file)"_qs};

        QTest::newRow("footnote after the paragraph of its marker") << Build([](PdfBuilder &pdf, const Fonts &f) {
            pageWithMarker(pdf, f, u"Every site was seen"_qs, u"twice a year."_qs);
            pdf.rule(72, 690, 200, 690);
            pdf.text(f.small, 6, 72, 700, u"1"_qs);
            // Set at 77 with a width of 463, the note ends at 540 like the body text. Its expected
            // text is written out whole, so a lost line or a mark left in would fail.
            pdf.paragraph(f.small, 8, 77, 703, 463, 9.5, u"Once in spring and once in autumn, when the stations "
                                                          u"report their counts to the survey."_qs);
        }) << QStringList{u"paragraph: The measurements were taken..."_qs, u"paragraph: Every site was seen 1 twice a year."_qs,
                          u"footnote: Once in spring and once in autumn, when the stations report their counts to the survey."_qs,
                          u"paragraph: A second paragraph. ..."_qs, u"paragraph: A third paragraph. ..."_qs};
    }

    void blocksReadAsSet()
    {
        QFETCH(Build, build);
        QFETCH(QStringList, expected);
        const Converted c = convert(build);
        const QString got = c.blocks.join(u"\n  ");
        // Must come before the loop, which indexes the blocks by the expected list's positions; a
        // failed QVERIFY2 returns at once.
        QVERIFY2(c.blocks.size() == expected.size(), qPrintable(u"blocks:\n  "_qs + got));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QString &e = expected[i];
            // chopped(3) drops only the dots, so "A second paragraph. ..." still asks for a space
            // after the full stop, and thus for more text. Entries without dots must match in
            // full.
            const bool matches = e.endsWith(u"...") ? c.blocks[i].startsWith(e.chopped(3)) : c.blocks[i] == e;
            QVERIFY2(matches, qPrintable(u"block "_qs + QString::number(i) + u" is not \""_qs + e + u"\" in\n  "_qs + got));
        }
    }

    // Thousands of tiny formula pieces (a chart drawn in a math font) end in a true state and
    // leave the text alone.
    void pageOfFormulaPiecesIsRead()
    {
        const Converted c = convert([](PdfBuilder &pdf, const Fonts &f) {
            pdf.newPage();
            pdf.paragraph(f.body, 10, 72, 80, 468, 12, lorem, 15);
            // 45 rows of 29 make 1305 separate pieces, from 72 to 520 across and from 140 to 316
            // down, the rows just 4 points apart.
            for (int row = 0; row < 45; ++row)
                for (int col = 0; col < 29; ++col)
                    pdf.text(f.math, 3, 72 + 16 * col, 140 + 4 * row, u"x"_qs);
        });
        // Only the first block is checked; what the pieces turn into is left open.
        QVERIFY2(!c.blocks.isEmpty() && c.blocks.first().startsWith(u"paragraph: The measurements were taken"_qs),
            qPrintable(c.blocks.mid(0, 3).join(u'\n')));
    }

    // The formula's picture holds all of it, its number too, and little else.
    void equationIsCroppedAroundTheWholeDisplay()
    {
        const Converted c = convert([](PdfBuilder &pdf, const Fonts &f) {
            pdf.newPage();
            const double y = pdf.paragraph(f.body, 10, 72, 100, 468, 12, lorem + u" We have"_qs, 15);
            pdf.text(f.math, 10, 250, y + 24, u"x"_qs);
            pdf.text(f.body, 10, 260, y + 24, u"="_qs);
            pdf.text(f.math, 10, 272, y + 24, u"y"_qs);
            pdf.text(f.body, 10, 505, y + 24, u"(2)"_qs);
            pdf.paragraph(f.body, 10, 72, y + 48, 468, 12, u"so that the two agree. "_qs + lorem);
        });
        const Json *eq = blockOfType(c.content, "equation");
        // Must precede the dereference below, as blockOfType gives nullptr when no equation was
        // found.
        QVERIFY2(eq, qPrintable(c.blocks.join(u'\n')));
        const QString name = QString::fromStdString((*eq)["image"].get<std::string>());
        QByteArray png;
        // Should no asset bear the name, png stays empty, the image is null and the check below
        // fails.
        for (const auto &[asset, bytes] : c.assets)
            if (asset == name)
                png = bytes;
        const QImage image = QImage::fromData(png);
        QVERIFY(!image.isNull());
        // From x at 250 to the number's end near 519 points, at 150 dpi; a line or two high.
        const double points = image.width() * 72.0 / 150.0;
        // The display is about 269 points wide, some 560 pixels. A crop without the number would
        // be near 30 points, and one over the full text width 468, both outside these limits.
        QVERIFY2(points > 265 && points < 285, qPrintable(QString::number(points)));
        // The neighbouring baselines are 24 points away on either side, so staying under 20
        // points, at most 41 pixels, keeps the crop from reaching across to them. The message
        // gives pixels, not points.
        QVERIFY2(image.height() * 72.0 / 150.0 < 20, qPrintable(QString::number(image.height())));
    }
};

// A guiless main is enough, since QImage works without a QGuiApplication.
QTEST_GUILESS_MAIN(TestConversionBlocks)
#include "tst_conversion_blocks.moc"
