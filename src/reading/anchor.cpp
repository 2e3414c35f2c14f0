#include "reading/anchor.h"

#include <algorithm>

namespace velmo {

namespace {

constexpr char16_t bullet = u'\u2022';

// The white-space class of regular expressions: the trim set without U+0085.
bool isPatternSpace(QChar c)
{
    return c.unicode() != 0x0085 && isWhiteSpace(c);
}

// The article's block texts joined by line feeds, with where each block starts in the join.
struct FlatText
{
    QString raw;
    QList<qsizetype> starts;
};

FlatText flatten(const ArticleContent &content)
{
    FlatText flat;
    qsizetype size = content.blocks.isEmpty() ? 0 : content.blocks.size() - 1;
    for (const Block &block : content.blocks)
        size += block.textOrEmpty().size();
    flat.raw.reserve(size);
    flat.starts.reserve(content.blocks.size());
    for (const Block &block : content.blocks) {
        if (!flat.starts.isEmpty())
            flat.raw += QLatin1Char('\n');
        flat.starts.append(flat.raw.size());
        flat.raw += block.textOrEmpty();
    }
    return flat;
}

// The last block whose start is at or before `position` in the flat text.
qsizetype blockAt(const QList<qsizetype> &starts, qsizetype position)
{
    const auto it = std::upper_bound(starts.begin(), starts.end(), position);
    return qsizetype(it - starts.begin()) - 1;
}

} // namespace

bool isWhiteSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= 0x00A0)
        return (u >= 0x0009 && u <= 0x000D) || u == 0x0020 || u == 0x0085 || u == 0x00A0;
    return u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F
        || u == 0x3000 || u == 0xFEFF;
}

NormalizedText normalize(const QString &text)
{
    // Written through raw pointers into buffers sized for the worst case, then cut to length:
    // this runs over whole articles on every search.
    const qsizetype n = text.size();
    NormalizedText result;
    result.text.resize(n);
    result.map.resize(n);
    const QChar *in = text.constData();
    QChar *out = result.text.data();
    qsizetype *map = result.map.data();
    qsizetype size = 0;
    bool afterSpace = true;
    for (qsizetype i = 0; i < n; ++i) {
        if (!isWhiteSpace(in[i])) {
            out[size] = in[i];
            map[size++] = i;
            afterSpace = false;
        } else if (!afterSpace) {
            out[size] = QLatin1Char(' ');
            map[size++] = i;
            afterSpace = true;
        }
    }
    if (size > 0 && out[size - 1] == QLatin1Char(' '))
        --size;
    result.text.truncate(size);
    result.map.resize(size);
    return result;
}

QString cleanSelection(const QString &selection)
{
    // Replaces every match of (^|\n)\s*•\s by its group: the white space before a line's bullet,
    // the bullet and the one white-space character after it go; the line feed stays.
    QString cleaned;
    cleaned.reserve(selection.size());
    const qsizetype n = selection.size();
    qsizetype p = 0;
    while (p < n) {
        const bool atStart = p == 0;
        if (atStart || selection[p] == QLatin1Char('\n')) {
            qsizetype q = atStart ? 0 : p + 1;
            while (q < n && isPatternSpace(selection[q]))
                ++q;
            if (q + 1 < n && selection[q] == QChar(bullet) && isPatternSpace(selection[q + 1])) {
                if (!atStart)
                    cleaned += QLatin1Char('\n');
                p = q + 2;
                continue;
            }
        }
        cleaned += selection[p];
        ++p;
    }
    return normalize(cleaned).text;
}

std::optional<Anchor> anchorFor(
    const ArticleContent &content, const QString &text, qint64 hint, const std::optional<QSet<qint64>> &onlyBlocks)
{
    const QString query = cleanSelection(text);
    if (query.isEmpty())
        return std::nullopt;

    const FlatText flat = flatten(content);
    const NormalizedText normalized = normalize(flat.raw);
    // Moving a hint that lies outside the article onto its nearest block keeps the order of all
    // distances, and keeps a far-off or corrupt hint from overflowing or exceeding the start value.
    hint = std::clamp<qint64>(hint, 0, std::max<qint64>(content.blocks.size() - 1, 0));

    constexpr qint64 farAway = qint64(1) << 30;
    qint64 bestDistance = farAway;
    bool tie = false;
    std::optional<Anchor> best;
    for (qsizetype a = normalized.text.indexOf(query); a >= 0; a = normalized.text.indexOf(query, a + 1)) {
        const qsizetype rawStart = normalized.map[a];
        const qsizetype startBlock = blockAt(flat.starts, rawStart);
        if (onlyBlocks && !onlyBlocks->contains(startBlock))
            continue;
        const qsizetype rawLast = normalized.map[a + query.size() - 1];
        const qsizetype endBlock = blockAt(flat.starts, rawLast + 1);
        const qint64 distance = std::abs(qint64(startBlock) - hint);
        if (distance < bestDistance) {
            bestDistance = distance;
            tie = false;
            best
                = Anchor{startBlock, rawStart - flat.starts[startBlock], endBlock, rawLast - flat.starts[endBlock] + 1};
        } else if (distance == bestDistance) {
            tie = true;
        }
    }
    if (tie)
        return std::nullopt;
    return best;
}

QString textAt(const ArticleContent &content, const Anchor &anchor)
{
    if (anchor.startBlock < 0 || anchor.endBlock >= content.blocks.size() || anchor.endBlock < anchor.startBlock)
        return QString();
    QString result;
    for (qint64 k = anchor.startBlock; k <= anchor.endBlock; ++k) {
        const QString text = content.blocks[k].textOrEmpty();
        const qint64 length = text.size();
        const qint64 from = k == anchor.startBlock ? anchor.startOffset : 0;
        const qint64 to = k == anchor.endBlock ? anchor.endOffset : length;
        if (from < 0 || to > length || to < from)
            return QString();
        if (k > anchor.startBlock)
            result += QLatin1Char('\n');
        result += QStringView(text).sliced(from, to - from);
    }
    return result;
}

std::optional<Anchor> refindAnchor(const ArticleContent &content, const Anchor &stored, const QString &storedText)
{
    if (normalize(textAt(content, stored)).text == normalize(storedText).text)
        return stored;
    return anchorFor(content, storedText, stored.startBlock);
}

} // namespace velmo
