// The PDF converter on generated articles: figures are found and cut wherever they sit, page 1
// included, the cut picture is the figure's own colours, and asking for the cover or not changes
// nothing else in the content.

#include "conversion/pdf_converter.h"
#include "pdf_samples.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(velmo::test::SamplePdf)

using namespace velmo;
using namespace velmo::server;

namespace {

// Whether some pixel of the picture is within `tolerance` (sum over the channels) of `colour`.
bool hasColour(const QImage &image, QColor colour, int tolerance = 12)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (std::abs(qRed(line[x]) - colour.red()) + std::abs(qGreen(line[x]) - colour.green())
                    + std::abs(qBlue(line[x]) - colour.blue())
                < tolerance)
                return true;
    }
    return false;
}

} // namespace

class TestPdfConverter : public QObject
{
    Q_OBJECT

private slots:
    void figuresAreCutOnEveryPage_data()
    {
        QTest::addColumn<int>("figurePage");
        QTest::addColumn<bool>("cover");
        QTest::newRow("page 1, with cover") << 1 << true;
        QTest::newRow("page 1, without cover") << 1 << false;
        QTest::newRow("page 2, with cover") << 2 << true;
        QTest::newRow("page 3, without cover") << 3 << false;
    }

    void figuresAreCutOnEveryPage()
    {
        QFETCH(int, figurePage);
        QFETCH(bool, cover);
        QTemporaryDir dir;
        const QString pdf = test::writePdf(dir.path(), test::makeArticlePdf({.pages = 3, .figurePage = figurePage}));
        QVERIFY(!pdf.isEmpty());

        const ConversionOutput out = convertPdf(pdf, {.figures = true, .cover = cover});
        QVERIFY(!out.error);
        QCOMPARE(out.assets.size(), 1);
        const Json &blocks = out.content["blocks"];
        qsizetype figureAt = -1;
        for (size_t i = 0; i < blocks.size(); ++i)
            if (blocks[i]["type"] == "figure") {
                QCOMPARE(figureAt, -1);
                figureAt = qsizetype(i);
            }
        QVERIFY(figureAt > 0);
        const Json &figure = blocks[size_t(figureAt)];
        QCOMPARE(figure["page"].get<int>(), figurePage);
        QCOMPARE(QString::fromStdString(figure["image"].get<std::string>()), out.assets[0].first);
        QCOMPARE(blocks[size_t(figureAt) + 1]["text"].get<std::string>(), "Figure 1. Reading time by medium.");
        // The picture: a PNG at the figure's size on the page at 150 dpi (2/3 of the 170 mm text
        // width, about 660 pixels), in the chart's own colours (red bar, blue bar).
        const QImage picture = QImage::fromData(out.assets[0].second, "PNG");
        QVERIFY(!picture.isNull());
        QVERIFY2(picture.width() > 600 && picture.width() < 720, qPrintable(QString::number(picture.width())));
        QVERIFY(hasColour(picture, QColor(200, 60, 60)));
        QVERIFY(hasColour(picture, QColor(60, 120, 200)));

        QCOMPARE(out.cover.isEmpty(), !cover);
        if (cover) {
            const QImage jpeg = QImage::fromData(out.cover, "JPEG");
            QCOMPARE(jpeg.width(), 480);
            QVERIFY(jpeg.height() > 660); // A4 proportions
            // The figure is on the cover exactly when it is on page 1.
            QCOMPARE(hasColour(jpeg, QColor(60, 160, 90), 30), figurePage == 1);
        }
    }

    // Pages are shared out among threads and a page's figures are cut from one render: every
    // figure still comes out whole, in page order, and numbered in that order.
    void figuresOfManyPagesKeepTheirOrder()
    {
        QTemporaryDir dir;
        const QString pdf = test::writePdf(dir.path(),
            test::makeArticlePdf({.pages = 10,
                .figurePage = 3,
                .moreFigurePages = {4, 5, 8},
                .figuresPerPage = 2,
                .paragraphsPerPage = 1}));
        QVERIFY(!pdf.isEmpty());
        const ConversionOutput out = convertPdf(pdf, {.figures = true, .cover = false});
        QVERIFY(!out.error);
        const QStringList expected{u"p3-fig1.png"_qs, u"p3-fig2.png"_qs, u"p4-fig3.png"_qs, u"p4-fig4.png"_qs,
            u"p5-fig5.png"_qs, u"p5-fig6.png"_qs, u"p8-fig7.png"_qs, u"p8-fig8.png"_qs};
        QStringList names;
        for (const auto &[name, png] : out.assets) {
            names.append(name);
            const QImage picture = QImage::fromData(png, "PNG");
            QVERIFY2(picture.width() > 600 && picture.width() < 720, qPrintable(name));
            QVERIFY2(
                hasColour(picture, QColor(200, 60, 60)) && hasColour(picture, QColor(60, 120, 200)), qPrintable(name));
        }
        QCOMPARE(names, expected);
        QStringList inContent;
        const Json &blocks = out.content["blocks"];
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (blocks[i]["type"] != "figure")
                continue;
            inContent.append(QString::fromStdString(blocks[i]["image"].get<std::string>()));
            QVERIFY(i + 1 < blocks.size());
            QCOMPARE(blocks[i + 1]["text"].get<std::string>(), "Figure 1. Reading time by medium.");
        }
        QCOMPARE(inContent, expected);
    }

    // The cover is made on a thread of its own beside the pages' reading; asking for it changes
    // nothing else, a figure on page 1 included.
    void coverDoesNotChangeTheContent()
    {
        QTemporaryDir dir;
        const QString pdf = test::writePdf(dir.path(), test::makeArticlePdf({.pages = 2, .figurePage = 1}));
        const ConversionOutput with = convertPdf(pdf, {.cover = true});
        const ConversionOutput without = convertPdf(pdf, {.cover = false});
        QCOMPARE(QString::fromStdString(with.content.dump()), QString::fromStdString(without.content.dump()));
        QCOMPARE(with.assets.size(), without.assets.size());
        QCOMPARE(QString::fromStdString(with.csl.dump()), QString::fromStdString(without.csl.dump()));
    }

    // Words inside a region with ink are never lost: running text inside a ruled frame is not a
    // figure at all, and the labels of a chart stay text beside its picture.
    void textInsideInkStaysText_data()
    {
        QTest::addColumn<bool>("framed");
        QTest::addColumn<int>("figures");
        QTest::addColumn<QString>("words");
        QTest::newRow("paragraph in a frame")
            << true << 0
            << u"A boxed note that the authors set apart from the running text of the article, with a rule around it. "
               "It runs over several lines, so that the frame is as tall as a figure would be: the converter sees ink "
               "around text on every one of its rows and must still read the note as text and not cut it out as a "
               "picture of itself."_qs;
        QTest::newRow("label inside a chart") << false << 1 << u"Minutes"_qs;
    }

    void textInsideInkStaysText()
    {
        QFETCH(bool, framed);
        QFETCH(int, figures);
        QFETCH(QString, words);
        QTemporaryDir dir;
        test::SamplePdf sample{.pages = 2, .figure = !framed, .figurePage = 1};
        (framed ? sample.framedText : sample.figureLabel) = words;
        const ConversionOutput out = convertPdf(test::writePdf(dir.path(), test::makeArticlePdf(sample)));
        QVERIFY(!out.error);
        QCOMPARE(out.assets.size(), figures);
        QString text;
        for (const Json &b : out.content["blocks"])
            if (b["text"].is_string())
                text += QString::fromStdString(b["text"].get<std::string>()) + u' ';
        QVERIFY2(text.simplified().contains(words), qPrintable(text));
        QVERIFY(text.contains(u"Figure 1. Reading time by medium."_qs) == !framed);
    }

    // Headings: larger than the body and reading like one, or numbered as a subsection at the body's
    // size; sizes a fraction of a point apart share a level.
    void headingsLookLikeHeadings()
    {
        QTemporaryDir dir;
        test::SamplePdf sample{.pages = 2, .figure = false, .list = false};
        sample.lines = {{u"2.1. Reading on screens"_qs, 11, true}, {u"0.5 1.0 1.5 2.0"_qs, 15, false},
            {u"reading times were measured"_qs, 15, false}, {u"3 Discussion"_qs, 15.5, true}};
        const ConversionOutput out = convertPdf(test::writePdf(dir.path(), test::makeArticlePdf(sample)));
        QVERIFY(!out.error);
        QHash<QString, Json> byText;
        for (const Json &b : out.content["blocks"])
            if (b["text"].is_string())
                byText.insert(QString::fromStdString(b["text"].get<std::string>()), b);
        auto type = [&](const QString &text) {
            return QString::fromStdString(byText.value(text)["type"].get<std::string>());
        };
        auto level = [&](const QString &text) { return byText.value(text)["level"].get<int>(); };
        QVERIFY2(byText.contains(u"2.1. Reading on screens"_qs), qPrintable(QStringList(byText.keys()).join(u" | ")));
        QCOMPARE(type(u"2.1. Reading on screens"_qs), u"heading"_qs);
        QCOMPARE(type(u"0.5 1.0 1.5 2.0"_qs), u"paragraph"_qs);
        QCOMPARE(type(u"reading times were measured"_qs), u"paragraph"_qs);
        QCOMPARE(type(u"3 Discussion"_qs), u"heading"_qs);
        QCOMPARE(level(u"3 Discussion"_qs), level(u"1 Introduction"_qs));
        QVERIFY(level(u"2.1. Reading on screens"_qs) > level(u"1 Introduction"_qs));
        QVERIFY(level(u"1 Introduction"_qs) > level(u"Reading in the Age of Machines"_qs));
    }

    // The record's authors are the names under the title without e-mail addresses; its year is
    // the article's own, never the year of a work the text cites.
    void recordTakesTheArticlesOwnAuthorsAndYear()
    {
        QTemporaryDir dir;
        test::SamplePdf sample{.pages = 2, .figure = false, .list = false};
        sample.authors = u"Ana Silva, Bruno Souza and Carla Lima, carla.lima@example.org"_qs;
        sample.header = u"Journal of Reading Studies"_qs;
        sample.copyright.clear();
        sample.paragraphs = {u"As Genz (1992) showed for reading on paper, long texts are read in passes, and "
                             "the passes change when the text is reflowed on a screen of another size."_qs};
        const ConversionOutput out = convertPdf(test::writePdf(dir.path(), test::makeArticlePdf(sample)));
        QVERIFY(!out.error);
        QStringList families;
        for (const Json &a : out.csl.value("author", Json::array()))
            families << QString::fromStdString(a.value("family", std::string()));
        QCOMPARE(families, QStringList({u"Silva"_qs, u"Souza"_qs, u"Lima"_qs}));
        QVERIFY2(!out.csl.contains("issued"), out.csl.dump().c_str());
        QVERIFY(out.cslIncomplete); // no year: truly missing
    }

    // Title pages whose title is no heading and whose names are not parted by commas.
    void recordReadsTitlesAndNamesSetPlainly_data()
    {
        QTest::addColumn<test::SamplePdf>("sample");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("families");
        test::SamplePdf capitals{.pages = 5, .figure = false, .list = false};
        capitals.title = u"ON LONG TEXTS AND SMALL SCREENS IN R"_qs;
        capitals.authors = u"ANA SILVA, BRUNO SOUZA, AND CARLA LIMA"_qs;
        capitals.titlePointSize = 11;
        capitals.titleBold = false;
        capitals.titleInMetadata = false;
        capitals.runningHeads = true; // the title over odd pages, page 1 included
        capitals.header.clear();
        capitals.copyright.clear();
        QTest::newRow("capitals at the body's size, the title repeated as running head")
            << capitals << capitals.title << QStringList({u"Silva"_qs, u"Souza"_qs, u"Lima"_qs});
        test::SamplePdf row{.pages = 2, .figure = false, .list = false};
        row.title = u"velmo: An R Package for Reading Long Texts"_qs;
        row.titlePointSize = 13; // not large enough for a heading in lower case
        row.titleBold = false;
        row.titleInMetadata = false;
        row.authorsGap = 12;
        row.authorsRow = {u"Ana Silva"_qs, u"Bruno Souza"_qs, u"Carla Lima"_qs, u"Dora Reis"_qs};
        row.header.clear();
        row.copyright.clear();
        QTest::newRow("lower-case start, names on one row")
            << row << row.title << QStringList({u"Silva"_qs, u"Souza"_qs, u"Lima"_qs, u"Reis"_qs});
    }

    void recordReadsTitlesAndNamesSetPlainly()
    {
        QFETCH(test::SamplePdf, sample);
        QFETCH(QString, title);
        QFETCH(QStringList, families);
        QTemporaryDir dir;
        const ConversionOutput out = convertPdf(test::writePdf(dir.path(), test::makeArticlePdf(sample)));
        QVERIFY(!out.error);
        QCOMPARE(QString::fromStdString(out.csl.value("title", std::string())), title);
        QStringList found;
        for (const Json &a : out.csl.value("author", Json::array()))
            found << QString::fromStdString(a.value("family", std::string()));
        QCOMPARE(found, families);
    }

    void articleWithoutFigureHasNone()
    {
        QTemporaryDir dir;
        const QString pdf = test::writePdf(dir.path(), test::makeArticlePdf({.pages = 3, .figure = false}));
        const ConversionOutput out = convertPdf(pdf);
        QVERIFY(!out.error);
        QVERIFY(out.assets.isEmpty());
        for (const Json &b : out.content["blocks"])
            QVERIFY(b["type"] != "figure" && b["type"] != "table");
        QVERIFY(!out.cover.isEmpty());
    }
};

QTEST_MAIN(TestPdfConverter)
#include "tst_pdf_converter.moc"
