/*
 * Converts the annotation records between JSON and their C++ structs. One template decoder per
 * record serves both input forms: fromJson wraps a JSON tree in a JsonRef and fromDom passes a
 * DomValue, so both follow the same rules for required fields and defaults. Output also has a
 * single definition, since write lists the fields and toJson builds its tree from the record
 * through json::toTree. The keys are spelled separately in decoder and writer, so a renamed or
 * added field has to change in both.
 */
#include "data/annotations.h"

#include "data/json_dom.h"

namespace velmo {

using namespace json::fields;
using json::DomValue;
using json::Writer;

namespace {
// Indexed by the enum's value, so the order must match CitationStyle: apa is 1 and styleNames[1]
// is "apa". These texts are also the wire format; after renaming one, records holding the old text
// would decode as abnt.
constexpr const char *styleNames[] = {"abnt", "apa", "ieee"};
// Same order rule for CollectionColor. The first entry doubles as the fallback for unknown
// colours.
constexpr const char *colorNames[] = {"teal", "orange", "pink", "blue", "purple", "green"};

// Enumerations with a fallback: an unknown text decodes as the first value.
template <typename E, size_t N>
E byName(const std::optional<QString> &text, const char *const (&names)[N])
{
    // The match is exact, including case: "ieee" is found at i = 2 and gives E(2), while "IEEE"
    // matches nothing and ends at E(0), as absent text does.
    if (text) {
        for (size_t i = 0; i < N; ++i) {
            if (*text == QLatin1String(names[i]))
                return E(i);
        }
    }
    return E(0);
}

template <typename V>
Anchor decodeAnchor(const V &json)
{
    requireObject(json, "anchor");
    // Fills Anchor by position, so this order must follow the member declarations. All four are
    // qint64, so a swapped pair would still compile.
    return {requiredInteger(json, "start_block"), requiredInteger(json, "start_offset"),
            requiredInteger(json, "end_block"), requiredInteger(json, "end_offset")};
}

template <typename V>
Highlight decodeHighlight(const V &json)
{
    requireObject(json, "highlight");
    Highlight h;
    h.id = requiredString(json, "id");
    h.articleId = requiredString(json, "article_id");
    h.anchor = decodeAnchor(requiredObject(json, "anchor"));
    h.text = optionalText(json, "text");
    // A record without a creation time gets 0, whereas updated_at has no default here.
    h.createdAt = optionalInteger(json, "created_at").value_or(0);
    h.updatedAt = requiredInteger(json, "updated_at");
    h.deleted = optionalBool(json, "deleted", false);
    return h;
}

template <typename V>
Excerpt decodeExcerpt(const V &json)
{
    requireObject(json, "excerpt");
    Excerpt e;
    e.id = requiredString(json, "id");
    e.workId = requiredString(json, "work_id");
    e.articleId = requiredString(json, "article_id");
    e.anchor = decodeAnchor(requiredObject(json, "anchor"));
    e.text = optionalText(json, "text");
    e.comment = optionalString(json, "comment");
    SharedJson source = optionalObject(json, "source");
    // A null source becomes an empty object, the same value a default-constructed Excerpt holds.
    e.source = source.isNull() ? SharedJson(Json::object()) : std::move(source);
    e.createdAt = optionalInteger(json, "created_at").value_or(0);
    e.updatedAt = requiredInteger(json, "updated_at");
    e.deleted = optionalBool(json, "deleted", false);
    return e;
}

template <typename V>
Work decodeWork(const V &json)
{
    requireObject(json, "work");
    Work w;
    w.id = requiredString(json, "id");
    w.name = optionalText(json, "name");
    // The original text of an unknown style is not kept: such a work is written back with "abnt".
    w.style = CitationStyles::fromWire(optionalString(json, "style"));
    w.updatedAt = requiredInteger(json, "updated_at");
    w.deleted = optionalBool(json, "deleted", false);
    return w;
}

template <typename V>
Collection decodeCollection(const V &json)
{
    requireObject(json, "collection");
    Collection c;
    c.id = requiredString(json, "id");
    c.name = optionalText(json, "name");
    // A missing or unknown colour becomes teal and is written back as "teal".
    c.color = CollectionColors::fromWire(optionalString(json, "color"));
    c.description = optionalString(json, "description");
    c.articleIds = optionalStringList(json, "article_ids");
    c.createdAt = optionalInteger(json, "created_at").value_or(0);
    c.updatedAt = requiredInteger(json, "updated_at");
    c.deleted = optionalBool(json, "deleted", false);
    return c;
}

} // namespace

QString CitationStyles::name(CitationStyle style)
{
    // The index is not range-checked, so style must be one of the declared enumerators.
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

Anchor Anchor::fromJson(const Json &json) { return decodeAnchor(JsonRef(json)); }
Anchor Anchor::fromDom(const DomValue &json) { return decodeAnchor(json); }
Json Anchor::toJson() const { return json::toTree(*this); }

void Anchor::write(Writer &out) const
{
    // Writes a complete object, which lets Highlight and Excerpt nest an anchor as the value of
    // their "anchor" field.
    out.beginObject()
        .field("start_block", startBlock)
        .field("start_offset", startOffset)
        .field("end_block", endBlock)
        .field("end_offset", endOffset)
        .endObject();
}

// --- Highlight

Highlight Highlight::fromJson(const Json &json) { return decodeHighlight(JsonRef(json)); }
Highlight Highlight::fromDom(const DomValue &json) { return decodeHighlight(json); }
Json Highlight::toJson() const { return json::toTree(*this); }

void Highlight::write(Writer &out) const
{
    out.beginObject()
        .field("id", id)
        .field("article_id", articleId)
        .field("anchor", anchor)
        .field("text", text)
        .field("created_at", createdAt)
        .field("updated_at", updatedAt)
        .field("deleted", deleted)
        .endObject();
}

// --- Excerpt

Excerpt Excerpt::fromJson(const Json &json) { return decodeExcerpt(JsonRef(json)); }
Excerpt Excerpt::fromDom(const DomValue &json) { return decodeExcerpt(json); }
Json Excerpt::toJson() const { return json::toTree(*this); }

void Excerpt::write(Writer &out) const
{
    out.beginObject()
        .field("id", id)
        .field("work_id", workId)
        .field("article_id", articleId)
        .field("anchor", anchor)
        .field("text", text)
        .field("comment", comment);
    // The chain stops here because the value depends on a branch. Exactly one value must follow
    // the key, so a null source is written as {} rather than left out.
    out.key("source");
    if (source.isNull())
        out.beginObject().endObject();
    else
        out.value(source);
    // Continues the object opened at the top of the function; endObject closes that one, not the
    // source.
    out.field("created_at", createdAt).field("updated_at", updatedAt).field("deleted", deleted).endObject();
}

// --- Work

Work Work::fromJson(const Json &json) { return decodeWork(JsonRef(json)); }
Work Work::fromDom(const DomValue &json) { return decodeWork(json); }
Json Work::toJson() const { return json::toTree(*this); }

void Work::write(Writer &out) const
{
    out.beginObject()
        .field("id", id)
        .field("name", name)
        .field("style", styleNames[int(style)])
        .field("updated_at", updatedAt)
        .field("deleted", deleted)
        .endObject();
}

// --- Collection

Collection Collection::fromJson(const Json &json) { return decodeCollection(JsonRef(json)); }
Collection Collection::fromDom(const DomValue &json) { return decodeCollection(json); }
Json Collection::toJson() const { return json::toTree(*this); }

void Collection::write(Writer &out) const
{
    // The colour is written from the same table that fromWire searches, so it survives a round
    // trip: blue is 3, is written as "blue", and matches again at index 3.
    out.beginObject()
        .field("id", id)
        .field("name", name)
        .field("color", colorNames[int(color)])
        .field("description", description)
        .field("article_ids", articleIds)
        .field("created_at", createdAt)
        .field("updated_at", updatedAt)
        .field("deleted", deleted)
        .endObject();
}

} // namespace velmo
