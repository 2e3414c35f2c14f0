#pragma once

// What a font's name and descriptor say about its face: bold, italic, fixed width (code), math.
// Names are the PDF's base font names, with or without a subset prefix ("ABCDEF+CMBX10").

#include <QString>

namespace velmo::server::conversion {

struct FontTraits
{
    bool bold = false;
    bool italic = false;
    bool monospace = false;
    bool math = false; // a font of formulas: TeX's math italic, symbols and extension, AMS symbols

    bool operator==(const FontTraits &) const = default;
};

// `descriptor` holds the flags of the font's descriptor when it has one (many embedded TeX fonts do
// not set them); the name decides where they are silent.
[[nodiscard]] FontTraits fontTraitsOf(const QString &fontName, const FontTraits &descriptor = {});

} // namespace velmo::server::conversion
