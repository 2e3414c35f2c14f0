// What a font's name says about its face, for the fonts papers are set in.

#include "conversion/font_traits.h"

#include <QTest>

using velmo::server::conversion::FontTraits;
using velmo::server::conversion::fontTraitsOf;

// Checks fontTraitsOf in two ways: byName passes the name alone, once for each row of byName_data,
// and descriptorFlags passes known traits along with a name that adds none.
class TestFontTraits : public QObject
{
    Q_OBJECT

private slots:
    void byName_data()
    {
        // The four flags follow the order of the FontTraits initialiser in byName. All are bool,
        // so a swapped pair would still compile.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("monospace");
        QTest::addColumn<bool>("math");
        // Six capitals and a plus sign are the tag PDF puts before the name of an embedded subset;
        // it must not affect the result.
        QTest::newRow("TeX roman") << u"ABCDEF+CMR10"_qs << false << false << false << false;
        QTest::newRow("TeX bold") << u"XYZABC+CMBX12"_qs << true << false << false << false;
        QTest::newRow("TeX italic") << u"CMTI10"_qs << false << true << false << false;
        // Slanted faces count as italic.
        QTest::newRow("TeX slanted") << u"CMSL10"_qs << false << true << false << false;
        QTest::newRow("TeX typewriter") << u"QWERTY+CMTT10"_qs << false << false << true << false;
        // Math italic is reported as math only, not as italic.
        QTest::newRow("TeX math italic") << u"CMMI10"_qs << false << false << false << true;
        QTest::newRow("TeX symbols") << u"CMSY7"_qs << false << false << false << true;
        QTest::newRow("TeX extension") << u"CMEX10"_qs << false << false << false << true;
        QTest::newRow("AMS blackboard") << u"MSBM10"_qs << false << false << false << true;
        QTest::newRow("Latin Modern mono") << u"LMMono10-Regular"_qs << false << false << true << false;
        QTest::newRow("Latin Modern bold") << u"LMRoman12-Bold"_qs << true << false << false << false;
        QTest::newRow("Times bold (PSNFSS)") << u"PTMB8T"_qs << true << false << false << false;
        // Lower case here and capitals in the row above: case must not matter.
        QTest::newRow("Times italic (PSNFSS)") << u"ptmri8t"_qs << false << true << false << false;
        // One name can set two traits, here italic through "Oblique" and monospace through the
        // family.
        QTest::newRow("Courier") << u"Courier-Oblique"_qs << false << true << true << false;
        QTest::newRow("Inconsolata") << u"Inconsolatazi4-Regular"_qs << false << false << true << false;
        QTest::newRow("Helvetica bold") << u"Helvetica-Bold"_qs << true << false << false << false;
        QTest::newRow("Arial bold italic") << u"Arial,BoldItalic"_qs << true << true << false << false;
        QTest::newRow("DejaVu Sans Mono") << u"DejaVuSansMono"_qs << false << false << true << false;
        QTest::newRow("Cambria Math") << u"CambriaMath"_qs << false << false << false << true;
        QTest::newRow("plain Times") << u"TimesNewRomanPSMT"_qs << false << false << false << false;
        QTest::newRow("no name") << QString() << false << false << false << false;
    }
    void byName()
    {
        QFETCH(QString, name);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, monospace);
        QFETCH(bool, math);
        // Compares all four traits at once, so an extra one fails too. The parentheses keep the
        // macro from splitting at the commas within the braces.
        QCOMPARE(fontTraitsOf(name), (FontTraits{bold, italic, monospace, math}));
    }

    // A descriptor's flags count even where the name says nothing.
    void descriptorFlags()
    {
        QCOMPARE(fontTraitsOf(u"F12"_qs, FontTraits{true, false, true, false}), (FontTraits{true, false, true, false}));
    }
};

QTEST_GUILESS_MAIN(TestFontTraits)
#include "tst_font_traits.moc"
