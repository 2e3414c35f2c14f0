// Characters of fonts without a usable Unicode map: the bitmap Type 3 fonts of older TeX name their
// glyphs by their codes ("a14"), so their text is read through the TeX encoding the glyph set
// shows; glyph names TeX uses and the standard list lacks are read too; no control character
// ever comes out.

#include "conversion/pdf_converter.h"
#include "conversion/pdf_page_reader.h"
#include "pdf_builder.h"
#include "pdf_samples.h"

#include <QTemporaryDir>
#include <QTest>

#include <poppler-qt6.h>

using namespace velmo;
using namespace velmo::server;

namespace {

// A Type 3 font that names each code used in `words` "a<code>", as dvips names a bitmap font's
// glyphs; glyphs of differing widths unless `fixedWidth`.
int codeNamedFont(test::PdfBuilder &pdf, const QList<QByteArray> &words, bool fixedWidth)
{
    QMap<int, QString> names;
    QMap<int, int> widths;
    for (const QByteArray &word : words)
        for (char c : word) {
            const int code = uchar(c);
            names.insert(code, u"a"_qs + QString::number(code));
            widths.insert(code, fixedWidth ? 600 : 380 + (code * 37) % 300);
        }
    return pdf.addType3Font(names, u"T3"_qs, widths);
}

// The words of page 1 as the page reader reads them, joined by spaces.
QString readWords(const QString &path)
{
    const std::unique_ptr<Poppler::Document> held = Poppler::Document::load(path);
    PdfPageReader reader(path);
    QStringList words;
    for (const PdfWord &w : reader.words(0))
        words.append(w.text);
    return words.join(u' ');
}

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
    });
}

} // namespace

class TestConversionGlyphs : public QObject
{
    Q_OBJECT

private slots:
    void codeNamedGlyphsReadThroughTheirTeXEncoding_data()
    {
        QTest::addColumn<QList<QByteArray>>("words");
        QTest::addColumn<bool>("fixedWidth");
        QTest::addColumn<QString>("expected");

        // OT1 (cmr): ligatures at 0x0B-0x0F, quotes at 0x5C and 0x22, dashes at 0x7B and 0x7C.
        QTest::newRow("OT1 ligatures, quotes and dashes")
            << QList<QByteArray>{"Coe\x0E" "cients", "of", "\x5C" "e\x0B" "ect\x22", "\x7B", "\x0C" "nal", "\x0D" "ow."}
            << false << u"Coefficients of \u201Ceffect\u201D \u2013 final flow."_qs;
        // T1 (EC): quotes at 0x10 and 0x11, dashes at 0x15 and 0x16, ligatures at 0x1B-0x1F,
        // accented letters above 127.
        QTest::newRow("T1 quotes, ligatures and accents")
            << QList<QByteArray>{"\x10" "twins\x11", "de\x1C" "ned", "\x16", "caf\xE9,", "su\x1E" "x"}
            << false << u"\u201Ctwins\u201D defined \u2014 caf\u00E9, suffix"_qs;
        // The typewriter face of OT1 (all glyphs equally wide) has "<", ">" and "\" where cmr has
        // inverted marks and a quote.
        QTest::newRow("OT1 typewriter") << QList<QByteArray>{"x", "\x3C", "y\x5Cn"} << true << u"x < y\\n"_qs;
        // Math italic: Greek at 0x0B-0x27 beside letters, no text punctuation.
        QTest::newRow("OML") << QList<QByteArray>{"\x0B", "x", "\x0E" "y", "n\x19"} << false << u"\u03B1 x \u03B4y n\u03C0"_qs;
        // The symbols of cmsy: minus, bullet, less-or-equal.
        QTest::newRow("OMS") << QList<QByteArray>{QByteArray(1, '\0'), "\x0F", "\x14"} << false << u"\u2212 \u2022 \u2264"_qs;
        // The text companion's bullet, a font of that one glyph (LaTeX's itemize under T1).
        QTest::newRow("TS1 bullet") << QList<QByteArray>{"\x88"} << false << u"\u2022"_qs;
    }

    void codeNamedGlyphsReadThroughTheirTeXEncoding()
    {
        QFETCH(QList<QByteArray>, words);
        QFETCH(bool, fixedWidth);
        QFETCH(QString, expected);
        test::PdfBuilder pdf;
        const int font = codeNamedFont(pdf, words, fixedWidth);
        pdf.newPage();
        double x = 72;
        for (const QByteArray &word : words) {
            pdf.codes(font, 10, x, 100, word);
            x += word.size() * 10 + 12;
        }
        QTemporaryDir dir;
        QCOMPARE(readWords(test::writePdf(dir.path(), pdf.finish())), expected);
    }

    // Names TeX gives its glyphs that the standard list lacks, on codes that would otherwise read as
    // control characters; pieces of large delimiters and marks that draw no character read as nothing.
    void texGlyphNamesAreRead()
    {
        test::PdfBuilder pdf;
        const int font = pdf.addType3Font({{0x01, u"lessmuch"_qs}, {0x02, u"parenleftbigg"_qs},
                                              {0x03, u"zero.taboldstyle"_qs}, {0x04, u"uni2423"_qs},
                                              {0x05, u"vextendsingle"_qs}, {0x06, u"ffi"_qs}, {0x41, u"A"_qs}},
            u"T3"_qs, {{0x01, 700}, {0x02, 400}, {0x03, 500}, {0x04, 520}, {0x05, 300}, {0x06, 800}, {0x41, 650}});
        pdf.newPage();
        pdf.codes(font, 10, 72, 100, "A\x01");
        pdf.codes(font, 10, 120, 100, "\x02\x03");
        pdf.codes(font, 10, 160, 100, "\x04");
        pdf.codes(font, 10, 200, 100, "A\x06");
        pdf.codes(font, 10, 240, 100, "\x05");
        QTemporaryDir dir;
        QCOMPARE(readWords(test::writePdf(dir.path(), pdf.finish())), u"A\u226A (0 \u2423 Affi"_qs);
    }

    // A glyph nothing tells the character of reads as a replacement character, never as its code.
    void noControlCharacterReachesTheContent()
    {
        test::PdfBuilder pdf;
        const int body = pdf.addFont({u"CMR10"_qs});
        const int unknown = pdf.addType3Font({{0x03, u"glyph3"_qs}, {0x1A, u"glyph26"_qs}, {0x41, u"A"_qs}});
        pdf.newPage();
        pdf.paragraph(body, 10, 72, 100, 450, 12, u"Plain words of the body before a glyph no map reads, set in a font of its own."_qs);
        pdf.codes(unknown, 10, 72, 140, "A\x03\x1A");
        QTemporaryDir dir;
        const ConversionOutput out = convertPdf(test::writePdf(dir.path(), pdf.finish()), {.figures = false, .cover = false});
        QVERIFY(!out.error);
        QStringList texts;
        for (const auto &block : out.content["blocks"])
            if (block["text"].is_string())
                texts.append(QString::fromStdString(block["text"].get<std::string>()));
        for (const QString &text : std::as_const(texts))
            QVERIFY2(!hasControlCharacter(text), qPrintable(text));
        QVERIFY2(texts.contains(u"A\uFFFD\uFFFD"_qs), qPrintable(texts.join(u" | ")));
    }
};

QTEST_MAIN(TestConversionGlyphs)
#include "tst_conversion_glyphs.moc"
