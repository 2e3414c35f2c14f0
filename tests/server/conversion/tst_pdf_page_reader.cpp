// The page reader's one pass over a page: its words as poppler's text extraction gives them, and
// the ink figure detection looks at, noted without rendering the page. Each case draws one thing
// with QPainter into a PDF of one page (points as units) and checks the ink at 24 dpi where it
// was drawn and next to it.

#include "conversion/pdf_page_reader.h"
#include "pdf_builder.h"
#include "pdf_samples.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <poppler-qt6.h>

using namespace velmo::server;

namespace {

using Draw = std::function<void(QPainter &)>;

QByteArray pagePdf(const Draw &draw)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    draw(p);
    p.end();
    return buffer.data();
}

constexpr double dpi = 24;

// Whether the pixel that holds the point (in points) is ink.
bool inkAt(const QImage &ink, QPointF point)
{
    const QPoint px(int(point.x() * dpi / 72), int(point.y() * dpi / 72));
    return ink.rect().contains(px) && ink.pixelColor(px).value() < 225;
}

} // namespace

class TestPdfPageReader : public QObject
{
    Q_OBJECT

private slots:
    void inkIsWhereThePageDrawsIt_data()
    {
        QTest::addColumn<Draw>("draw");
        QTest::addColumn<QPointF>("inked");
        QTest::addColumn<QPointF>("clear");

        QTest::newRow("dark fill") << Draw([](QPainter &p) { p.fillRect(QRectF(100, 100, 150, 90), Qt::darkBlue); })
                                   << QPointF(175, 145) << QPointF(300, 145);
        QTest::newRow("light fill is paper")
            << Draw([](QPainter &p) {
                   p.fillRect(QRectF(100, 100, 150, 90), QColor(240, 240, 240));
                   p.fillRect(QRectF(400, 100, 50, 50), Qt::black);
               })
            << QPointF(425, 125) << QPointF(175, 145);
        QTest::newRow("white panel covers what lies under it")
            << Draw([](QPainter &p) {
                   p.fillRect(QRectF(100, 100, 200, 200), Qt::black);
                   p.fillRect(QRectF(130, 130, 140, 140), Qt::white);
               })
            << QPointF(110, 200) << QPointF(200, 200);
        QTest::newRow("hairline rule inks its row")
            << Draw([](QPainter &p) {
                   p.setPen(QPen(Qt::black, 0.4));
                   p.drawLine(QPointF(100, 300.5), QPointF(400, 300.5));
               })
            << QPointF(250, 300.5) << QPointF(250, 320);
        QTest::newRow("stroke marks its outline, not its inside")
            << Draw([](QPainter &p) {
                   p.setPen(QPen(Qt::black, 1));
                   p.drawRect(QRectF(100, 100, 200, 200));
               })
            << QPointF(100, 200) << QPointF(200, 200);
        QTest::newRow("image inks its box")
            << Draw([](QPainter &p) {
                   QImage image(8, 8, QImage::Format_RGB32);
                   image.fill(QColor(200, 30, 30));
                   p.drawImage(QRectF(300, 400, 120, 80), image);
               })
            << QPointF(360, 440) << QPointF(360, 500);
        QTest::newRow("clip keeps ink inside it")
            << Draw([](QPainter &p) {
                   p.setClipRect(QRectF(100, 100, 50, 50));
                   p.fillRect(QRectF(0, 0, 400, 400), Qt::black);
               })
            << QPointF(125, 125) << QPointF(250, 250);
        QTest::newRow("text is not ink")
            << Draw([](QPainter &p) {
                   p.setFont(QFont(QStringLiteral("DejaVu Sans"), 30));
                   p.drawText(QPointF(100, 200), QStringLiteral("Words only"));
                   p.fillRect(QRectF(100, 400, 40, 40), Qt::black);
               })
            << QPointF(120, 420) << QPointF(150, 190);
    }

    void inkIsWhereThePageDrawsIt()
    {
        QFETCH(Draw, draw);
        QFETCH(QPointF, inked);
        QFETCH(QPointF, clear);
        QTemporaryDir dir;
        const QString path = velmo::test::writePdf(dir.path(), pagePdf(draw));
        // poppler-qt6 owns poppler's global parameters while one of its documents is open.
        const std::unique_ptr<Poppler::Document> held = Poppler::Document::load(path);
        QVERIFY(held);
        PdfPageReader reader(path);
        QVERIFY(reader.isValid());
        QCOMPARE(reader.pageCount(), 1);
        (void)reader.words(0);
        const QImage ink = reader.inkOfLastPage(dpi);
        QCOMPARE(ink.size(), QSize(204, 264)); // letter at 24 dpi
        QVERIFY2(inkAt(ink, inked), "no ink where the page draws");
        QVERIFY2(!inkAt(ink, clear), "ink where the page draws nothing");
    }

    // The words come with their boxes and spacing, in reading order, as poppler-qt6 gives them.
    void wordsMatchPopplersTextList()
    {
        QTemporaryDir dir;
        const QString path = velmo::test::writePdf(dir.path(), pagePdf([](QPainter &p) {
            p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
            p.drawText(QPointF(72, 100), QStringLiteral("Leitura atenta, não apressada"));
            p.drawText(QPointF(72, 130), QStringLiteral("second line"));
        }));
        const std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
        QVERIFY(doc);
        const auto expected = doc->page(0)->textList();
        PdfPageReader reader(path);
        const QList<PdfWord> words = reader.words(0);
        QCOMPARE(words.size(), qsizetype(expected.size()));
        QCOMPARE(words.size(), 6);
        for (qsizetype i = 0; i < words.size(); ++i) {
            QCOMPARE(words[i].text, expected[size_t(i)]->text());
            QCOMPARE(words[i].box, expected[size_t(i)]->boundingBox());
            QCOMPARE(words[i].spaceAfter, expected[size_t(i)]->hasSpaceAfter());
        }
        // A page out of range reads as empty, and leaves no ink of an earlier page behind.
        QVERIFY(reader.words(3).isEmpty());
        QVERIFY(reader.inkOfLastPage(dpi).isNull());
    }

    // Each word carries the font it is set in: its name, the size it is set at, where its baseline
    // is, its direction, and the flags of the font's descriptor.
    void wordsCarryTheirFont()
    {
        velmo::test::PdfBuilder pdf;
        const int roman = pdf.addFont({u"ABCDEF+CMR10"_qs});
        const int bold = pdf.addFont({u"CMBX12"_qs, true});
        const int typewriter = pdf.addFont({u"CMTT10"_qs, false, false, true});
        pdf.newPage();
        pdf.text(bold, 14, 72, 100, u"Introduction"_qs);
        pdf.text(roman, 10, 72, 130, u"Plain words"_qs);
        pdf.text(typewriter, 9, 72, 160, u"plot(fit)"_qs);
        pdf.text(roman, 8, 30, 600, u"arXiv:2101.00001v1"_qs, 90);
        const int type3 = pdf.addType3Font({{0x41, u"A"_qs}, {0x0E, u"a14"_qs}, {0x42, u"B"_qs}});
        pdf.codes(type3, 10, 72, 200, QByteArray("A\x0E" "B"));
        QTemporaryDir dir;
        const QString path = velmo::test::writePdf(dir.path(), pdf.finish());
        const std::unique_ptr<Poppler::Document> held = Poppler::Document::load(path);
        QVERIFY(held);
        PdfPageReader reader(path);
        const QList<PdfWord> words = reader.words(0);
        auto word = [&](const QString &text) {
            const auto it = std::find_if(words.cbegin(), words.cend(), [&](const PdfWord &w) { return w.text == text; });
            return it == words.cend() ? PdfWord{} : *it;
        };
        const PdfWord heading = word(u"Introduction"_qs);
        QCOMPARE(heading.fontName, u"CMBX12"_qs);
        QCOMPARE(heading.fontSize, 14.0);
        QVERIFY(heading.boldFlag);
        QCOMPARE(heading.baseline, 100.0);
        const PdfWord plain = word(u"Plain"_qs);
        QCOMPARE(plain.fontName, u"ABCDEF+CMR10"_qs);
        QVERIFY(!plain.boldFlag && !plain.fixedWidth);
        const PdfWord code = word(u"plot(fit)"_qs);
        QVERIFY(code.fixedWidth);
        QCOMPARE(code.fontSize, 9.0);
        const PdfWord stamp = word(u"arXiv:2101.00001v1"_qs);
        QCOMPARE(stamp.fontName, u"ABCDEF+CMR10"_qs);
        QVERIFY2(stamp.rotation % 2 == 1, qPrintable(QString::number(stamp.rotation)));
        // A Type 3 font's glyphs are read as words too.
        QVERIFY(std::any_of(words.cbegin(), words.cend(),
            [](const PdfWord &w) { return w.text.size() == 3 && w.text.startsWith(u'A') && w.text.endsWith(u'B'); }));
    }
};

QTEST_MAIN(TestPdfPageReader)
#include "tst_pdf_page_reader.moc"
