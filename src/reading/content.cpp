/*
 * Converts article content between JSON and its structs, and splits a block's text at the borders
 * of the marks on it. Decoding runs from the bytes through ArticleContent to each Block, and an
 * exception from one block abandons the whole article. Splitting is separate from decoding and
 * works on offsets alone, without seeing the text.
 */
#include "reading/content.h"

#include <algorithm>

namespace velmo {

using namespace json;

bool Block::isMedia() const
{
    return type == QLatin1String("equation") || type == QLatin1String("figure") || type == QLatin1String("table");
}

Block Block::fromJson(const Json &json)
{
    requireObject(json, "block");
    Block block;
    block.index = requiredInteger(json, "index");
    block.type = requiredString(json, "type");
    block.text = optionalString(json, "text");
    block.image = optionalString(json, "image");
    block.level = optionalInteger(json, "level");
    block.page = optionalInteger(json, "page");
    block.weight = requiredInteger(json, "weight");
    block.language = optionalString(json, "language");
    block.marker = optionalString(json, "marker");
    return block;
}

Json Block::toJson() const
{
    Json json{{"index", index}, {"type", toStd(type)}, {"text", fromOptional(text)}, {"image", fromOptional(image)},
        {"level", fromOptional(level)}, {"page", fromOptional(page)}, {"weight", weight}};
    // The keys of code and footnotes only where a block has them.
    if (language)
        json["language"] = toStd(*language);
    if (marker)
        json["marker"] = toStd(*marker);
    return json;
}

ArticleContent ArticleContent::fromJson(const Json &json)
{
    requireObject(json, "content");
    ArticleContent content;
    content.title = optionalString(json, "title");
    content.totalWeight = requiredInteger(json, "total_weight");
    const Json *blocks = member(json, "blocks");
    // A missing list and a value of the wrong type get different messages; an empty list is
    // accepted and gives an article without blocks.
    if (!blocks)
        throw DecodeError("missing \"blocks\"");
    if (!blocks->is_array())
        throw DecodeError("\"blocks\" must be a list");
    content.blocks.reserve(qsizetype(blocks->size()));
    for (const Json &block : *blocks)
        content.blocks.append(Block::fromJson(block));
    return content;
}

ArticleContent ArticleContent::parse(const QByteArray &bytes)
{
    return fromJson(json::parse(bytes));
}

Json ArticleContent::toJson() const
{
    Json list = Json::array();
    for (const Block &block : blocks)
        list.push_back(block.toJson());
    return Json{{"title", fromOptional(title)}, {"total_weight", totalWeight}, {"blocks", std::move(list)}};
}

QList<MarkedSegment> segmentMarks(qint64 length, const QList<BlockMark> &marks)
{
    length = std::max<qint64>(length, 0);
    // Without marks there is one unpainted segment, even for length 0; with marks and length 0 the
    // cuts collapse to a single point and the result is empty.
    if (marks.isEmpty())
        return {MarkedSegment{0, length, std::nullopt}};

    QList<qint64> cuts;
    cuts.reserve(2 + 2 * marks.size());
    cuts << 0 << length;
    for (const BlockMark &mark : marks)
        cuts << std::clamp<qint64>(mark.start, 0, length) << std::clamp<qint64>(mark.end, 0, length);
    // std::unique removes only adjacent duplicates, so the cuts must be sorted first. Without this
    // step, marks that share a border would produce zero-length segments.
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    QList<MarkedSegment> segments;
    segments.reserve(cuts.size() - 1);
    for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
        const qint64 a = cuts[i];
        const qint64 b = cuts[i + 1];
        const BlockMark *painting = nullptr;
        for (const BlockMark &mark : marks) {
            // No mark border lies strictly between a and b, so a mark covers the segment fully or
            // not at all. A mark whose end is not after its start never passes.
            if (mark.start > a || mark.end < b)
                continue;
            // The first covering mark with a highlightId wins; otherwise the first covering mark
            // in list order. With length 10, a mark 2-6 without one and a mark 4-8 with one, 2-4
            // shows the former and 4-8, split at 6, the latter.
            if (mark.highlightId) {
                painting = &mark;
                break;
            }
            if (!painting)
                painting = &mark;
        }
        // The mark is copied with its own start and end, which may reach beyond this segment.
        segments.append({a, b, painting ? std::optional<BlockMark>(*painting) : std::nullopt});
    }
    return segments;
}

} // namespace velmo
