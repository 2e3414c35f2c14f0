/*
 * Reads a sentence-aligned translation and maps offsets and anchors between the original text and
 * the translated one. A conversion finds the sentence that holds the offset on one side and goes
 * the same fraction of the way into its counterpart. Anchors convert each end that way, then snap
 * to whole words or, on the way back to the original, optionally to whole sentences. Start and end
 * offsets are treated differently throughout, because an offset on the border of two sentences
 * belongs to the later one as a start and to the earlier one as an end.
 */
#include "reading/translation.h"

#include "reading/anchor.h"

#include <algorithm>
#include <cmath>

namespace velmo {

using namespace json;

namespace {

// The segments of a block, or null when the block has no entry.
const QList<AlignedSentence> *segmentsOf(const QList<QList<AlignedSentence>> &sentences, qint64 block)
{
    if (block < 0 || block >= sentences.size())
        return nullptr;
    return &sentences[block];
}

// The first segment whose [from, to) side holds a start offset (or whose (from, to] side holds an
// end offset); when none does, the last segment for an offset past the first segment's start, else
// the first segment. `segments` must not be empty.
template <typename From>
const AlignedSentence &pick(const QList<AlignedSentence> &segments, qint64 offset, bool isEnd, From from)
{
    for (const AlignedSentence &segment : segments) {
        const auto [start, end] = from(segment);
        // With segments [0, 10) and [10, 20), offset 10 picks the second as a start and the first
        // as an end.
        if (isEnd ? (start < offset && offset <= end) : (start <= offset && offset < end))
            return segment;
    }
    // An end offset equal to the first segment's start matches no segment, as its left side is
    // open, and gets the first one here.
    return from(segments.first()).first < offset ? segments.last() : segments.first();
}

// Whether offset `i` falls inside one character: between the halves of a surrogate pair, or
// before a combining mark that belongs to the preceding character.
bool splitsCharacter(const QString &text, qint64 i)
{
    // Both ends of the text count as character borders. This keeps text[i] and text[i - 1] in
    // range and stops the loops that call this function.
    if (i <= 0 || i >= text.size())
        return false;
    return (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()) || text[i].isMark();
}

QString blockText(const ArticleContent &content, qint64 block)
{
    // A block out of range reads as empty text, for which the snap functions clamp the offset to
    // 0.
    if (block < 0 || block >= content.blocks.size())
        return QString();
    return content.blocks[block].textOrEmpty();
}

} // namespace

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-');
}

qint64 snapStart(const QString &text, qint64 i)
{
    const qint64 length = text.size();
    if (length == 0 || i <= 0 || i > length)
        return std::clamp<qint64>(i, 0, length);
    // A start never falls inside a character (a surrogate pair, a letter and its accents).
    while (splitsCharacter(text, i))
        --i;
    // Moves only when the characters on both sides are word characters, so a start already at a
    // word's beginning stays. In "foo bar", 5 goes back to 4, while 3 stays here and the white
    // space step below takes it to 4.
    while (i > 0 && i < length && isWordCharacter(text[i]) && isWordCharacter(text[i - 1]))
        --i;
    while (splitsCharacter(text, i))
        --i;
    while (i < length && isWhiteSpace(text[i]))
        ++i;
    return i;
}

qint64 snapEnd(const QString &text, qint64 i)
{
    const qint64 length = text.size();
    // An end of 0 has no character before it, and the word loop below reads text[i - 1] without a
    // test of its own.
    if (length == 0 || i < 1 || i > length)
        return std::clamp<qint64>(i, 0, length);
    // An end never falls inside a character (a surrogate pair, a letter and its accents).
    while (splitsCharacter(text, i))
        ++i;
    // In "foo bar", 5 moves on to 7. An end of 4, just after the space, does not take in "bar";
    // the last loop brings it back to 3.
    while (i < length && isWordCharacter(text[i]) && isWordCharacter(text[i - 1]))
        ++i;
    // A combining mark is not a word character, so the word loop stops in front of it. This second
    // pass carries the end over the mark, so that a final letter keeps its accent.
    while (splitsCharacter(text, i))
        ++i;
    while (i > 0 && isWhiteSpace(text[i - 1]))
        --i;
    return i;
}

ArticleTranslation ArticleTranslation::fromJson(const Json &json)
{
    requireObject(json, "translation");
    ArticleTranslation translation;
    translation.title = optionalString(json, "title");
    translation.convertedAt = optionalInteger(json, "converted_at");
    const Json *blocks = member(json, "blocks");
    if (!blocks)
        throw DecodeError("missing \"blocks\"");
    if (!blocks->is_array())
        throw DecodeError("\"blocks\" must be a list");
    translation.texts.reserve(qsizetype(blocks->size()));
    translation.sentences.reserve(qsizetype(blocks->size()));
    // Each entry adds one element to both lists, even when it has no text, so the two stay the
    // same length and an entry's position is its block number.
    for (const Json &entry : *blocks) {
        requireObject(entry, "translation block");
        translation.texts.append(optionalString(entry, "text"));
        const Json *segments = member(entry, "sentences");
        if (!segments)
            throw DecodeError("missing \"sentences\"");
        if (!segments->is_array())
            throw DecodeError("\"sentences\" must be a list");
        QList<AlignedSentence> aligned;
        aligned.reserve(qsizetype(segments->size()));
        for (const Json &segment : *segments) {
            if (!segment.is_array() || segment.size() != 4)
                throw DecodeError("every element of \"sentences\" must be a list of four integers");
            // The four integers are, in order, the original start and end and the translated start
            // and end. Only their type is checked here, not their order or range, so users of the
            // offsets must allow for odd values.
            aligned.append({asInteger(segment[0], "sentences"), asInteger(segment[1], "sentences"),
                asInteger(segment[2], "sentences"), asInteger(segment[3], "sentences")});
        }
        translation.sentences.append(std::move(aligned));
    }
    return translation;
}

ArticleTranslation ArticleTranslation::parse(const QByteArray &bytes)
{
    return fromJson(json::parse(bytes));
}

ArticleContent ArticleTranslation::apply(const ArticleContent &original) const
{
    ArticleContent translated;
    translated.title = title ? title : original.title;
    translated.totalWeight = original.totalWeight;
    translated.blocks.reserve(original.blocks.size());
    for (const Block &block : original.blocks) {
        // The text is looked up by the index the block carries, not by its place in the list. A
        // block beyond the translation's end or without a translated text is copied as it is.
        if (block.index >= 0 && block.index < texts.size() && texts[block.index]) {
            Block copy = block;
            copy.text = texts[block.index];
            translated.blocks.append(std::move(copy));
        } else {
            translated.blocks.append(block);
        }
    }
    return translated;
}

qint64 ArticleTranslation::convert(qint64 block, qint64 offset, bool isEnd, Direction direction) const
{
    const QList<AlignedSentence> *segments = segmentsOf(sentences, block);
    // Without alignment the offset passes through unchanged.
    if (!segments || segments->isEmpty())
        return offset;
    const bool toTranslation = direction == Direction::toTranslation;
    const auto from = [toTranslation](const AlignedSentence &s) {
        return toTranslation ? std::pair(s.originalStart, s.originalEnd)
                             : std::pair(s.translatedStart, s.translatedEnd);
    };
    const AlignedSentence &segment = pick(*segments, offset, isEnd, from);
    const auto [fromStart, fromEnd] = from(segment);
    const qint64 toStart = toTranslation ? segment.translatedStart : segment.originalStart;
    const qint64 toEnd = toTranslation ? segment.translatedEnd : segment.originalEnd;
    // In reals: offsets come from a file, and their differences must not overflow.
    const double fraction = fromEnd == fromStart
        ? 0.0
        : std::clamp((double(offset) - double(fromStart)) / (double(fromEnd) - double(fromStart)), 0.0, 1.0);
    // A sentence [10, 30) aligned with [12, 52) sends offset 15 to fraction 0.25 and so to 12 +
    // 0.25 * 40 = 22. Offsets outside the picked sentence land on its nearer edge, and an empty
    // source sentence maps to the start of its counterpart.
    const double result = std::round(double(toStart) + fraction * (double(toEnd) - double(toStart)));
    constexpr double limit = 9.0e18; // inside the range of qint64
    // Converting a real outside the range of qint64 to an integer is undefined, hence the clamp
    // before the cast.
    return qint64(std::clamp(result, -limit, limit));
}

qint64 ArticleTranslation::toTranslatedOffset(qint64 block, qint64 offset) const
{
    // The offset counts as a start, so one on a sentence border goes with the sentence that begins
    // there.
    return convert(block, offset, false, Direction::toTranslation);
}

qint64 ArticleTranslation::toOriginalOffset(qint64 block, qint64 offset) const
{
    return convert(block, offset, false, Direction::toOriginal);
}

Anchor ArticleTranslation::toTranslated(const Anchor &anchor) const
{
    qint64 start = convert(anchor.startBlock, anchor.startOffset, false, Direction::toTranslation);
    qint64 end = convert(anchor.endBlock, anchor.endOffset, true, Direction::toTranslation);
    // Snapping needs the translated text; for a block without one the converted offset is kept as
    // it is.
    if (anchor.startBlock >= 0 && anchor.startBlock < texts.size() && texts[anchor.startBlock])
        start = snapStart(*texts[anchor.startBlock], start);
    if (anchor.endBlock >= 0 && anchor.endBlock < texts.size() && texts[anchor.endBlock])
        end = snapEnd(*texts[anchor.endBlock], end);
    // Snapping can make the ends cross when an anchor holds only white space. In "a  b" with two
    // spaces, start 1 moves on to 3 and end 2 back to 1, so the result collapses to an empty
    // anchor at 3. Offsets in different blocks are not comparable and are left alone.
    if (anchor.startBlock == anchor.endBlock && end < start)
        end = start;
    return {anchor.startBlock, start, anchor.endBlock, end};
}

Anchor ArticleTranslation::toOriginal(const Anchor &anchor, const ArticleContent &original, bool wholeSentences) const
{
    qint64 start = convert(anchor.startBlock, anchor.startOffset, false, Direction::toOriginal);
    qint64 end = convert(anchor.endBlock, anchor.endOffset, true, Direction::toOriginal);
    const QString endText = blockText(original, anchor.endBlock);
    if (!wholeSentences) {
        start = snapStart(blockText(original, anchor.startBlock), start);
        end = snapEnd(endText, end);
    } else {
        // The offsets are already on the original side here, which is the side sentenceAt
        // searches. A block without alignment keeps its converted offset.
        if (const auto first = sentenceAt(anchor.startBlock, start, false))
            start = first->originalStart;
        if (const auto last = sentenceAt(anchor.endBlock, end, true)) {
            end = last->originalEnd;
            // The sentence's end comes from the file and may lie beyond the text, so it is
            // compared with the text's size before a character is read. The trimming stops at the
            // sentence's start, even if the sentence is all white space.
            while (end > last->originalStart && end <= endText.size() && end > 0 && isWhiteSpace(endText[end - 1]))
                --end;
        }
    }
    if (anchor.startBlock == anchor.endBlock && end < start)
        end = start;
    return {anchor.startBlock, start, anchor.endBlock, end};
}

std::optional<AlignedSentence> ArticleTranslation::sentenceAt(qint64 block, qint64 offset, bool isEnd) const
{
    const QList<AlignedSentence> *segments = segmentsOf(sentences, block);
    if (!segments || segments->isEmpty())
        return std::nullopt;
    return pick(
        *segments, offset, isEnd, [](const AlignedSentence &s) { return std::pair(s.originalStart, s.originalEnd); });
}

} // namespace velmo
