#include "data/models.h"

namespace velmo {

using namespace json;

namespace {
constexpr const char *statusNames[] = {"queued", "converting", "ready", "error"};
constexpr const char *stateWires[] = {"not_started", "want", "reading", "read", "abandoned"};

Json optionalRecord(const auto &value)
{
    return value ? value->toJson() : Json(nullptr);
}
} // namespace

QString articleStatusName(ArticleStatus status)
{
    return QString::fromLatin1(statusNames[int(status)]);
}

ArticleStatus articleStatusFromName(const QString &name)
{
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
    if (text) {
        for (ReadingState state : all) {
            if (*text == QLatin1String(stateWires[int(state)]))
                return state;
        }
    }
    return ReadingState::notStarted;
}

// --- Progress

Progress Progress::fromJson(const Json &json)
{
    requireObject(json, "progress");
    return {requiredInteger(json, "block_index"), requiredInteger(json, "char_offset"),
            requiredNumber(json, "percent"), requiredInteger(json, "updated_at")};
}

Json Progress::toJson() const
{
    return Json{{"block_index", blockIndex}, {"char_offset", charOffset}, {"percent", percent},
                {"updated_at", updatedAt}};
}

// --- ReadingMark

ReadingMark ReadingMark::fromJson(const Json &json)
{
    requireObject(json, "reading mark");
    ReadingMark mark;
    mark.state = ReadingStates::fromWire(optionalString(json, "state")); // unknown text: notStarted
    mark.updatedAt = requiredInteger(json, "updated_at");
    mark.autoSet = optionalBool(json, "auto", false);
    return mark;
}

Json ReadingMark::toJson() const
{
    Json json{{"state", toStd(ReadingStates::wire(state))}, {"updated_at", updatedAt}};
    if (autoSet)
        json["auto"] = true;
    return json;
}

// --- TranslationInfo

TranslationInfo TranslationInfo::fromJson(const Json &json)
{
    requireObject(json, "translation");
    TranslationInfo info;
    info.status = optionalString(json, "status").value_or(QStringLiteral("none"));
    info.error = optionalString(json, "error");
    info.translatedAt = optionalInteger(json, "translated_at");
    return info;
}

Json TranslationInfo::toJson() const
{
    return Json{{"status", toStd(status)}, {"error", fromOptional(error)},
                {"translated_at", fromOptional(translatedAt)}};
}

// --- Article

QString Article::displayTitle() const
{
    if (title && !title->trimmed().isEmpty())
        return *title;
    if (filename.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return filename.left(filename.size() - 4);
    return filename;
}

Article Article::fromJson(const Json &json)
{
    requireObject(json, "article");
    Article a;
    a.id = requiredString(json, "id");
    a.filename = requiredString(json, "filename");
    a.title = optionalString(json, "title");
    a.status = articleStatusFromName(requiredString(json, "status"));
    a.error = optionalString(json, "error");
    a.createdAt = requiredInteger(json, "created_at");
    a.convertedAt = optionalInteger(json, "converted_at");
    if (const Json *p = present(json, "progress"))
        a.progress = Progress::fromJson(*p);
    a.publisher = optionalString(json, "publisher");
    a.journal = optionalString(json, "journal");
    a.topics = optionalStringList(json, "topics");
    a.coverAt = optionalInteger(json, "cover_at");
    if (const Json *r = present(json, "reading_state"))
        a.readingState = ReadingMark::fromJson(*r);
    a.csl = optionalObject(json, "csl");
    a.cslIncomplete = optionalBool(json, "csl_incomplete", true);
    if (const Json *t = present(json, "translation"))
        a.translation = TranslationInfo::fromJson(*t);
    return a;
}

Json Article::toJson() const
{
    Json json = Json::object();
    json["id"] = toStd(id);
    json["filename"] = toStd(filename);
    json["title"] = fromOptional(title);
    json["status"] = toStd(articleStatusName(status));
    json["error"] = fromOptional(error);
    json["created_at"] = createdAt;
    json["converted_at"] = fromOptional(convertedAt);
    json["progress"] = optionalRecord(progress);
    json["publisher"] = fromOptional(publisher);
    json["journal"] = fromOptional(journal);
    json["topics"] = fromStringList(topics);
    json["cover_at"] = fromOptional(coverAt);
    json["reading_state"] = optionalRecord(readingState);
    json["csl"] = csl.get();
    json["csl_incomplete"] = cslIncomplete;
    json["translation"] = translation.toJson();
    return json;
}

// --- LocalArticle

ReadingState LocalArticle::currentState() const
{
    if (mark)
        return mark->state;
    if (meta.readingState)
        return meta.readingState->state;
    return ReadingState::notStarted;
}

LocalArticle LocalArticle::fromJson(const Json &json)
{
    requireObject(json, "library entry");
    LocalArticle entry(Article::fromJson(requiredObject(json, "meta")));
    if (const Json *p = present(json, "progress"))
        entry.progress = Progress::fromJson(*p);
    entry.progressDirty = optionalBool(json, "progress_dirty", false);
    entry.downloadedConvertedAt = optionalInteger(json, "downloaded_converted_at");
    if (const Json *m = present(json, "mark"))
        entry.mark = ReadingMark::fromJson(*m);
    entry.markDirty = optionalBool(json, "mark_dirty", false);
    entry.downloadedCoverAt = optionalInteger(json, "downloaded_cover_at");
    entry.downloadedTranslatedAt = optionalInteger(json, "downloaded_translated_at");
    return entry;
}

Json LocalArticle::toJson() const
{
    Json json = Json::object();
    json["meta"] = meta.toJson();
    json["progress"] = optionalRecord(progress);
    json["progress_dirty"] = progressDirty;
    json["downloaded_converted_at"] = fromOptional(downloadedConvertedAt);
    json["mark"] = optionalRecord(mark);
    json["mark_dirty"] = markDirty;
    json["downloaded_cover_at"] = fromOptional(downloadedCoverAt);
    json["downloaded_translated_at"] = fromOptional(downloadedTranslatedAt);
    return json;
}

// --- PendingUpload

PendingUpload PendingUpload::fromJson(const Json &json)
{
    requireObject(json, "upload");
    return {requiredString(json, "path"), requiredString(json, "filename"), optionalString(json, "error")};
}

Json PendingUpload::toJson() const
{
    return Json{{"path", toStd(path)}, {"filename", toStd(filename)}, {"error", fromOptional(error)}};
}

} // namespace velmo
