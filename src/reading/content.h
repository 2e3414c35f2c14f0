#pragma once

// An article as the server converts it: a flat list of blocks (headings, body text, list items,
// captions, program code, footnotes and media), read from the article's content file. Reading positions, anchors and
// translations address it as (block index, UTF-16 offset into the block's text).

#include "data/json.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmo {

struct Block
{
    qint64 index = 0;
    QString type;
    std::optional<QString> text; // none reads as ""
    std::optional<QString> image; // file name inside the article's assets directory
    std::optional<qint64> level;
    std::optional<qint64> page;
    qint64 weight = 0;
    std::optional<QString> language; // code: the program's language, when the server knows it
    std::optional<QString> marker; // footnote: its marker as printed ("1", "*"), not part of `text`

    // Figures, tables and equations: drawn as images, no addressable characters.
    [[nodiscard]] bool isMedia() const;
    // The text positions count in: none for media, whose text (a table's cells) is for search.
    [[nodiscard]] QString textOrEmpty() const { return isMedia() ? QString() : text.value_or(QString()); }

    // Strict: a missing required key or a value of the wrong JSON type throws DecodeError.
    [[nodiscard]] static Block fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
    friend bool operator==(const Block &, const Block &) = default;
};

struct ArticleContent
{
    std::optional<QString> title;
    qint64 totalWeight = 0;
    QList<Block> blocks;

    // Strict: nothing is repaired or defaulted; any wrong shape throws DecodeError.
    [[nodiscard]] static ArticleContent fromJson(const Json &json);
    // Parses the bytes of a content file; malformed JSON or a wrong shape throws DecodeError.
    [[nodiscard]] static ArticleContent parse(const QByteArray &bytes);
    [[nodiscard]] Json toJson() const;
    friend bool operator==(const ArticleContent &, const ArticleContent &) = default;
};

// One coloured range painted over a block's text: [start, end) in UTF-16 code units. `color` is
// 0xAARRGGBB (the layout of QRgb, so QColor::fromRgba reads it). A highlight carries its id and is
// tappable; a saved excerpt has none.
struct BlockMark
{
    qint64 start = 0;
    qint64 end = 0;
    quint32 color = 0;
    std::optional<QString> highlightId;

    friend bool operator==(const BlockMark &, const BlockMark &) = default;
};

// A run of a block's text, [start, end), with the mark that paints it (none: plain text).
struct MarkedSegment
{
    qint64 start = 0;
    qint64 end = 0;
    std::optional<BlockMark> mark;

    // A segment painted by a highlight answers taps with that highlight's id.
    [[nodiscard]] bool isTappable() const { return mark && mark->highlightId.has_value(); }
    friend bool operator==(const MarkedSegment &, const MarkedSegment &) = default;
};

// Cuts a text of `length` code units into the runs that `marks` paint. Without marks the whole text
// is one plain run. Otherwise every mark boundary, clamped to [0, length], is a cut point; each
// non-empty run between neighbouring cuts is painted by the first covering mark that belongs to a
// highlight, else by the first covering mark, else by none. Marks that are empty after clamping, or
// reversed, paint nothing. The runs cover [0, length) in order.
[[nodiscard]] QList<MarkedSegment> segmentMarks(qint64 length, const QList<BlockMark> &marks);

} // namespace velmo
