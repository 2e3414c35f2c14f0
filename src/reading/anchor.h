#pragma once

// Text anchors: turning a selected text into an anchor by searching the article, reading back the
// text an anchor covers, and the white-space normalisation under which the two are compared.

#include "data/annotations.h"
#include "reading/content.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace velmo {

// The code units that a standard trim removes: U+0009-U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF.
[[nodiscard]] bool isWhiteSpace(QChar c);

// A text with its white space collapsed, and for every code unit of it the index in the input it
// came from.
struct NormalizedText
{
    QString text;
    QList<qsizetype> map;

    friend bool operator==(const NormalizedText &, const NormalizedText &) = default;
};

// Drops leading and trailing white space and turns every inner run of white space (line feeds
// included) into one space mapped to the run's first code unit.
[[nodiscard]] NormalizedText normalize(const QString &text);

// A selection made comparable with article text: list bullets drawn beside list items ("•" at the
// start of a line, with the white space around it) removed, then normalised.
[[nodiscard]] QString cleanSelection(const QString &selection);

// Finds `text` in the article regardless of line breaks, block boundaries and repeated spaces, and
// returns the anchor of its exact raw characters. Of several occurrences the one whose start block
// is nearest to `hint` wins; two equally near ones make the text ambiguous (none). With
// `onlyBlocks`, occurrences starting in other blocks are ignored.
[[nodiscard]] std::optional<Anchor> anchorFor(const ArticleContent &content, const QString &text, qint64 hint,
    const std::optional<QSet<qint64>> &onlyBlocks = std::nullopt);

// The text an anchor covers, one piece per block joined with line feeds; "" when any block or
// offset is out of range.
[[nodiscard]] QString textAt(const ArticleContent &content, const Anchor &anchor);

// Where to paint a stored highlight or excerpt: its anchor while it still covers the stored text
// (compared normalised), else the text searched again near the stored start block; none when it
// cannot be found unambiguously.
[[nodiscard]] std::optional<Anchor> refindAnchor(
    const ArticleContent &content, const Anchor &stored, const QString &storedText);

} // namespace velmo
