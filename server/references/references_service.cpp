/*
 * Turns reference export, reference parsing and the style list into HTTP answers. An export picks
 * the wanted articles, gives them citation keys worked out over the whole library, and hands
 * cleaned CSL items to the format converter; parsing goes the other way, from an uploaded
 * multipart file to JSON items and numbered errors. Both coroutines check their input first, then
 * run the blocking conversion on the shared worker pool with copies of what it needs, and build
 * the answer when it is done. The style list is read from disk at first use and kept in the
 * service for later calls.
 */
#include "references/references_service.h"

#include "data/annotations.h"
#include "export/work_export.h"
#include "http/multipart.h"
#include "http/server_util.h"
#include "references/citation_keys.h"

#include <QCoroFuture>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <QtConcurrent>

#include <algorithm>

namespace velmo::server {

namespace {

// The article ids a scope names, in order: those of a collection or a work (the order the work first
// quotes them); none when the collection or work does not exist.
std::optional<QStringList> scopeIds(Store &store, const QString &userId, const QString &kind, const QString &id)
{
    const AnnotationChanges all = store.annotationsSince(userId, 0, 0);
    // Kept apart from `ids` so that an existing but empty collection gives an empty list, and so
    // an empty file, while a missing one gives none, which the caller answers with 404.
    bool found = false;
    QStringList ids;
    for (const Json &item : all.items) {
        const std::optional<QString> itemKind = stringField(item, "kind");
        const bool deleted = item.value("deleted", false);
        // A deleted collection or work therefore counts as not found, and a deleted excerpt no
        // longer brings its article into the work's list.
        if (deleted)
            continue;
        // Ids are taken in the stored order and may repeat; exportReferences drops the repeats
        // later.
        if (kind == QLatin1String("collection") && itemKind == QLatin1String("collection") && stringField(item, "id") == id) {
            found = true;
            if (item.contains("article_ids") && item["article_ids"].is_array())
                for (const Json &a : item["article_ids"])
                    if (a.is_string())
                        ids.append(json::toQString(a.get<std::string>()));
        } else if (kind == QLatin1String("work")) {
            // The work and its excerpts are separate items in one list, so either may come first.
            // Articles are gathered whether or not the work has been met yet, and `found` settles
            // at the end whether they count.
            if (itemKind == QLatin1String("work") && stringField(item, "id") == id)
                found = true;
            else if (itemKind == QLatin1String("excerpt") && stringField(item, "work_id") == id) {
                const std::optional<QString> article = stringField(item, "article_id");
                if (article && !ids.contains(*article))
                    ids.append(*article);
            }
        }
    }
    if (!found)
        return std::nullopt;
    return ids;
}

// The name goes between the quotes as it is, so it must hold no quote or line break and only
// Latin-1 characters. The caller here passes "references." and a file extension.
QByteArray attachment(const QString &name)
{
    return "attachment; filename=\"" + name.toLatin1() + "\"";
}

} // namespace

// The store and the worker pool are held by reference, so both must outlive the service.
ReferencesService::ReferencesService(Store &store, QThreadPool &workers, ReferenceTools tools, QString stylesDir)
    : m_store(store)
    , m_workers(workers)
    , m_tools(std::move(tools))
    , m_stylesDir(std::move(stylesDir))
{ }

// The list is filled once and not replaced afterwards, so the returned reference holds as long as
// the service does. Styles installed later do not show up in a running service. There is no lock
// around the first read, so calls belong on one thread.
const QList<CslStyle> &ReferencesService::installedStyles()
{
    if (!m_styles)
        m_styles = readCslStyles(m_stylesDir);
    return *m_styles;
}

HttpResponse ReferencesService::styles()
{
    Json list = Json::array();
    for (const CslStyle &s : installedStyles()) {
        Json style{{"id", json::toStd(s.id)}, {"title", json::toStd(s.title)}};
        style["format"] = s.format.isEmpty() ? Json(nullptr) : Json(json::toStd(s.format));
        list.push_back(std::move(style));
    }
    return HttpResponse::json(200, Json{{"styles", std::move(list)}});
}

// The user id and request are taken by value because the coroutine suspends while a worker writes
// the file, and the caller's objects may be gone by then.
QCoro::Task<HttpResponse> ReferencesService::exportReferences(QString userId, HttpRequest request)
{
    const std::optional<ReferenceFormat> format = referenceFormatNamed(request.query.queryItemValue(QStringLiteral("format")));
    if (!format)
        co_return HttpResponse::error(400, QStringLiteral("invalid_format"));
    // Counts which scope parameters are present, even with an empty value: "ids" with "work" makes
    // 2 and is refused, none at all means the whole library.
    int scopes = 0;
    for (const char *key : {"ids", "collection", "work"})
        scopes += request.query.hasQueryItem(QString::fromLatin1(key)) ? 1 : 0;
    if (scopes > 1)
        co_return HttpResponse::error(400, QStringLiteral("invalid_scope"));

    // Keys are given over the whole library, so every export uses the same ones.
    QList<ArticleRecord> records = m_store.articles(userId);
    // Oldest first, which is also the file order when the whole library is exported. The stable
    // sort leaves articles with the same creation time in the order the store gave them.
    std::stable_sort(records.begin(), records.end(), [](const ArticleRecord &a, const ArticleRecord &b) {
        return a.article.createdAt < b.article.createdAt;
    });
    // `keyed`, and so `keys`, runs parallel to `records`: keys[i] belongs to records[i].
    // Reordering `records` after this point would give articles each other's keys.
    QList<KeyedRecord> keyed;
    for (const ArticleRecord &r : std::as_const(records))
        keyed.append(KeyedRecord{r.article.id, r.article.createdAt, r.article.csl.get()});
    const QStringList keys = citationKeys(keyed);
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < records.size(); ++i)
        index.insert(records[i].article.id, i);

    QStringList chosen;
    if (request.query.hasQueryItem(QStringLiteral("ids"))) {
        // Empty parts are dropped, so "a,,b" names two articles, while "," names none and is
        // refused.
        chosen = request.query.queryItemValue(QStringLiteral("ids")).split(u',', Qt::SkipEmptyParts);
        if (chosen.isEmpty() || chosen.size() > 10000)
            co_return HttpResponse::error(400, QStringLiteral("invalid_scope"));
        // An id the caller named must exist, or the whole export fails. Stale ids in a collection
        // or work are passed over further down instead.
        for (const QString &id : std::as_const(chosen))
            if (!index.contains(id))
                co_return HttpResponse::error(404, QStringLiteral("article_not_found"));
    } else if (request.query.hasQueryItem(QStringLiteral("collection"))) {
        const std::optional<QStringList> ids
            = scopeIds(m_store, userId, QStringLiteral("collection"), request.query.queryItemValue(QStringLiteral("collection")));
        if (!ids)
            co_return HttpResponse::error(404, QStringLiteral("collection_not_found"));
        chosen = *ids;
    } else if (request.query.hasQueryItem(QStringLiteral("work"))) {
        const std::optional<QStringList> ids
            = scopeIds(m_store, userId, QStringLiteral("work"), request.query.queryItemValue(QStringLiteral("work")));
        if (!ids)
            co_return HttpResponse::error(404, QStringLiteral("work_not_found"));
        chosen = *ids;
    } else {
        for (const ArticleRecord &r : std::as_const(records))
            chosen.append(r.article.id);
    }

    // The references follow the order of `chosen`, each article once at its first place: a, b, a
    // gives a, b.
    QList<KeyedReference> references;
    QSet<QString> seen;
    for (const QString &id : std::as_const(chosen)) {
        if (!index.contains(id) || seen.contains(id))
            continue; // an article deleted since it was collected or quoted
        seen.insert(id);
        const qsizetype i = index.value(id);
        const QString key = keys[i];
        references.append({key, cleanCslItem(records[i].article.csl.get(), key, records[i].article.displayTitle())});
    }
    const ReferenceFormat f = *format;
    const ReferenceTools tools = m_tools;
    // The lambda captures copies, not `this`, so the worker thread never touches the service or
    // the store.
    QFuture<std::pair<std::optional<QByteArray>, QString>> running = QtConcurrent::run(&m_workers, [references, f, tools] {
        QString error;
        // The `server::` is needed: inside this class the plain name would find the member
        // coroutine instead of the free function.
        std::optional<QByteArray> file = server::exportReferences(references, f, tools, &error);
        return std::pair{std::move(file), error};
    });
    const std::pair<std::optional<QByteArray>, QString> done = co_await running;
    // The tool's own message goes to the log; the client gets only the general code.
    if (!done.first) {
        qWarning().noquote() << "velmo-server: reference export failed:" << done.second;
        co_return HttpResponse::error(500, QStringLiteral("export_failed"));
    }
    HttpResponse response;
    response.contentType = contentType(f);
    response.body = *done.first;
    response.extraHeaders.append({"Content-Disposition", attachment(QStringLiteral("references.") + fileExtension(f))});
    co_return response;
}

QCoro::Task<HttpResponse> ReferencesService::parse(HttpRequest request)
{
    const QByteArray boundary = multipartBoundary(request.header("content-type"));
    if (boundary.isEmpty())
        co_return HttpResponse::error(400, QStringLiteral("file_required"));
    QByteArray body = request.body;
    // A body may have been put in a file instead of memory. readAll starts at the current
    // position, hence the seek to the start.
    if (request.bodyFile && request.bodySize > 0) {
        request.bodyFile->seek(0);
        body = request.bodyFile->readAll();
    }
    const std::optional<QList<FormPart>> parts = parseMultipart(body, boundary);
    if (!parts)
        co_return HttpResponse::error(400, QStringLiteral("invalid_multipart"));
    // The first part named "file" is read; other parts of the form are ignored.
    const auto file = std::find_if(parts->cbegin(), parts->cend(), [](const FormPart &p) { return p.name == QLatin1String("file"); });
    if (file == parts->cend())
        co_return HttpResponse::error(400, QStringLiteral("file_required"));
    if (file->data.size() > maxParseBytes)
        co_return HttpResponse::error(413, QStringLiteral("file_too_large"));
    // The worker gets its own copy of the file's bytes, independent of the request body and its
    // parsed parts.
    const QByteArray bytes = file->data.toByteArray();
    const ReferenceTools tools = m_tools;
    QFuture<ReferenceParse> parsing = QtConcurrent::run(&m_workers, [bytes, tools] { return parseReferences(bytes, tools); });
    const ReferenceParse parsed = co_await parsing;
    // Only a file of no known format fails as a whole. A recognised file with unreadable entries
    // still answers 200, with the good entries in "items" and the others in "errors".
    if (!parsed.format)
        co_return HttpResponse::error(422, QStringLiteral("references_unknown_format"));
    Json items = Json::array();
    for (const ParsedReference &item : parsed.items) {
        Json files = Json::array();
        for (const QString &f : item.files)
            files.push_back(json::toStd(f));
        items.push_back(Json{{"csl", item.csl}, {"files", std::move(files)}});
    }
    Json errors = Json::array();
    for (const auto &[entry, code] : parsed.errors)
        errors.push_back(Json{{"entry", entry}, {"detail", json::toStd(code)}});
    co_return HttpResponse::json(200, Json{{"items", std::move(items)}, {"errors", std::move(errors)}});
}

} // namespace velmo::server
