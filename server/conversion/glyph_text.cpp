/*
 * Recovers the text of glyphs in TeX fonts from glyph names or, failing those, from the codes a
 * font uses. The set of used codes is enough to guess which TeX encoding the font has; the
 * encoding and a code give a glyph name, and the name gives the text. Both routes therefore meet
 * in the same name lookup, and the encoding tables and the TeX name list must agree on spelling.
 * Two smaller helpers read a code out of a numbered glyph name and judge from counts whether a
 * font's own Unicode map is worth using. Tables and patterns are built on first use and not
 * changed afterwards.
 */
#include "conversion/glyph_text.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace velmo::server::conversion {

namespace {

// The TeX font encodings, code by code ("." where a code has no glyph), as TeX's fonts name their
// glyphs (the encoding files of the Latin Modern fonts). OT1, OML and OMS have 128 codes.
// OT1 (cmr)
constexpr const char *ot1Names =
    "Gamma Delta Theta Lambda Xi Pi Sigma Upsilon Phi Psi Omega ff fi fl ffi ffl "
    "dotlessi dotlessj grave acute caron breve macron ring cedilla germandbls ae oe oslash AE OE Oslash "
    "suppress exclam quotedblright numbersign dollar percent ampersand quoteright parenleft parenright asterisk plus comma hyphen period slash "
    "zero one two three four five six seven eight nine colon semicolon exclamdown equal questiondown question "
    "at A B C D E F G H I J K L M N O "
    "P Q R S T U V W X Y Z bracketleft quotedblleft bracketright circumflex dotaccent "
    "quoteleft a b c d e f g h i j k l m n o "
    "p q r s t u v w x y z endash emdash hungarumlaut tilde dieresis ";

// OT1 of the typewriter faces (cmtt)
constexpr const char *ot1TypewriterNames =
    "Gamma Delta Theta Lambda Xi Pi Sigma Upsilon Phi Psi Omega arrowup arrowdown quotesingle exclamdown questiondown "
    "dotlessi dotlessj grave acute caron breve macron ring cedilla germandbls ae oe oslash AE OE Oslash "
    "uni2423 exclam quotedbl numbersign dollar percent ampersand quoteright parenleft parenright asterisk plus comma hyphen period slash "
    "zero one two three four five six seven eight nine colon semicolon less equal greater question "
    "at A B C D E F G H I J K L M N O "
    "P Q R S T U V W X Y Z bracketleft backslash bracketright circumflex underscore "
    "quoteleft a b c d e f g h i j k l m n o "
    "p q r s t u v w x y z braceleft bar braceright tilde dieresis ";

// T1 (EC, Cork)
constexpr const char *t1Names =
    "grave acute circumflex tilde dieresis hungarumlaut ring caron breve macron dotaccent cedilla ogonek quotesinglbase guilsinglleft guilsinglright "
    "quotedblleft quotedblright quotedblbase guillemotleft guillemotright endash emdash cwm perthousandzero dotlessi dotlessj ff fi fl ffi ffl "
    "uni2423 exclam quotedbl numbersign dollar percent ampersand quoteright parenleft parenright asterisk plus comma hyphen period slash "
    "zero one two three four five six seven eight nine colon semicolon less equal greater question "
    "at A B C D E F G H I J K L M N O "
    "P Q R S T U V W X Y Z bracketleft backslash bracketright asciicircum underscore "
    "quoteleft a b c d e f g h i j k l m n o "
    "p q r s t u v w x y z braceleft bar braceright asciitilde hyphen.alt "
    "Abreve Aogonek Cacute Ccaron Dcaron Ecaron Eogonek Gbreve Lacute Lcaron Lslash Nacute Ncaron Eng Ohungarumlaut Racute "
    "Rcaron Sacute Scaron Scedilla Tcaron Tcedilla Uhungarumlaut Uring Ydieresis Zacute Zcaron Zdotaccent IJ Idotaccent dcroat section "
    "abreve aogonek cacute ccaron dcaron ecaron eogonek gbreve lacute lcaron lslash nacute ncaron eng ohungarumlaut racute "
    "rcaron sacute scaron scedilla tcaron tcedilla uhungarumlaut uring ydieresis zacute zcaron zdotaccent ij exclamdown questiondown sterling "
    "Agrave Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla Egrave Eacute Ecircumflex Edieresis Igrave Iacute Icircumflex Idieresis "
    "Eth Ntilde Ograve Oacute Ocircumflex Otilde Odieresis OE Oslash Ugrave Uacute Ucircumflex Udieresis Yacute Thorn Germandbls "
    "agrave aacute acircumflex atilde adieresis aring ae ccedilla egrave eacute ecircumflex edieresis igrave iacute icircumflex idieresis "
    "eth ntilde ograve oacute ocircumflex otilde odieresis oe oslash ugrave uacute ucircumflex udieresis yacute thorn germandbls ";

// OML (cmmi)
constexpr const char *omlNames =
    "Gamma Delta Theta Lambda Xi Pi Sigma Upsilon Phi Psi Omega alpha beta gamma delta epsilon1 "
    "zeta eta theta iota kappa lambda mu nu xi pi rho sigma tau upsilon phi chi "
    "psi omega epsilon theta1 pi1 rho1 sigma1 phi1 arrowlefttophalf arrowleftbothalf arrowrighttophalf arrowrightbothalf arrowhookleft arrowhookright triangleright triangleleft "
    "zero.taboldstyle one.taboldstyle two.taboldstyle three.taboldstyle four.taboldstyle five.taboldstyle six.taboldstyle seven.taboldstyle eight.taboldstyle nine.taboldstyle period comma less slash greater star "
    "partialdiff A B C D E F G H I J K L M N O "
    "P Q R S T U V W X Y Z flat natural sharp slurbelow slurabove "
    "lscript a b c d e f g h i j k l m n o "
    "p q r s t u v w x y z dotlessi dotlessj weierstrass vector tie ";

// OMS (cmsy)
constexpr const char *omsNames =
    "minus periodcentered multiply asteriskmath divide diamondmath plusminus minusplus circleplus circleminus circlemultiply circledivide circledot circlecopyrt openbullet bullet "
    "equivasymptotic equivalence reflexsubset reflexsuperset lessequal greaterequal precedesequal followsequal similar approxequal propersubset propersuperset lessmuch greatermuch precedes follows "
    "arrowleft arrowright arrowup arrowdown arrowboth arrownortheast arrowsoutheast similarequal arrowdblleft arrowdblright arrowdblup arrowdbldown arrowdblboth arrownorthwest arrowsouthwest proportional "
    "prime infinity element owner triangle triangleinv negationslash mapsto universal existential logicalnot emptyset Rfractur Ifractur latticetop perpendicular "
    "aleph A B C D E F G H I J K L M N O "
    "P Q R S T U V W X Y Z union intersection unionmulti logicaland logicalor "
    "turnstileleft turnstileright floorleft floorright ceilingleft ceilingright braceleft braceright angbracketleft angbracketright bar bardbl arrowbothv arrowdblbothv backslash wreathproduct "
    "radical coproduct nabla integral unionsq intersectionsq subsetsqequal supersetsqequal section dagger daggerdbl paragraph club diamond heart spade ";

// TS1 (text companion)
constexpr const char *ts1Names =
    "grave acute circumflex tilde dieresis hungarumlaut ring caron breve macron dotaccent cedilla ogonek quotesinglbase.ts1 . . "
    ". . quotedblbase.ts1 . . twelveudash threequartersemdash cwmcapital arrowleft arrowright tieaccentlowercase tieaccentcapital tieaccentlowercase.new tieaccentcapital.new . cwmascender "
    "blanksymbol . . . dollar . . quotesingle.ts1 . . asteriskmath . comma hyphendbl period fraction "
    "zero.taboldstyle one.taboldstyle two.taboldstyle three.taboldstyle four.taboldstyle five.taboldstyle six.taboldstyle seven.taboldstyle eight.taboldstyle nine.taboldstyle . . angleleft minus angleright . "
    ". . . . . . . . . . . . . mho . bigcircle "
    ". Orogate . . . . . ohm . . . dblbracketleft . dblbracketright arrowup arrowdown "
    "grave.ts1 . born divorced died . . . . . . . leaf married musicalnote . "
    ". orogate . longs . . . . . . . . . . tildelow hyphendbl.alt "
    "breve.ts1 caron.ts1 hungarumlaut.ts1 dblgrave.ts1 dagger daggerdbl dblverticalbar perthousand bullet centigrade dollar.oldstyle cent.oldstyle florin colonmonetary won naira "
    "guarani peso lira recipe interrobang gnaborretni dong trademark permyriad paragraph.alt baht numero discount estimated openbullet servicemark "
    "quillbracketleft quillbracketright cent sterling currency yen brokenbar section dieresis.ts1 copyright ordfeminine copyleft logicalnot published registered macron.ts1 "
    "degree plusminus two.superior three.superior acute.ts1 mu paragraph periodcentered referencemark one.superior ordmasculine radical onequarter onehalf threequarters Euro "
    ". . . . . . . . . . . . . . . . "
    ". . . . . . multiply . . . . . . . . . "
    ". . . . . . . . . . . . . . . . "
    ". . . . . . divide . . . . . . . . . ";

// Turns a table into a list whose index is the character code. Position is all that ties a name to
// its code, so a name added to or dropped from a table shifts each one after it.
QStringList namesOf(const char *table)
{
    // Skipping empty parts absorbs the space that ends each row, which would otherwise add a
    // nameless entry at the end of the list.
    QStringList names = QString::fromLatin1(table).split(u' ', Qt::SkipEmptyParts);
    for (QString &n : names)
        if (n == u".")
            n.clear();
    // The cleared entries stay in the list: they hold the place of codes without a glyph, and the
    // name lookup treats an empty name as unknown.
    return names;
}

// TeX's names that the standard list lacks. An empty text: a piece of a glyph (the extension of a
// large delimiter, a wide accent, the compound word mark) that is no character of its own.
const QHash<QString, QString> &texNames()
{
    // Built once by the lambda and shared by later calls; callers get a reference and must not
    // expect to change it.
    static const QHash<QString, QString> names = [] {
        // Code points are 32 bits wide because some lie beyond the 16-bit range, such as 0x1F12F
        // for "copyleft", which becomes two UTF-16 units.
        const std::pair<const char *, char32_t> table[] = {
            {"Germandbls", 0x1E9E}, {"Ifractur", 0x2111}, {"Rfractur", 0x211C}, {"angbracketleft", 0x27E8},
            {"angbracketright", 0x27E9}, {"angleleft", 0x2329}, {"angleright", 0x232A}, {"arrowbothv", 0x2195},
            {"arrowdblbothv", 0x21D5}, {"arrowhookleft", 0x21A9}, {"arrowhookright", 0x21AA},
            {"arrowleftbothalf", 0x21BD}, {"arrowlefttophalf", 0x21BC}, {"arrownortheast", 0x2197},
            {"arrownorthwest", 0x2196}, {"arrowrightbothalf", 0x21C1}, {"arrowrighttophalf", 0x21C0},
            {"arrowsoutheast", 0x2198}, {"arrowsouthwest", 0x2199}, {"baht", 0x0E3F}, {"bardbl", 0x2016},
            {"dblverticalbar", 0x2016}, {"bigcircle", 0x25EF}, {"blanksymbol", 0x2422}, {"born", 0x2605},
            {"ceilingleft", 0x2308}, {"ceilingright", 0x2309}, {"circlecopyrt", 0x25EF}, {"circledivide", 0x2298},
            {"circledot", 0x2299}, {"circleminus", 0x2296}, {"centigrade", 0x2103}, {"coproduct", 0x2210},
            {"copyleft", 0x1F12F}, {"dblbracketleft", 0x27E6}, {"dblbracketright", 0x27E7}, {"diameter", 0x2300},
            {"diamondmath", 0x22C4}, {"died", 0x2020}, {"discount", 0x2052}, {"divorced", 0x26AE},
            {"epsilon1", 0x03F5}, {"equivasymptotic", 0x224D}, {"estimated", 0x212E}, {"flat", 0x266D},
            {"floorleft", 0x230A}, {"floorright", 0x230B}, {"follows", 0x227B}, {"followsequal", 0x2AB0},
            {"gnaborretni", 0x2E18}, {"guarani", 0x20B2}, {"hyphendbl", 0x2E40}, {"interrobang", 0x203D},
            {"intersectionsq", 0x2293}, {"latticetop", 0x22A4}, {"leaf", 0x2766}, {"lessmuch", 0x226A},
            {"greatermuch", 0x226B}, {"lscript", 0x2113}, {"mapsto", 0x21A6}, {"married", 0x26AD},
            {"mho", 0x2127}, {"naira", 0x20A6}, {"natural", 0x266E}, {"negationslash", 0x0338},
            {"numero", 0x2116}, {"ohm", 0x2126}, {"owner", 0x220B}, {"permyriad", 0x2031}, {"peso", 0x20B1},
            {"pi1", 0x03D6}, {"precedes", 0x227A}, {"precedesequal", 0x2AAF},
            {"prime", 0x2032}, {"published", 0x2117}, {"quillbracketleft", 0x2045}, {"quillbracketright", 0x2046},
            {"radical", 0x221A}, {"recipe", 0x211E}, {"rho1", 0x03F1}, {"servicemark", 0x2120},
            {"sharp", 0x266F}, {"sigma1", 0x03C2}, {"similarequal", 0x2243}, {"slurabove", 0x2322},
            {"slurbelow", 0x2323}, {"star", 0x22C6}, {"subsetsqequal", 0x2291}, {"supersetsqequal", 0x2292},
            {"theta1", 0x03D1}, {"tie", 0x2040}, {"tildelow", 0x02F7}, {"triangle", 0x25B3},
            {"triangleinv", 0x25BD}, {"triangleleft", 0x25C3}, {"triangleright", 0x25B9},
            {"turnstileleft", 0x22A2}, {"turnstileright", 0x22A3}, {"twelveudash", 0x2013},
            {"threequartersemdash", 0x2014}, {"unionmulti", 0x228E}, {"unionsq", 0x2294}, {"vector", 0x20D7},
            {"weierstrass", 0x2118}, {"wreathproduct", 0x2240}, {"reflexsubset", 0x2286},
            {"reflexsuperset", 0x2287}, {"propersubset", 0x2282}, {"propersuperset", 0x2283},
            {"openbullet", 0x25E6}, {"bullet", 0x2022}, {"asteriskmath", 0x2217}, {"minusplus", 0x2213},
            {"periodcentered", 0x00B7}, {"dotlessj", 0x0237},
        };
        // A name entered twice keeps the later text, so the pieces and ligatures below would
        // override an entry of the table above.
        QHash<QString, QString> out;
        for (const auto &[name, c] : table)
            out.insert(QString::fromLatin1(name), QString::fromUcs4(&c, 1));
        for (const char *piece : {"cwm", "cwmascender", "cwmcapital", "perthousandzero", "suppress", "vextendsingle",
                 "vextenddouble", "arrowtp", "arrowbt", "arrowdbltp", "arrowdblbt", "arrowvertexdbl", "radicalbt",
                 "radicaltp", "radicalvertex", "bracehtipdownleft", "bracehtipdownright", "bracehtipupleft",
                 "bracehtipupright", "hatwide", "hatwider", "hatwidest", "tildewide", "tildewider", "tildewidest",
                 "tieaccentlowercase", "tieaccentcapital", "anglearc", "Orogate", "orogate"})
            out.insert(QString::fromLatin1(piece), QString());
        // Ligatures are spelled out as plain letters, "ffi" as three, so that words holding them
        // can be searched and compared.
        for (const char *ligature : {"ff", "fi", "fl", "ffi", "ffl"})
            out.insert(QString::fromLatin1(ligature), QString::fromLatin1(ligature));
        return out;
    }();
    return names;
}

// Tries the TeX names, then the standard list, then names that carry their code point in
// hexadecimal. An empty text and no value mean different things: the first is a known piece that
// adds no character, the second an unknown name, for which the caller may try something else.
std::optional<QString> lookUp(const QString &name, const StandardGlyphNames &standard)
{
    // The TeX names come first so that their choices, such as letters for ligatures, take
    // precedence over the standard list's.
    const auto tex = texNames().constFind(name);
    if (tex != texNames().cend())
        return *tex;
    // The standard list is an optional callback; without it the TeX names and the hexadecimal
    // forms still work.
    if (standard) {
        const char32_t c = standard(name.toLatin1().constData());
        // Zero is the callback's sign for a name it does not know, so the search goes on instead
        // of returning a null character.
        if (c != 0)
            return QString::fromUcs4(&c, 1);
    }
    // "uni2423", "uni00660069", "u1D44E"
    static const QRegularExpression uni(QStringLiteral("^uni((?:[0-9A-F]{4})+)$"));
    // Four to six digits make one code point here, while the "uni" form is read in groups of four.
    // The two cannot be confused, since "n" and "i" are no hexadecimal digits.
    static const QRegularExpression u(QStringLiteral("^u([0-9A-F]{4,6})$"));
    if (const auto m = uni.match(name); m.hasMatch()) {
        QString text;
        const QString hex = m.captured(1);
        // The pattern guarantees a multiple of four digits, so each step reads a full group:
        // "uni00660069" gives 0x0066 and 0x0069, the text "fi".
        for (qsizetype i = 0; i < hex.size(); i += 4) {
            const char32_t c = hex.mid(i, 4).toUInt(nullptr, 16);
            text += QString::fromUcs4(&c, 1);
        }
        return text;
    }
    if (const auto m = u.match(name); m.hasMatch()) {
        const char32_t c = m.captured(1).toUInt(nullptr, 16);
        // Six digits can exceed the last Unicode code point: "u110000" fits the pattern but is
        // refused here and ends as unknown.
        if (c <= 0x10FFFF)
            return QString::fromUcs4(&c, 1);
    }
    return std::nullopt;
}

} // namespace

// Looks the full name up first and falls back to its base name. "zero.taboldstyle" is read as
// "zero" and "parenleftbigg" as "parenleft", while "tieaccentlowercase.new" falls back to a known
// piece and gives an empty text. A caller must test for a value, not for a non-empty text, to tell
// a piece from an unknown name.
std::optional<QString> textOfGlyphName(const QString &name, const StandardGlyphNames &standard)
{
    // Both cases say nothing about the glyph. The empty name also arrives from encoding tables,
    // for codes without a glyph.
    if (name.isEmpty() || name == u".notdef")
        return std::nullopt;
    // The test is for a value, so the empty text of a piece is returned here and does not lead on
    // to the fallback.
    if (auto text = lookUp(name, standard))
        return text;
    // Variants: "zero.taboldstyle", "hyphen.alt", "acute.ts1"; the sizes of TeX's large symbols
    // ("parenleftbigg", "summationdisplay", "integraltext").
    QString base = name.section(u'.', 0, 0);
    // Anchored at the end, so "big" at the start of a name is left alone. "bigg" is removed whole,
    // since the match starting furthest left wins.
    static const QRegularExpression size(QStringLiteral("(Bigg|bigg|Big|big|display|text)$"));
    base.remove(size);
    // A base equal to the name has already failed above, and an empty base, as from a name
    // starting with a dot, has nothing to look up.
    if (base != name && !base.isEmpty())
        return lookUp(base, standard);
    return std::nullopt;
}

// Reads the code from names that merely number their glyphs: "a65" and "C0x41" both give 65. One
// or two letters may come before the number, so real names such as "one" do not match. The result
// is from 0 to 255, or -1 when the name has another form or its number is too large.
int codeOfNumericName(const QString &name)
{
    static const QRegularExpression decimal(QStringLiteral("^[A-Za-z]{1,2}(\\d{1,3})$"));
    static const QRegularExpression hex(QStringLiteral("^[A-Za-z]{1,2}0x([0-9A-Fa-f]{2})$"));
    bool ok = false;
    int code = -1;
    if (const auto m = hex.match(name); m.hasMatch())
        code = m.captured(1).toInt(&ok, 16);
    else if (const auto d = decimal.match(name); d.hasMatch())
        code = d.captured(1).toInt(&ok);
    // Three decimal digits reach 999, so "a300" matches the pattern but is turned down here. A
    // name that matched neither pattern leaves ok false and gives -1 as well.
    return ok && code >= 0 && code < 256 ? code : -1;
}

// Guesses the encoding from which codes occur, not how often. The tests run in a fixed order:
// symbol fonts, math italic, then text, and each relies on the earlier ones having failed. Codes
// 0x19, 0x61, 0x62 and 0x78 have three lower-case letters and no digit or punctuation, so 0x19
// marks them as math italic, where it is pi. With 0x2E added, the same font goes on to the text
// tests and ends as OT1, where 0x19 is the German sharp s.
TexEncoding texEncodingOf(const std::bitset<256> &codes, bool fixedWidth)
{
    // Both ends are included. It counts distinct codes, so the result is at most the width of the
    // range.
    auto count = [&](int from, int to) {
        int n = 0;
        for (int c = from; c <= to; ++c)
            n += codes.test(c) ? 1 : 0;
        return n;
    };
    // One listed code is enough, which lets a small subset with a single telling glyph be
    // recognised.
    auto any = [&](std::initializer_list<int> list) {
        return std::any_of(list.begin(), list.end(), [&](int c) { return codes.test(c); });
    };
    const int lower = count(0x61, 0x7A);
    const int upper = count(0x80, 0xFF);
    const bool digits = count(0x30, 0x39) > 0;
    // These are the exclamation and question marks, parentheses, comma, hyphen and full stop of
    // the text encodings. Math italic has its period and comma at 0x3A and 0x3B, so using them
    // does not make a formula font look like text.
    const bool textPunctuation = any({0x21, 0x28, 0x29, 0x2C, 0x2D, 0x2E, 0x3F});
    const int controls = count(0x00, 0x1F);
    // Up to two lower-case codes are tolerated, because symbol fonts have glyphs there too: 0x66
    // and 0x67 are the braces in cmsy.
    if (lower < 3 && !digits && !textPunctuation) {
        // Symbols: the text companion has its symbols above 127 (the bullet at 0x88), cmsy below.
        if (upper > 0)
            return TexEncoding::TS1;
        // A subset made up of nothing but letters is left undecided, since letters alone do not
        // point to a symbol font. Codes 0x61 and 0x62 give None, while 0x00 with 0x41, cmsy's
        // minus and A, has a code that is no letter and gives OMS.
        if (controls > 0 || count(0x20, 0x40) + count(0x5B, 0x7F) > 0)
            return size_t(lower + count(0x41, 0x5A)) == codes.count() ? TexEncoding::None : TexEncoding::OMS;
        // Reached by an empty set and by one of capitals alone, which cmsy shares with the text
        // encodings.
        return TexEncoding::None;
    }
    // Math italic: letters and Greek (codes where text encodings have only accents and rare
    // letters), with its own period and comma: no text punctuation or digits.
    if (!textPunctuation && !digits && any({0x12, 0x13, 0x14, 0x17, 0x18, 0x19, 0x1A, 0x20}))
        return TexEncoding::OML;
    // Text: T1 has its quotes, dashes and ligatures at 0x10-0x1F and letters above 127, OT1 its
    // ligatures at 0x0B-0x0F and dashes at 0x7B-0x7C.
    const int t1 = count(0x10, 0x11) + count(0x15, 0x16) + count(0x1B, 0x1F) + upper;
    // In T1 the codes 0x0B to 0x0F are accents and quotes and 0x7B and 0x7C a brace and a bar, so
    // these ranges speak for OT1. An "fi" at 0x0C and an en dash at 0x7B score 2 for OT1; the same
    // glyphs in T1, at 0x1C and 0x15, score 2 for T1.
    const int ot1 = count(0x0B, 0x0F) + count(0x7B, 0x7C);
    // A tie goes to OT1, including a font with no telling code. For letters and digits this
    // changes nothing, as both encodings have them at the same codes.
    if (t1 > ot1)
        return TexEncoding::T1;
    // The width matters for OT1 because its typewriter faces differ: 0x0B is "ff" in cmr but an up
    // arrow in cmtt, and 0x7B an en dash against a left brace.
    return fixedWidth ? TexEncoding::OT1Typewriter : TexEncoding::OT1;
}

// The name comes back in the spelling that textOfGlyphName understands. An empty result covers
// three cases alike: no encoding, a code outside the table and a code without a glyph.
QString texGlyphName(TexEncoding encoding, int code)
{
    // The lists are split on the first call and kept, so later calls cost one index into a list.
    static const QStringList ot1 = namesOf(ot1Names);
    static const QStringList ot1Typewriter = namesOf(ot1TypewriterNames);
    static const QStringList t1 = namesOf(t1Names);
    static const QStringList oml = namesOf(omlNames);
    static const QStringList oms = namesOf(omsNames);
    static const QStringList ts1 = namesOf(ts1Names);
    const QStringList *names = nullptr;
    switch (encoding) {
    case TexEncoding::None: return {};
    case TexEncoding::OT1: names = &ot1; break;
    case TexEncoding::OT1Typewriter: names = &ot1Typewriter; break;
    case TexEncoding::T1: names = &t1; break;
    case TexEncoding::OML: names = &oml; break;
    case TexEncoding::OMS: names = &oms; break;
    case TexEncoding::TS1: names = &ts1; break;
    }
    // The bound is the list's own size, because the tables differ in length: code 200 has a name
    // in T1 but lies outside OT1, which ends at 127.
    return code >= 0 && code < names->size() ? names->at(code) : QString();
}

// Judges a font's Unicode map by what it yields for the glyphs used. Mostly control characters
// condemn it in any case; mostly dingbats do so when the glyph names are mere numbers too, since a
// font with proper names may really hold dingbats.
bool toUnicodeUnusable(qsizetype glyphs, qsizetype controls, qsizetype dingbats, bool numericNames)
{
    // With no glyphs there is no evidence against the map, so it is kept.
    if (glyphs == 0)
        return false;
    // Doubling the count tests for more than half without division, and exactly half still passes:
    // of 10 glyphs, 5 controls leave the map usable and 6 do not.
    return 2 * controls > glyphs || (numericNames && 2 * dingbats > glyphs);
}

} // namespace velmo::server::conversion
