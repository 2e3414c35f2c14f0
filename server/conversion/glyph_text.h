#pragma once

// The text of a font's glyphs where the font says nothing usable about it: no ToUnicode map, or one
// that gives control characters or reads the glyphs' names as ZapfDingbats'. A glyph is read by its
// name (the Adobe Glyph List, "uniXXXX", TeX's own names), else, when the names are only the codes
// (the bitmap Type 3 fonts of older TeX: "a14"), by the TeX font encoding the font's glyph set shows
// (OT1, its typewriter variant, T1, OML, OMS, TS1).

#include <QString>
#include <QStringView>

#include <bitset>
#include <functional>
#include <optional>

namespace velmo::server::conversion {

enum class TexEncoding { None, OT1, OT1Typewriter, T1, OML, OMS, TS1 };

// A glyph name as the standard list knows it (poppler's table), or 0.
using StandardGlyphNames = std::function<char32_t(const char *name)>;

// The text a glyph name stands for: empty for pieces that draw no character of their own (parts of
// large delimiters, the compound word mark); nullopt for names that say nothing ("a14", "g31").
// Ligatures are written as their letters.
[[nodiscard]] std::optional<QString> textOfGlyphName(const QString &name, const StandardGlyphNames &standard);

// The code a name made only of a code stands for ("a14", "g31", "c0x1C" -> 14, 31, 28), or -1.
[[nodiscard]] int codeOfNumericName(const QString &name);

// The TeX encoding a font's glyph set (its codes) is in, `fixedWidth` when all its glyphs are
// equally wide; None when nothing in the set tells one.
[[nodiscard]] TexEncoding texEncodingOf(const std::bitset<256> &codes, bool fixedWidth);

// The glyph name of a code in a TeX encoding, empty where it has none.
[[nodiscard]] QString texGlyphName(TexEncoding encoding, int code);

[[nodiscard]] constexpr bool isControlCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Whether a ToUnicode map's answers are no use: most of the font's glyphs mapped to control
// characters, or, in a font whose glyph names are only its codes, into the Dingbats block (a map
// made by reading "a14" as ZapfDingbats' glyph a14).
[[nodiscard]] bool toUnicodeUnusable(qsizetype glyphs, qsizetype controls, qsizetype dingbats, bool numericNames);

} // namespace velmo::server::conversion
