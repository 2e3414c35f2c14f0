/*
 * Converts between what is laid out on screen, a place in the text and a progress fraction. The
 * visible items yield a block and a character offset, from which the progress is computed, and the
 * same pair later yields the alignment to scroll back to. Saving and restoring both assume evenly
 * spread characters, so a change to one estimate must be matched in the other.
 */
#include "reading/reading_position.h"

#include <algorithm>
#include <cmath>

namespace velmo {

qint64 addressableLength(const Block &block)
{
    if (block.isMedia() || !block.text)
        return 0;
    return block.text->size();
}

qint64 clampBlockIndex(const ArticleContent &content, qint64 index)
{
    if (content.blocks.isEmpty())
        return 0;
    return std::clamp<qint64>(index, 0, content.blocks.size() - 1);
}

double percentAt(const ArticleContent &content, qint64 blockIndex, qint64 charOffset)
{
    if (content.totalWeight <= 0 || content.blocks.isEmpty())
        return 0.0;
    const qint64 k = clampBlockIndex(content, blockIndex);
    // Summed as reals: weights come from a file and must not overflow an integer sum.
    double before = 0;
    for (qint64 i = 0; i < k; ++i)
        before += double(content.blocks[i].weight);
    const Block &block = content.blocks[k];
    const double inside
        = block.isMedia() ? 0.0 : double(std::clamp<qint64>(charOffset, 0, std::max<qint64>(block.weight, 0)));
    // With weights 100 and 300 and a total of 400, offset 50 in block 1 gives (100 + 50) / 400 =
    // 0.375. The clamp covers a stored total that is smaller than the sum of the weights.
    return std::clamp((before + inside) / double(content.totalWeight), 0.0, 1.0);
}

bool reachedEnd(const ArticleContent &content, const QList<VisibleItem> &items)
{
    if (content.blocks.isEmpty())
        return true;
    const qint64 last = content.blocks.size() - 1;
    return std::any_of(items.begin(), items.end(),
        [last](const VisibleItem &item) { return item.index == last && item.trailing <= 1.0; });
}

std::optional<ReadingPosition> positionFromVisible(const ArticleContent &content, const QList<VisibleItem> &items)
{
    const VisibleItem *top = nullptr;
    for (const VisibleItem &item : items) {
        if (item.trailing > 0 && (!top || item.index < top->index))
            top = &item;
    }
    if (!top)
        return std::nullopt;
    const qint64 k = clampBlockIndex(content, top->index);
    // Without blocks k is 0 but names no block, so this must return before blocks[k] is read.
    if (content.blocks.isEmpty())
        return ReadingPosition{0, 0};

    const double height = top->trailing - top->leading;
    // A block from -0.5 to 1.5 has height 2 and is scrolled past by 0.25, so 200 characters give
    // offset 50. A block starting at or below the viewport's top gives 0.
    const double scrolledPast = top->leading < 0 && height > 0 ? std::clamp(-top->leading / height, 0.0, 1.0) : 0.0;
    const qint64 length = addressableLength(content.blocks[k]);
    return ReadingPosition{k, qint64(std::round(scrolledPast * double(length)))};
}

double restoreAlignment(const ArticleContent &content, qint64 blockIndex, qint64 charOffset, const VisibleItem &item)
{
    if (content.blocks.isEmpty())
        return 0.0;
    const qint64 length = addressableLength(content.blocks[clampBlockIndex(content, blockIndex)]);
    if (length == 0 || charOffset <= 0)
        return 0.0;
    const double before = double(std::min(charOffset, length)) / double(length);
    // The inverse of the estimate in positionFromVisible: offset 50 of 200 in a block of height 2
    // gives -0.25 * 2 = -0.5.
    return -before * (item.trailing - item.leading);
}

} // namespace velmo
