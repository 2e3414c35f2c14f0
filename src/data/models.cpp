/*
 * Converts the library's records between JSON and their structs, and derives a few values from
 * them, such as an article's display title and effective reading state. Each record has one
 * decoder template, which fromJson reaches through a JsonRef wrapper and fromDom calls directly,
 * so both inputs follow the same rules. Decoders nest: a library entry decodes its article, which
 * decodes its progress, reading mark and translation. In the other direction, each write method
 * emits the keys its decoder reads, so a renamed key must change in both places. Enum values pass
 * through two name tables indexed by the enum's integer value.
 */
#include "data/models.h"

#include "data/json_dom.h"

namespace velmo {

using namespace json::fields;
using json::DomValue;
using json::Writer;

namespace {
// The position is the meaning: ArticleStatus is cast to an index here and back again, so the order
// must follow the enumerators. Reordering would silently change the status of entries already
// saved.
constexpr const char *statusNames[] = {"queued", "converting", "ready", "error"};
constexpr const char *stateWires[] = {"not_started", "want", "reading", "read", "abandoned"};

// Each record's decoder is written once, for any JSON value type (see json_fields.h).

template <typename V>
Progress decodeProgress(const V &json)
{
    requireObject(json, "progress");
    // The values fill Progress by position, so their order must match its member declarations. All
    // four keys are required; there is no default for a partial progress record.
    return {requiredInteger(json, "block_index"), requiredInteger(json, "char_offset"),
            requiredNumber(json, "percent"), requiredInteger(json, "updated_at")};
}

template <typename V>
ReadingMark decodeMark(const V &json)
{
    requireObject(json, "reading mark");
    ReadingMark mark;
    mark.state = ReadingStates::fromWire(optionalString(json, "state")); // unknown text: notStarted
    mark.updatedAt = requiredInteger(json, "updated_at");
    mark.autoSet = optionalBool(json, "auto", false);
    return mark;
}

template <typename V>
TranslationInfo decodeTranslation(const V &json)
{
    requireObject(json, "translation");
    TranslationInfo info;
    // The status stays free text and is not checked against a list, unlike an article's status. A
    // missing one becomes "none", which the next write then stores explicitly.
    info.status = optionalString(json, "status").value_or(QStringLiteral("none"));
    info.error = optionalString(json, "error");
    info.translatedAt = optionalInteger(json, "translated_at");
    return info;
}

template <typename V>
Article decodeArticle(const V &json)
{
    requireObject(json, "article");
    Article a;
    a.id = requiredString(json, "id");
    a.filename = requiredString(json, "filename");
    a.title = optionalString(json, "title");
    // An unknown status throws and so fails the whole article, whereas an unknown reading state
    // only falls back to a default.
    a.status = articleStatusFromName(requiredString(json, "status"));
    a.error = optionalString(json, "error");
    a.createdAt = requiredInteger(json, "created_at");
    a.convertedAt = optionalInteger(json, "converted_at");
    if (const auto p = present(json, "progress"))
        a.progress = decodeProgress(*p);
    a.publisher = optionalString(json, "publisher");
    a.journal = optionalString(json, "journal");
    a.topics = optionalStringList(json, "topics");
    a.coverAt = optionalInteger(json, "cover_at");
    if (const auto r = present(json, "reading_state"))
        a.readingState = decodeMark(*r);
    a.csl = optionalObject(json, "csl");
    // Without the key the citation data counts as incomplete, so completeness has to be stated
    // explicitly by the input.
    a.cslIncomplete = optionalBool(json, "csl_incomplete", true);
    if (const auto t = present(json, "translation"))
        a.translation = decodeTranslation(*t);
    a.sha256 = optionalString(json, "sha256");
    return a;
}

template <typename V>
LocalArticle decodeEntry(const V &json)
{
    requireObject(json, "library entry");
    // The article under "meta" keeps its own progress, reading state and sha256. The entry's
    // fields of the same kind are read from the outer object and are neither merged with nor
    // filled from those.
    LocalArticle entry(decodeArticle(requiredObject(json, "meta")));
    if (const auto p = present(json, "progress"))
        entry.progress = decodeProgress(*p);
    entry.progressDirty = optionalBool(json, "progress_dirty", false);
    entry.downloadedConvertedAt = optionalInteger(json, "downloaded_converted_at");
    if (const auto m = present(json, "mark"))
        entry.mark = decodeMark(*m);
    entry.markDirty = optionalBool(json, "mark_dirty", false);
    entry.downloadedCoverAt = optionalInteger(json, "downloaded_cover_at");
    entry.downloadedTranslatedAt = optionalInteger(json, "downloaded_translated_at");
    entry.sha256 = optionalString(json, "sha256");
    return entry;
}

template <typename V>
PendingUpload decodeUpload(const V &json)
{
    requireObject(json, "upload");
    // Filled by position: path, filename, error, sha256. The first two must be present, the others
    // may be missing.
    return {requiredString(json, "path"), requiredString(json, "filename"), optionalString(json, "error"),
            optionalString(json, "sha256")};
}

} // namespace

QString articleStatusName(ArticleStatus status)
{
    return QString::fromLatin1(statusNames[int(status)]);
}

ArticleStatus articleStatusFromName(const QString &name)
{
    // The bound must equal the length of statusNames, and a match is exact and case-sensitive. For
    // example "ready" matches at i = 2 and gives ArticleStatus(2), while "Ready" runs through the
    // loop and throws.
    for (int i = 0; i < 4; ++i) {
        if (name == QLatin1String(statusNames[i]))
            return ArticleStatus(i);
    }
    throw DecodeError("unknown article status \"" + name.toStdString() + "\"");
}

QString ReadingStates::wire(ReadingState state)
{
    return QString::fromLatin1(stateWires[int(state)]);
}

ReadingState ReadingStates::fromWire(const std::optional<QString> &text)
{
    // Missing and unrecognised text both end at notStarted, so a mark with an unfamiliar state
    // still loads. Writing it back stores "not_started", and the unfamiliar text is lost. A state
    // must be listed in `all` to be recognised here, even if wire() can already write it.
    if (text) {
        for (ReadingState state : all) {
            if (*text == QLatin1String(stateWires[int(state)]))
                return state;
        }
    }
    return ReadingState::notStarted;
}

// --- Progress

Progress Progress::fromJson(const Json &json) { return decodeProgress(JsonRef(json)); }
Progress Progress::fromDom(const DomValue &json) { return decodeProgress(json); }
Json Progress::toJson() const { return json::toTree(*this); }

void Progress::write(Writer &out) const
{
    out.beginObject()
        .field("block_index", blockIndex)
        .field("char_offset", charOffset)
        .field("percent", percent)
        .field("updated_at", updatedAt)
        .endObject();
}

// --- ReadingMark

ReadingMark ReadingMark::fromJson(const Json &json) { return decodeMark(JsonRef(json)); }
ReadingMark ReadingMark::fromDom(const DomValue &json) { return decodeMark(json); }
Json ReadingMark::toJson() const { return json::toTree(*this); }

void ReadingMark::write(Writer &out) const
{
    // The timestamp is written even for notStarted, because the decoder requires "updated_at" in
    // every mark.
    out.beginObject().field("state", stateWires[int(state)]).field("updated_at", updatedAt);
    if (autoSet)
        out.field("auto", true); // a false "auto" is left out
    out.endObject();
}

// --- TranslationInfo

TranslationInfo TranslationInfo::fromJson(const Json &json) { return decodeTranslation(JsonRef(json)); }
TranslationInfo TranslationInfo::fromDom(const DomValue &json) { return decodeTranslation(json); }
Json TranslationInfo::toJson() const { return json::toTree(*this); }

void TranslationInfo::write(Writer &out) const
{
    out.beginObject().field("status", status).field("error", error).field("translated_at", translatedAt).endObject();
}

// --- Article

QString Article::displayTitle() const
{
    // Trimming only decides whether the title is blank; a title with other text is returned with
    // its outer spaces intact.
    if (title && !title->trimmed().isEmpty())
        return *title;
    // Only one suffix is removed, in any letter case: "Paper.PDF" has 9 characters, so the first 5
    // remain, "Paper"; "a.pdf.pdf" becomes "a.pdf".
    if (filename.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return filename.left(filename.size() - 4);
    return filename;
}

Article Article::fromJson(const Json &json) { return decodeArticle(JsonRef(json)); }
Article Article::fromDom(const DomValue &json) { return decodeArticle(json); }
Json Article::toJson() const { return json::toTree(*this); }

void Article::write(Writer &out) const
{
    out.beginObject()
        .field("id", id)
        .field("filename", filename)
        .field("title", title)
        .field("status", statusNames[int(status)])
        .field("error", error)
        .field("created_at", createdAt)
        .field("converted_at", convertedAt)
        .field("progress", progress)
        .field("publisher", publisher)
        .field("journal", journal)
        .field("topics", topics)
        .field("cover_at", coverAt)
        .field("reading_state", readingState)
        .field("csl", csl)
        .field("csl_incomplete", cslIncomplete)
        .field("translation", translation);
    // An unset digest leaves the key out altogether, which the decoder reads back as unset.
    if (sha256)
        out.field("sha256", *sha256);
    out.endObject();
}

// --- LocalArticle

ReadingState LocalArticle::currentState() const
{
    // The entry's own mark wins whenever it exists; the updatedAt stamps are not compared. With a
    // mark of `reading` at 100 and a meta.readingState of `read` at 200, the answer is `reading`.
    // Code that wants the newer of the two must settle that before calling this.
    if (mark)
        return mark->state;
    if (meta.readingState)
        return meta.readingState->state;
    return ReadingState::notStarted;
}

LocalArticle LocalArticle::fromJson(const Json &json) { return decodeEntry(JsonRef(json)); }
LocalArticle LocalArticle::fromDom(const DomValue &json) { return decodeEntry(json); }
Json LocalArticle::toJson() const { return json::toTree(*this); }

void LocalArticle::write(Writer &out) const
{
    // "progress" occurs at two levels, inside "meta" and beside it, and both are written so that
    // the two values stay distinct after a reload.
    out.beginObject()
        .field("meta", meta)
        .field("progress", progress)
        .field("progress_dirty", progressDirty)
        .field("downloaded_converted_at", downloadedConvertedAt)
        .field("mark", mark)
        .field("mark_dirty", markDirty)
        .field("downloaded_cover_at", downloadedCoverAt)
        .field("downloaded_translated_at", downloadedTranslatedAt);
    if (sha256)
        out.field("sha256", *sha256);
    out.endObject();
}

// --- PendingUpload

PendingUpload PendingUpload::fromJson(const Json &json) { return decodeUpload(JsonRef(json)); }
PendingUpload PendingUpload::fromDom(const DomValue &json) { return decodeUpload(json); }
Json PendingUpload::toJson() const { return json::toTree(*this); }

void PendingUpload::write(Writer &out) const
{
    out.beginObject().field("path", path).field("filename", filename).field("error", error);
    if (sha256)
        out.field("sha256", *sha256);
    out.endObject();
}

} // namespace velmo
