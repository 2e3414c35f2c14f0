#pragma once

// Reading position: what the reader's list reports as visible becomes (block, offset); a position
// becomes a progress fraction; a stored position becomes the alignment that scrolls back to its line.
// Pure functions over the content, keeping no state.

#include "reading/content.h"

#include <QList>

#include <optional>

namespace velmo {

// One laid-out list item: the block `index` and its top and bottom edges as fractions of the
// viewport height from the viewport's top (0 = top edge, 1 = bottom edge, negative = above).
struct VisibleItem
{
    qint64 index = 0;
    double leading = 0;
    double trailing = 0;

    friend bool operator==(const VisibleItem &, const VisibleItem &) = default;
};

// A place in the original text: block index and UTF-16 offset into that block's text.
struct ReadingPosition
{
    qint64 blockIndex = 0;
    qint64 charOffset = 0;

    friend bool operator==(const ReadingPosition &, const ReadingPosition &) = default;
};

// Characters of a block that a position can address: 0 for media and for no text.
[[nodiscard]] qint64 addressableLength(const Block &block);

// 0 for no blocks, else `index` clamped to the block range.
[[nodiscard]] qint64 clampBlockIndex(const ArticleContent &content, qint64 index);

// Progress in [0, 1]: the weight of the blocks before the position plus one unit per character
// inside a text block (capped at its weight), over the total weight.
[[nodiscard]] double percentAt(const ArticleContent &content, qint64 blockIndex, qint64 charOffset);

// Whether the bottom of the last block is inside the viewport (always true without blocks).
[[nodiscard]] bool reachedEnd(const ArticleContent &content, const QList<VisibleItem> &items);

// The topmost block still on screen and the character at the viewport's top, estimated by
// assuming characters spread evenly over the block's height. None when nothing is on screen.
[[nodiscard]] std::optional<ReadingPosition> positionFromVisible(
    const ArticleContent &content, const QList<VisibleItem> &items);

// The alignment (top edge of block `blockIndex` as a fraction of the viewport) that puts the line
// holding `charOffset` at the top of the viewport; `item` is that block as laid out.
[[nodiscard]] double restoreAlignment(
    const ArticleContent &content, qint64 blockIndex, qint64 charOffset, const VisibleItem &item);

} // namespace velmo
