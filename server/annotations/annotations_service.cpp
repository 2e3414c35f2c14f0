// Annotation endpoints: one record at a time by kind and id, and the changes after a revision.

#include "data/annotations.h"
#include "http/server_util.h"
#include "annotations/annotations_service.h"
#include "http/server_util.h"

#include <QHash>

namespace velmo::server {

namespace {

// Has to run before checkRecord(), whose last branch takes anything that is not one of the first
// three kinds for a collection.
bool knownKind(const QString &kind)
{
    return kind == QLatin1String("highlight") || kind == QLatin1String("excerpt") || kind == QLatin1String("work")
           || kind == QLatin1String("collection");
}

// Decodes the record with its own decoder so that what is stored can always be read back.
void checkRecord(const QString &kind, const Json &record)
{
    // The decoded value is thrown away: what counts is the DecodeError a bad record raises, which
    // check() turns into a 400.
    if (kind == QLatin1String("highlight"))
        (void)Highlight::fromJson(record);
    else if (kind == QLatin1String("excerpt"))
        (void)Excerpt::fromJson(record);
    else if (kind == QLatin1String("work"))
        (void)Work::fromJson(record);
    else
        (void)Collection::fromJson(record);
}

} // namespace

AnnotationsService::AnnotationsService(const ServerConfig &config, Store &store)
    : m_config(config)
    , m_store(store)
{
}

// Shared by put() and putBatch(), so a record meets the same rules either way. The body is taken
// by value because the id is written into it before it is decoded, measured and stored. The cheap
// checks of kind, id and shape come first; the store is asked about an article just for highlights
// that passed them.
std::variant<AnnotationWrite, HttpResponse> AnnotationsService::check(
    const Caller &caller, const QString &kind, const QString &id, Json body, QHash<QString, bool> &articles)
{
    if (!knownKind(kind))
        return HttpResponse::error(400, QStringLiteral("unknown_annotation_type"));
    if (id.isEmpty() || id.size() > 200)
        return HttpResponse::error(400, QStringLiteral("invalid_annotation_id"));
    if (!body.is_object())
        return HttpResponse::error(400, QStringLiteral("invalid_json"));
    const auto updated = body.find("updated_at");
    if (updated == body.end() || !json::isInteger(*updated))
        return HttpResponse::error(400, QStringLiteral("updated_at_required"));
    if (kind == QLatin1String("collection")) {
        // A missing or null colour is fine. Anything else must be a string equal to one of the
        // known names, so a number such as 3 leaves `known` false and is refused.
        if (const auto color = body.find("color"); color != body.end() && !color->is_null()) {
            bool known = false;
            if (color->is_string())
                for (CollectionColor c : CollectionColors::all)
                    known = known || CollectionColors::name(c) == json::toQString(color->get<std::string>());
            if (!known)
                return HttpResponse::error(400, QStringLiteral("invalid_color"));
        }
        if (const auto ids = body.find("article_ids"); ids != body.end() && !ids->is_null() && !ids->is_array())
            return HttpResponse::error(400, QStringLiteral("article_ids_must_be_list"));
    }
    // The path (or the batch entry) names the record.
    body["id"] = json::toStd(id);
    // A null "deleted" passes like a missing one; a string or a number is refused before the
    // decoder sees it.
    if (const auto d = body.find("deleted"); d != body.end() && !d->is_boolean() && !d->is_null())
        return HttpResponse::error(400, QStringLiteral("invalid_annotation"));
    // Decoding comes after the id is set, so the decoder sees the record exactly as it would be
    // stored.
    try {
        checkRecord(kind, body);
    } catch (const DecodeError &) {
        return HttpResponse::error(400, QStringLiteral("invalid_annotation"));
    }
    // A highlight lives in one of the account's articles and ends with it (ArticlesService::remove),
    // so one for an article the account does not have is refused, a deletion too: the article's
    // removal already deleted it.
    if (kind == QLatin1String("highlight")) {
        const QString articleId = json::toQString(body.at("article_id").get<std::string>());
        // A missing article is remembered as well as a present one, so 500 highlights of one
        // article in a batch cost one lookup.
        auto known = articles.find(articleId);
        if (known == articles.end())
            known = articles.insert(articleId, m_store.article(caller.userId, articleId).has_value());
        if (!*known)
            return HttpResponse::error(404, QStringLiteral("article_not_found"));
    }
    // Records count against the account's storage; a tombstone or a smaller version always fits.
    if (qint64(json::dump(body).size()) > m_config.maxAnnotationBytes)
        return HttpResponse::error(413, QStringLiteral("annotation_too_large"));
    return AnnotationWrite{kind, id, std::move(body)};
}

// An account that is no longer in the store gets a quota of 0 bytes instead of an error.
qint64 AnnotationsService::quota(const Caller &caller)
{
    const std::optional<UserRecord> user = m_store.userById(caller.userId);
    return user ? user->storageQuotaBytes : 0;
}

// Stores a single record through the same store call as a batch, as a list of one.
HttpResponse AnnotationsService::put(const Caller &caller, const QString &kind, const QString &id,
    const HttpRequest &request)
{
    std::optional<Json> body = jsonObject(request);
    if (!body)
        return HttpResponse::error(400, QStringLiteral("invalid_json"));
    // Lives for this request alone, so what it remembers cannot outlast a later change to the
    // account's articles.
    QHash<QString, bool> articles;
    std::variant<AnnotationWrite, HttpResponse> checked = check(caller, kind, id, std::move(*body), articles);
    if (const HttpResponse *refusal = std::get_if<HttpResponse>(&checked))
        return *refusal;
    const QList<AnnotationWritten> written
        = m_store.putAnnotations(caller.userId, {std::get<AnnotationWrite>(std::move(checked))}, quota(caller));
    // value(0) yields a default entry when the list is empty, where plain indexing would be out of
    // range.
    if (written.value(0).outcome == AnnotationWritten::Outcome::overQuota)
        return HttpResponse::error(413, QStringLiteral("storage_quota_exceeded"));
    // Answers the record the store handed back, not the one that was sent.
    return HttpResponse::json(200, written.value(0).record);
}

// A bad envelope (no JSON object, no "items" list, too many entries) refuses the whole request.
// After that the answer is 200 even if entries fail: each result has its own "status", and the
// client has to look at those.
HttpResponse AnnotationsService::putBatch(const Caller &caller, const HttpRequest &request)
{
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        return HttpResponse::error(400, QStringLiteral("invalid_json"));
    const auto items = body->find("items");
    if (items == body->end() || !items->is_array())
        return HttpResponse::error(400, QStringLiteral("items_required"));
    // 500 entries pass and 501 are refused, before a single one is checked or stored.
    if (items->size() > std::size_t(maxBatchRecords))
        return HttpResponse::error(413, QStringLiteral("too_many_annotations:%1").arg(maxBatchRecords));

    // Each entry is checked alone; the valid ones are stored together, in order, in one transaction.
    Json results = Json::array();
    QList<AnnotationWrite> writes;
    // Refused entries make `writes` shorter than `results`. If entries 0 and 2 are valid and 1 is
    // refused, this holds [0, 2], and the second write fills in results[2].
    QList<std::size_t> writeAt; // the result each write fills in
    QHash<QString, bool> articles;
    for (const Json &item : *items) {
        const std::optional<QString> kind = item.is_object() ? stringField(item, "kind") : std::nullopt;
        const std::optional<QString> id = item.is_object() ? stringField(item, "id") : std::nullopt;
        // Kind and id are echoed, as empty strings when they are missing, so that a refused entry
        // still has a result of the usual shape.
        Json result{{"kind", json::toStd(kind.value_or(QString()))}, {"id", json::toStd(id.value_or(QString()))}};
        const Json *record = item.is_object() ? json::member(item, "record") : nullptr;
        // A missing kind or id goes in as an empty string, which check() refuses with its own
        // message. An entry without a record never gets that far.
        std::variant<AnnotationWrite, HttpResponse> checked = record
            ? check(caller, kind.value_or(QString()), id.value_or(QString()), *record, articles)
            : std::variant<AnnotationWrite, HttpResponse>(HttpResponse::error(400, QStringLiteral("invalid_annotation")));
        if (const HttpResponse *refusal = std::get_if<HttpResponse>(&checked)) {
            result["status"] = refusal->status;
            // The refusal was built as a whole response; its detail is read back out of the body
            // so that both endpoints use the same words.
            result["detail"] = json::parse(refusal->body).value("detail", "");
        } else {
            // Taken before the result is pushed below, so the current size is the index this entry
            // is about to get.
            writeAt.append(results.size());
            writes.append(std::get<AnnotationWrite>(std::move(checked)));
        }
        results.push_back(std::move(result));
    }
    // With nothing valid to store, neither the quota nor the store is asked.
    const QList<AnnotationWritten> written
        = writes.isEmpty() ? QList<AnnotationWritten>() : m_store.putAnnotations(caller.userId, writes, quota(caller));
    for (qsizetype i = 0; i < written.size(); ++i) {
        // Relies on the store answering in the order of `writes`, since index i is used for both
        // lists.
        Json &result = results[writeAt[i]];
        if (written[i].outcome == AnnotationWritten::Outcome::overQuota) {
            result["status"] = 413;
            result["detail"] = "storage_quota_exceeded";
        } else {
            result["status"] = 200;
            result["record"] = written[i].record;
        }
    }
    return HttpResponse::json(200, Json{{"results", std::move(results)}});
}

// Without "since", or with an empty one, the listing starts at revision 0. A configured page size
// below 1 is raised to 1, so that a page can hold at least one change.
HttpResponse AnnotationsService::list(const Caller &caller, const HttpRequest &request)
{
    qint64 since = 0;
    const QString text = request.query.queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded);
    if (!text.isEmpty()) {
        bool ok = false;
        since = text.toLongLong(&ok);
        // Text that is not wholly a number, such as "12a", is refused like a negative revision
        // instead of being read as 0, which would start the listing over.
        if (!ok || since < 0)
            return HttpResponse::error(400, QStringLiteral("invalid_since"));
    }
    // Paged: "rev" then names the last change answered, so the next request continues from it, and
    // "more": true says that there is more to ask for (a last page looks as it always did).
    const AnnotationChanges changes
        = m_store.annotationsSince(caller.userId, since, std::max(1, m_config.annotationPageItems));
    Json items = Json::array();
    for (const Json &item : changes.items)
        items.push_back(item);
    Json answer{{"items", std::move(items)}, {"rev", changes.rev}};
    if (changes.more)
        answer["more"] = true;
    return HttpResponse::json(200, answer);
}

} // namespace velmo::server
