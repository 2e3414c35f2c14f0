#include "data/annotations.h"

namespace velmo {

using namespace json;

namespace {
constexpr const char *styleNames[] = {"abnt", "apa", "ieee"};
constexpr const char *colorNames[] = {"teal", "orange", "pink", "blue", "purple", "green"};

// Enumerations with a fallback: an unknown text decodes as the first value.
template <typename E, size_t N>
E byName(const std::optional<QString> &text, const char *const (&names)[N])
{
    if (text) {
        for (size_t i = 0; i < N; ++i) {
            if (*text == QLatin1String(names[i]))
                return E(i);
        }
    }
    return E(0);
}
} // namespace

QString CitationStyles::name(CitationStyle style)
{
    return QString::fromLatin1(styleNames[int(style)]);
}

CitationStyle CitationStyles::fromWire(const std::optional<QString> &text)
{
    return byName<CitationStyle>(text, styleNames);
}

QString CollectionColors::name(CollectionColor color)
{
    return QString::fromLatin1(colorNames[int(color)]);
}

CollectionColor CollectionColors::fromWire(const std::optional<QString> &text)
{
    return byName<CollectionColor>(text, colorNames);
}

// --- Anchor

Anchor Anchor::fromJson(const Json &json)
{
    requireObject(json, "anchor");
    return {requiredInteger(json, "start_block"), requiredInteger(json, "start_offset"),
            requiredInteger(json, "end_block"), requiredInteger(json, "end_offset")};
}

Json Anchor::toJson() const
{
    return Json{{"start_block", startBlock}, {"start_offset", startOffset}, {"end_block", endBlock},
                {"end_offset", endOffset}};
}

// --- Highlight

Highlight Highlight::fromJson(const Json &json)
{
    requireObject(json, "highlight");
    Highlight h;
    h.id = requiredString(json, "id");
    h.articleId = requiredString(json, "article_id");
    h.anchor = Anchor::fromJson(requiredObject(json, "anchor"));
    h.text = optionalText(json, "text");
    h.createdAt = optionalInteger(json, "created_at").value_or(0);
    h.updatedAt = requiredInteger(json, "updated_at");
    h.deleted = optionalBool(json, "deleted", false);
    return h;
}

Json Highlight::toJson() const
{
    Json json = Json::object();
    json["id"] = toStd(id);
    json["article_id"] = toStd(articleId);
    json["anchor"] = anchor.toJson();
    json["text"] = toStd(text);
    json["created_at"] = createdAt;
    json["updated_at"] = updatedAt;
    json["deleted"] = deleted;
    return json;
}

// --- Excerpt

Excerpt Excerpt::fromJson(const Json &json)
{
    requireObject(json, "excerpt");
    Excerpt e;
    e.id = requiredString(json, "id");
    e.workId = requiredString(json, "work_id");
    e.articleId = requiredString(json, "article_id");
    e.anchor = Anchor::fromJson(requiredObject(json, "anchor"));
    e.text = optionalText(json, "text");
    e.comment = optionalString(json, "comment");
    SharedJson source = optionalObject(json, "source");
    e.source = source.isNull() ? SharedJson(Json::object()) : std::move(source);
    e.createdAt = optionalInteger(json, "created_at").value_or(0);
    e.updatedAt = requiredInteger(json, "updated_at");
    e.deleted = optionalBool(json, "deleted", false);
    return e;
}

Json Excerpt::toJson() const
{
    Json json = Json::object();
    json["id"] = toStd(id);
    json["work_id"] = toStd(workId);
    json["article_id"] = toStd(articleId);
    json["anchor"] = anchor.toJson();
    json["text"] = toStd(text);
    json["comment"] = fromOptional(comment);
    json["source"] = source.isNull() ? Json::object() : source.get();
    json["created_at"] = createdAt;
    json["updated_at"] = updatedAt;
    json["deleted"] = deleted;
    return json;
}

// --- Work

Work Work::fromJson(const Json &json)
{
    requireObject(json, "work");
    Work w;
    w.id = requiredString(json, "id");
    w.name = optionalText(json, "name");
    w.style = CitationStyles::fromWire(optionalString(json, "style"));
    w.updatedAt = requiredInteger(json, "updated_at");
    w.deleted = optionalBool(json, "deleted", false);
    return w;
}

Json Work::toJson() const
{
    Json json = Json::object();
    json["id"] = toStd(id);
    json["name"] = toStd(name);
    json["style"] = toStd(CitationStyles::name(style));
    json["updated_at"] = updatedAt;
    json["deleted"] = deleted;
    return json;
}

// --- Collection

Collection Collection::fromJson(const Json &json)
{
    requireObject(json, "collection");
    Collection c;
    c.id = requiredString(json, "id");
    c.name = optionalText(json, "name");
    c.color = CollectionColors::fromWire(optionalString(json, "color"));
    c.description = optionalString(json, "description");
    c.articleIds = optionalStringList(json, "article_ids");
    c.createdAt = optionalInteger(json, "created_at").value_or(0);
    c.updatedAt = requiredInteger(json, "updated_at");
    c.deleted = optionalBool(json, "deleted", false);
    return c;
}

Json Collection::toJson() const
{
    Json json = Json::object();
    json["id"] = toStd(id);
    json["name"] = toStd(name);
    json["color"] = toStd(CollectionColors::name(color));
    json["description"] = fromOptional(description);
    json["article_ids"] = fromStringList(articleIds);
    json["created_at"] = createdAt;
    json["updated_at"] = updatedAt;
    json["deleted"] = deleted;
    return json;
}

} // namespace velmo
