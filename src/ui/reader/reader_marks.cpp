/*
 * Computes the ranges the reader paints. Each excerpt and highlight is first placed on the
 * original text, then carried to the translation if one is given, and finally split by block. That
 * order matters because stored anchors count offsets in the original. The caller owns the cache of
 * searches and passes it again at the next refresh.
 */
#include "reader_marks.h"

#include "reading/anchor.h"
#include "reading/translation.h"

namespace velmo {

quint32 highlightMarkColor(ReaderTheme theme)
{
    // The alpha of 0x66 lets 60% of the dark page show through; the other themes get an opaque
    // colour.
    return theme == ReaderTheme::dark ? 0x66FFD54Au : 0xFFFFE58Au;
}

quint32 excerptMarkColor(ReaderTheme theme)
{
    return theme == ReaderTheme::dark ? 0x4D48E5C2u : 0xFFC7F5E8u;
}

namespace {

void addMark(BlockMarks &marks, const ArticleContent &shown, const ArticleTranslation *translation,
    std::optional<Anchor> anchor, quint32 color, const std::optional<QString> &highlightId)
{
    if (!anchor)
        return;
    if (translation)
        anchor = translation->toTranslated(*anchor);
    // An end past the last block is cut to it; with no blocks `last` is -1 and the loop does not
    // run.
    const qint64 last = std::min<qint64>(anchor->endBlock, shown.blocks.size() - 1);
    for (qint64 i = std::max<qint64>(anchor->startBlock, 0); i <= last; ++i) {
        const qint64 length = shown.blocks.at(i).textOrEmpty().size();
        // Clamped to the block: a stored anchor may point past a text that since got shorter.
        const qint64 start = std::clamp<qint64>(i == anchor->startBlock ? anchor->startOffset : 0, 0, length);
        // An anchor from block 2, offset 10 to block 4, offset 5 marks block 2 from 10 to its end,
        // block 3 whole and block 4 from 0 to 5.
        const qint64 end = std::clamp<qint64>(i == anchor->endBlock ? anchor->endOffset : length, 0, length);
        // Checked before marks[i], which would otherwise create an empty entry for the block.
        if (start < end)
            marks[i].append(BlockMark{start, end, color, highlightId});
    }
}

std::optional<Anchor> placed(
    const ArticleContent &original, const Anchor &stored, const QString &text, RefoundAnchors *refound)
{
    if (normalize(text).text.isEmpty())
        return std::nullopt; // nothing to show, nor to find again
    if (!refound)
        return refindAnchor(original, stored, text);
    if (normalize(textAt(original, stored)).text == normalize(text).text)
        return stored; // still in place: no search
    const QString key = QStringLiteral("%1:%2:%3:%4:%5")
                            .arg(stored.startBlock)
                            .arg(stored.startOffset)
                            .arg(stored.endBlock)
                            .arg(stored.endOffset)
                            .arg(text);
    const auto known = refound->constFind(key);
    if (known != refound->constEnd())
        return *known;
    // A failed search is kept too, as nullopt, so a text that is gone does not cost a walk through
    // the article at each refresh.
    const std::optional<Anchor> found = refindAnchor(original, stored, text);
    refound->insert(key, found);
    return found;
}

} // namespace

BlockMarks computeMarks(const ArticleContent &original, const ArticleContent &shown,
    const ArticleTranslation *translation, const QList<Excerpt> &excerpts, const QList<Highlight> &highlights,
    ReaderTheme theme, RefoundAnchors *refound)
{
    BlockMarks marks;
    for (const Excerpt &excerpt : excerpts)
        addMark(marks, shown, translation, placed(original, excerpt.anchor, excerpt.text, refound),
            excerptMarkColor(theme), std::nullopt);
    for (const Highlight &highlight : highlights)
        addMark(marks, shown, translation, placed(original, highlight.anchor, highlight.text, refound),
            highlightMarkColor(theme), highlight.id);
    return marks;
}

} // namespace velmo
