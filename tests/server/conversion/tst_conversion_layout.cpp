// The converter's page layout on raw PDFs set as papers set them: columns read one after the other
// whatever stands across or inside them, pages set sideways, furniture (running heads on even and
// odd pages, page numbers, a manuscript's line numbers, a sideways preprint stamp) out of the text,
// and a chart's labels inside its figure and out of the reading flow.

#include "conversion/pdf_converter.h"
#include "pdf_builder.h"
#include "pdf_samples.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace velmo;
using namespace velmo::server;
using velmo::test::PdfBuilder;

namespace {

// Distinct words, so that a run of them is found only where it was set (numbered in letters:
// numbers aside, lines of running heads are alike).
QString words(const QString &stem, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(stem + QChar(u'a' + i / 26) + QChar(u'a' + i % 26));
    out.last() += u'.';
    return out.join(u' ');
}

ConversionOutput convert(const PdfBuilder &pdf)
{
    QTemporaryDir dir;
    return convertPdf(test::writePdf(dir.path(), pdf.finish()));
}

// The text of the reading flow: every text block, media aside, one after the other.
QString flowOf(const ConversionOutput &out)
{
    QStringList texts;
    for (const Json &b : out.content["blocks"])
        if (b["image"].is_null() && b["text"].is_string())
            texts.append(QString::fromStdString(b["text"].get<std::string>()));
    return texts.join(u' ').simplified();
}

// Whether the runs of words come whole and in this order.
bool inOrder(const QString &flow, const QStringList &runs)
{
    qsizetype at = 0;
    for (const QString &run : runs) {
        at = flow.indexOf(run.simplified(), at);
        if (at < 0)
            return false;
        at += run.size();
    }
    return true;
}

struct Page
{
    PdfBuilder pdf;
    int body = 0;
    int bold = 0;
    Page()
    {
        body = pdf.addFont({u"CMR10"_qs});
        bold = pdf.addFont({u"CMBX12"_qs, true});
    }
};

// A two-column page: a title and an abstract across both columns, then the columns, with
// baselines level with each other (the worst case for a reader that goes by rows).
using Setter = std::function<QStringList(Page &)>;

QStringList twoColumnsUnderAbstract(Page &p)
{
    p.pdf.newPage();
    p.pdf.text(p.bold, 16, 72, 80, u"A Title Across the Page"_qs);
    const QString abstract = words(u"abs"_qs, 40);
    const double y = p.pdf.paragraph(p.body, 10, 72, 110, 468, 12, abstract);
    const QString left = words(u"left"_qs, 90);
    const QString right = words(u"right"_qs, 90);
    p.pdf.paragraph(p.body, 10, 72, y + 30, 222, 12, left);
    p.pdf.paragraph(p.body, 10, 318, y + 30, 222, 12, right);
    return {abstract, left, right};
}

// Three columns 6 points apart.
QStringList threeColumns(Page &p)
{
    p.pdf.newPage();
    const QStringList runs{words(u"one"_qs, 60), words(u"two"_qs, 60), words(u"three"_qs, 60)};
    for (int c = 0; c < 3; ++c)
        p.pdf.paragraph(p.body, 9, 54 + c * 166, 90, 160, 11, runs[c]);
    return runs;
}

// The left column ends short, the right one runs long and starts in the middle of a sentence
// carried over from the left.
QStringList unequalColumns(Page &p)
{
    p.pdf.newPage();
    const QString left = words(u"short"_qs, 30);
    const QString right = u"continued "_qs + words(u"long"_qs, 150);
    p.pdf.paragraph(p.body, 10, 72, 90, 222, 12, left);
    p.pdf.paragraph(p.body, 10, 318, 90, 222, 12, right);
    return {left, right};
}

// A figure across both columns between their upper and lower halves: each column reads down to
// the figure, then each column below it.
QStringList figureAcrossColumns(Page &p)
{
    p.pdf.newPage();
    const QStringList runs{words(u"upleft"_qs, 50), words(u"upright"_qs, 50), words(u"lowleft"_qs, 50),
        words(u"lowright"_qs, 50)};
    p.pdf.paragraph(p.body, 10, 72, 90, 222, 12, runs[0]);
    p.pdf.paragraph(p.body, 10, 318, 90, 222, 12, runs[1]);
    p.pdf.box(QRectF(72, 250, 468, 180), true);
    p.pdf.text(p.body, 10, 72, 450, u"Figure 1: A picture across the page."_qs);
    p.pdf.paragraph(p.body, 10, 72, 480, 222, 12, runs[2]);
    p.pdf.paragraph(p.body, 10, 318, 480, 222, 12, runs[3]);
    return {runs[0], runs[1], u"Figure 1: A picture across the page."_qs, runs[2], runs[3]};
}

// A line across both columns in mid-page, at the columns' own leading (no space to cut at around
// it): each column reads down to it, then each column below it.
QStringList lineAcrossColumns(Page &p)
{
    p.pdf.newPage();
    const QStringList runs{words(u"aboveleft"_qs, 40), words(u"aboveright"_qs, 40), words(u"across"_qs, 14),
        words(u"belowleft"_qs, 40), words(u"belowright"_qs, 40)};
    const double y = p.pdf.paragraph(p.body, 10, 72, 90, 222, 12, runs[0]);
    p.pdf.paragraph(p.body, 10, 306, 90, 222, 12, runs[1]);
    p.pdf.paragraph(p.body, 10, 72, y + 12, 468, 12, runs[2]);
    p.pdf.paragraph(p.body, 10, 72, y + 24, 222, 12, runs[3]);
    p.pdf.paragraph(p.body, 10, 306, y + 24, 222, 12, runs[4]);
    return runs;
}

// A ruled box of contents at the top of the left column, its page numbers at the column's right
// edge, the right column 8 points beside it.
QStringList contentsBox(Page &p)
{
    p.pdf.newPage();
    p.pdf.box(QRectF(68, 78, 230, 80));
    QStringList entries;
    for (int i = 0; i < 5; ++i) {
        const QString entry = QStringLiteral("%1 Entry%2 of the contents").arg(i + 1).arg(i);
        p.pdf.text(p.body, 10, 76, 94 + 14 * i, entry);
        p.pdf.text(p.body, 10, 280, 94 + 14 * i, QString::number(3 + i));
        entries.append(entry);
    }
    const QString left = words(u"below"_qs, 60);
    const QString right = words(u"beside"_qs, 110);
    p.pdf.paragraph(p.body, 10, 72, 180, 222, 12, left);
    p.pdf.paragraph(p.body, 10, 302, 94, 222, 12, right);
    return {entries.first(), entries.last(), left, right};
}

// A page set sideways (a landscape table or text on a portrait page): lines read upwards, each
// next one to the right of the last.
QStringList sideways(Page &p)
{
    p.pdf.newPage();
    const QStringList lines{u"Sideways lines read upwards"_qs, u"from the foot of the page"_qs,
        u"each next one to the right"_qs, u"of the one before it here."_qs};
    for (int i = 0; i < int(lines.size()); ++i)
        p.pdf.text(p.body, 10, 100 + 14 * i, 600, lines[i], 90);
    return {lines.join(u' ')};
}

} // namespace

Q_DECLARE_METATYPE(Setter)

class TestConversionLayout : public QObject
{
    Q_OBJECT

private slots:
    // Regions are read in order and a column is never mixed with its neighbour.
    void columnsReadInOrder_data()
    {
        QTest::addColumn<Setter>("set");
        QTest::newRow("two columns under a full-width abstract") << Setter(twoColumnsUnderAbstract);
        QTest::newRow("three columns") << Setter(threeColumns);
        QTest::newRow("unequal columns") << Setter(unequalColumns);
        QTest::newRow("figure across both columns") << Setter(figureAcrossColumns);
        QTest::newRow("line across the columns") << Setter(lineAcrossColumns);
        QTest::newRow("contents box in a column") << Setter(contentsBox);
        QTest::newRow("page set sideways") << Setter(sideways);
    }

    void columnsReadInOrder()
    {
        QFETCH(Setter, set);
        Page page;
        const QStringList runs = set(page);
        const ConversionOutput out = convert(page.pdf);
        QVERIFY(!out.error);
        const QString flow = flowOf(out);
        QVERIFY2(inOrder(flow, runs), qPrintable(flow));
    }

    // Running heads alternating between even and odd pages (the odd ones with the current
    // section's title), a running foot, page numbers, a "draft" stamp, a manuscript's line numbers
    // and a preprint stamp set sideways in the margin leave the text; the page's own text stays
    // whole, a title repeated as an odd page's head included.
    void furnitureLeavesTheText()
    {
        PdfBuilder pdf;
        const int body = pdf.addFont({u"CMR10"_qs});
        const int title = pdf.addFont({u"CMBX12"_qs, true});
        QStringList texts;
        for (int p = 1; p <= 6; ++p) {
            pdf.newPage();
            if (p == 1) {
                pdf.text(title, 16, 72, 90, u"Reading Papers on Screens"_qs);
                pdf.text(body, 8, 20, 500, u"arXiv:2101.00001v1 [cs.DL] 4 Jan 2021"_qs, 90);
            } else if (p % 2 == 0) {
                pdf.text(body, 9, 72, 50, QStringLiteral("%1    Smith and Jones").arg(p));
            } else {
                pdf.text(body, 9, 400, 50,
                    QStringLiteral("%1    %2").arg(p == 3 ? u"Reading Papers on Screens"_qs : u"Methods of Reading"_qs).arg(p));
            }
            pdf.text(title, 40, 220, 520, u"DRAFT"_qs);
            pdf.text(body, 8, 72, 760, u"Journal of Reading Studies, Volume 7"_qs);
            if (p != 2 && p != 4)
                pdf.text(body, 9, 300, 740, QString::number(p));
            const QString text = words(QStringLiteral("page") + QChar(u'a' + p), 120);
            const double last = pdf.paragraph(body, 10, 72, 120, 468, 12, text);
            if (p == 5) // line numbers of a review manuscript beside every line
                for (double y = 120, n = 1; y <= last + 0.1; y += 12, ++n)
                    pdf.text(body, 8, 50, y, QString::number(int(n)));
            texts.append(text);
        }
        const ConversionOutput out = convert(pdf);
        QVERIFY(!out.error);
        const QString flow = flowOf(out);
        QVERIFY2(flow.startsWith(u"Reading Papers on Screens"_qs), qPrintable(flow));
        QVERIFY2(inOrder(flow, texts), qPrintable(flow));
        for (const QString &gone :
            {u"Smith and Jones"_qs, u"Journal of Reading"_qs, u"arXiv"_qs, u"Methods of Reading"_qs, u"DRAFT"_qs})
            QVERIFY2(!flow.contains(gone), qPrintable(gone));
        QCOMPARE(flow.count(u"Reading Papers on Screens"_qs), 1);
        // Nothing but the page's words: no page or line number is left between them.
        static const QRegularExpression number(QStringLiteral("(^| )\\d+( |$)"));
        const auto left = number.match(flow);
        QVERIFY2(!left.hasMatch(), qPrintable(flow.mid(std::max<qsizetype>(0, left.capturedStart() - 40), 80)));
    }

    // A chart's labels (tick labels beside its axes, the axes' titles, one set sideways, a legend)
    // are inside the figure's picture and in its text, not in the reading flow; panels under one
    // caption are one figure, figures with a caption each stay apart.
    void figureTakesItsLabels_data()
    {
        QTest::addColumn<bool>("captionEach");
        QTest::addColumn<int>("figures");
        QTest::newRow("two panels, one caption") << false << 1;
        QTest::newRow("two figures, a caption each") << true << 2;
    }

    void figureTakesItsLabels()
    {
        QFETCH(bool, captionEach);
        QFETCH(int, figures);
        PdfBuilder pdf;
        const int body = pdf.addFont({u"Helvetica"_qs, false, false, false, false});
        pdf.newPage();
        const QString before = words(u"before"_qs, 40);
        double y = pdf.paragraph(body, 10, 72, 80, 468, 12, before);
        QStringList labels;
        for (int panel = 0; panel < 2; ++panel) {
            const double top = y + 30;
            const QRectF plot(140, top, 300, 120);
            pdf.box(plot);
            for (int i = 0; i < 4; ++i) {
                pdf.rule(plot.left() + 20 + 80 * i, plot.bottom() - 20 - 25 * i, plot.left() + 100 + 80 * i,
                    plot.bottom() - 45 - 25 * i, 2);
                pdf.text(body, 7, plot.left() - 22, plot.bottom() - 30 * i, QStringLiteral("%1.5").arg(i));
                pdf.text(body, 7, plot.left() + 75 * i, plot.bottom() + 10, QString::number(1990 + 10 * i));
            }
            pdf.text(body, 8, plot.center().x() - 10, plot.bottom() + 24, u"Year"_qs);
            pdf.text(body, 8, plot.left() - 30, plot.center().y() + 20, u"Audience"_qs, 90);
            pdf.text(body, 7, plot.right() + 6, plot.top() + 10, u"screen"_qs);
            pdf.text(body, 9, plot.left() - 40, plot.top() + 4, panel == 0 ? u"(a)"_qs : u"(b)"_qs);
            y = plot.bottom() + 30;
            if (captionEach || panel == 1) {
                pdf.text(body, 10, 72, y + 14, QStringLiteral("Figure %1: Readers by year.").arg(panel + 1));
                y += 14;
            }
        }
        labels << u"Year"_qs << u"Audience"_qs << u"screen"_qs << u"(a)"_qs << u"(b)"_qs << u"1990"_qs << u"2.5"_qs;
        const QString after = words(u"after"_qs, 30);
        pdf.paragraph(body, 10, 72, y + 30, 468, 12, after);

        const ConversionOutput out = convert(pdf);
        QVERIFY(!out.error);
        QCOMPARE(out.assets.size(), figures);
        const QString flow = flowOf(out);
        QVERIFY2(inOrder(flow, {before, u"Readers by year."_qs, after}), qPrintable(flow));
        QString figureText;
        for (const Json &b : out.content["blocks"])
            if (b["type"] == "figure" && b["text"].is_string())
                figureText += QString::fromStdString(b["text"].get<std::string>()) + u' ';
        for (const QString &label : std::as_const(labels)) {
            QVERIFY2(!flow.contains(label), qPrintable(label + u" in "_qs + flow));
            QVERIFY2(figureText.contains(label), qPrintable(label + u" not in "_qs + figureText));
        }
        // The picture reaches the labels: the tick labels 22 points left of the plot, the legend
        // right of it (150 dpi).
        const QImage first = QImage::fromData(out.assets.front().second, "PNG");
        QVERIFY2(first.width() >= (300 + 22 + 20) * 150 / 72, qPrintable(QString::number(first.width())));
    }
};

QTEST_MAIN(TestConversionLayout)
#include "tst_conversion_layout.moc"
