// Article endpoints: upload and link import, listing, commands, bibliographic record, reading data
// and the converted files.

#include "data/file_digest.h"
#include "articles/link_safety.h"
#include "http/multipart.h"
#include "http/server_util.h"
#include "articles/articles_service.h"
#include "storage/quota.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTemporaryFile>
#include <QUuid>
#include <QtConcurrent>

namespace velmo::server {

namespace {

// Sends the article part alone; the rest of the record, such as the user id, the PDF size and the
// source link, stays on the server.
HttpResponse articleResponse(int status, const ArticleRecord &record)
{
    return HttpResponse::json(status, record.article.toJson());
}

// One answer for any article the store does not find under the caller's own user id, so it does
// not tell whether the id exists elsewhere.
HttpResponse notFound()
{
    return HttpResponse::error(404, QStringLiteral("article_not_found"));
}

// Accepts a single path component, so that file() can append it to the assets folder without
// leaving it. "fig1.png" passes; "..", ".hidden", "a/b" and "a\b" do not, nor does a name with a
// null character in it.
bool isBareName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') && !name.contains(u'\\')
           && !name.contains(QChar(0));
}

// Goes by the ending alone, in any letter case: "Fig1.PNG" is image/png. An unknown ending is
// answered as plain bytes, and the content is not looked at.
QByteArray imageType(const QString &name)
{
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".png")))
        return "image/png";
    if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")))
        return "image/jpeg";
    if (lower.endsWith(QLatin1String(".svg")))
        return "image/svg+xml";
    return "application/octet-stream";
}

// A record counts as complete with a non-empty author list and an "issued" member, whatever that
// member holds. A missing title makes no difference here.
bool isIncompleteCsl(const Json &csl)
{
    const auto author = csl.find("author");
    return author == csl.end() || !author->is_array() || author->empty() || !csl.contains("issued");
}

std::optional<QString> cslText(const Json &csl, const char *key)
{
    return stringField(csl, key);
}

} // namespace

ArticlesService::ArticlesService(const ServerConfig &config, Store &store, ArticleFiles &files, FileRemovals &removals,
    ConversionQueue &conversions, QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_store(store)
    , m_files(files)
    , m_removals(removals)
    , m_conversions(conversions)
    , m_network(network)
{
}

// The common last stage of upload() and importFromUrl(): digest, duplicate check, quota, file,
// database, conversion queue. Other requests run during each co_await, so the account, the
// duplicate and the quota are looked at again afterwards. `pdf` may be a mere view of a mapped
// file; `keepAlive` then holds that file, and both must be captured by any worker that reads the
// bytes.
QCoro::Task<HttpResponse> ArticlesService::createArticle(const QString &userId, const QString &filename,
    const QByteArray &pdf, const std::optional<QString> &sourceUrl, const std::shared_ptr<const void> &keepAlive)
{
    // Set to null when the server goes away while this request awaits a worker.
    const QPointer<ArticlesService> alive(this);
    // A file of exactly the limit passes. Checked first, so an oversized one is not even hashed.
    if (pdf.size() > m_config.maxPdfBytes)
        co_return HttpResponse::error(413, QStringLiteral("file_too_large"));
    std::optional<UserRecord> user = m_store.userById(userId);
    if (!user)
        co_return HttpResponse::error(401, QStringLiteral("unauthorized"));

    // The same bytes again answer the article they made: a retry after a lost answer, or the same
    // file imported twice, never makes a second copy.
    QFuture<QString> digestFuture = QtConcurrent::run([pdf, keepAlive] { return sha256Hex(pdf); });
    // The worker has its own copies of `pdf` and `keepAlive`, so the bytes stay readable there
    // even if this request ends first.
    const QString sha256 = co_await digestFuture;
    // Must come before any use of a member after an await, because the service may have been
    // destroyed in between.
    if (!alive)
        co_return HttpResponse::error(503, QStringLiteral("server_stopping"));
    // Comes before the quota check, so an account that is already full still gets the article it
    // has. Status 200 instead of 201 tells the client that nothing new was made.
    const std::optional<ArticleRecord> earlier = m_store.articleBySha256(userId, sha256);
    if (earlier)
        co_return articleResponse(200, *earlier);
    // The copy read before the digest may be out of date: the account can have been removed or its
    // quota changed during the await.
    user = m_store.userById(userId);
    if (!user)
        co_return HttpResponse::error(401, QStringLiteral("unauthorized"));
    // An early refusal that spares the disk write. With a quota of 100 MB and 95 MB used, a file
    // of 5 MB fits and one of 6 MB does not.
    if (m_store.storageUsed(userId) + pdf.size() > user->storageQuotaBytes)
        co_return HttpResponse::error(413, QStringLiteral("storage_quota_exceeded"));

    // The PDF is on disk (flushed) before the database knows the article, and the article is in the
    // database before the client hears of it: an accepted upload survives a crash.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The worker gets a pointer to the file store and not to the service, which may be gone before
    // the write ends. The file store itself has to outlive the worker.
    ArticleFiles *files = &m_files;
    QFuture<QString> failureFuture = QtConcurrent::run([files, id, pdf, keepAlive] {
        // The failure travels back as text, with an empty string for success, so the code after
        // the await can log it and clean up.
        try {
            files->writeOriginal(id, pdf);
            return QString();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    });
    const QString failure = co_await failureFuture;
    if (!alive)
        co_return HttpResponse::error(503, QStringLiteral("server_stopping"));
    if (!failure.isEmpty()) {
        // The cause goes to the log while the client gets a general error. Part of the file may
        // already be on disk, so whatever exists under this id is removed.
        qWarning().noquote() << "velmo-server: cannot store an upload:" << failure;
        (void)m_removals.remove(id);
        co_return HttpResponse::error(503, QStringLiteral("database_unavailable"));
    }
    // The same bytes may have been stored while this copy was written.
    const std::optional<ArticleRecord> meanwhile = m_store.articleBySha256(userId, sha256);
    // There is no co_await from the duplicate check down to the insert, so no other request on
    // this thread can store the same bytes in between. Adding one would reopen that gap.
    if (meanwhile) {
        (void)m_removals.remove(id);
        co_return articleResponse(200, *meanwhile);
    }
    // Two uploads can both pass the first quota check. With 10 MB free and two files of 6 MB, the
    // second to arrive here finds 4 MB left and is refused, and its file is removed.
    user = m_store.userById(userId);
    if (!user || m_store.storageUsed(userId) + pdf.size() > user->storageQuotaBytes) {
        (void)m_removals.remove(id);
        co_return user ? HttpResponse::error(413, QStringLiteral("storage_quota_exceeded"))
                       : HttpResponse::error(401, QStringLiteral("unauthorized"));
    }
    ArticleRecord record;
    record.userId = userId;
    record.article.id = id;
    record.article.filename = filename;
    record.article.status = ArticleStatus::queued;
    record.article.createdAt = now();
    record.pdfSize = pdf.size();
    record.sourceUrl = sourceUrl;
    record.article.sha256 = sha256;
    // Without the row nothing would refer to the file just written, so it is removed before the
    // error goes on to the caller.
    try {
        m_store.insertArticle(record);
    } catch (...) {
        (void)m_removals.remove(id);
        throw;
    }
    // An optional hook, called once the row exists and before the conversion is queued.
    if (m_config.articleStored)
        m_config.articleStored(id);
    // Comes after the insert, so the article is in the store with status "queued" before the
    // converter can look for it.
    m_conversions.enqueue(id, userId);
    co_return articleResponse(201, record);
}

// The first form part named "file" decides the answer; parts before it are skipped and those after
// it are not looked at.
QCoro::Task<HttpResponse> ArticlesService::upload(const Caller &caller, const HttpRequest &request)
{
    const QByteArray boundary = multipartBoundary(request.header("content-type"));
    if (boundary.isEmpty())
        co_return HttpResponse::error(400, QStringLiteral("file_required"));
    // The body was streamed to a temporary file; it is read through a mapping, and the file part is
    // handed on as a view of it, never copied into memory.
    QByteArrayView body = request.body;
    // This copy of the pointer keeps the temporary file, and with it the mapping that `body`
    // points into, alive across the awaits below.
    const std::shared_ptr<QTemporaryFile> file = request.bodyFile;
    if (file && request.bodySize > 0) {
        // Bytes still in the file's write buffer would be missing from the mapping, so it is
        // flushed first. A failed flush and a failed mapping get the same answer.
        const uchar *mapped = file->flush() ? file->map(0, request.bodySize) : nullptr;
        if (!mapped) {
            qWarning().noquote() << "velmo-server: cannot read an upload:" << file->errorString();
            co_return HttpResponse::error(503, QStringLiteral("database_unavailable"));
        }
        body = QByteArrayView(reinterpret_cast<const char *>(mapped), request.bodySize);
    }
    std::optional<QList<FormPart>> parts = parseMultipart(body, boundary);
    if (!parts)
        co_return HttpResponse::error(400, QStringLiteral("invalid_multipart"));
    for (FormPart &part : *parts) {
        if (part.name != QLatin1String("file"))
            continue;
        // Measured on the part and not on the request, whose size also includes the form's
        // boundaries and headers.
        if (part.data.size() > m_config.maxPdfBytes)
            co_return HttpResponse::error(413, QStringLiteral("file_too_large"));
        // fromRawData() copies nothing, so this array is valid just as long as the bytes under it.
        const QByteArray pdf = QByteArray::fromRawData(part.data.data(), part.data.size());
        if (!looksLikePdf(pdf))
            co_return HttpResponse::error(400, QStringLiteral("file_not_pdf"));
        const QString filename = cleanFileName(part.filename.value_or(QString()), QStringLiteral("article.pdf"));
        // Named variables instead of temporaries: createArticle() takes its arguments by reference
        // and goes on using them after it suspends, so they have to live until the await below is
        // over.
        const std::optional<QString> noSource;
        const std::shared_ptr<const void> keepAlive = file;
        auto answer = createArticle(caller.userId, filename, pdf, noSource, keepAlive);
        co_return co_await answer;
    }
    co_return HttpResponse::error(400, QStringLiteral("file_required"));
}

// Downloads the PDF behind a link and hands it to createArticle(). Each round of the loop resolves
// the host, checks its addresses, fetches from one of them and then either finishes or moves on to
// a redirect target. Redirects are followed here and not by Qt, so that a new host goes through
// the same address check as the first.
QCoro::Task<HttpResponse> ArticlesService::importFromUrl(const Caller &caller, const HttpRequest &request)
{
    // Set to null when the server goes away while this request awaits a worker.
    const QPointer<ArticlesService> alive(this);
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        co_return HttpResponse::error(400, QStringLiteral("invalid_json"));
    const QString link = stringField(*body, "pdf_url").value_or(QString()).trimmed();
    // Strict mode makes a malformed link invalid, where the tolerant parser would try to repair
    // it.
    QUrl url(link, QUrl::StrictMode);
    if (link.isEmpty() || !isFetchableLink(url))
        co_return HttpResponse::error(400, QStringLiteral("invalid_link"));

    const bool allowPrivate = m_config.allowPrivateFetch;
    const qint64 limit = m_config.maxPdfBytes;
    // Guarded on its own because the network manager can be destroyed separately while a lookup is
    // awaited; the pointer then turns null and is tested before use.
    QPointer<QNetworkAccessManager> network = m_network;
    for (int redirects = 0;; ++redirects) {
        // Round 0 is the link itself and rounds 1 to 5 are redirects, so six requests are made at
        // most; a sixth redirect ends here.
        if (redirects > 5)
            co_return HttpResponse::error(502, QStringLiteral("pdf_download_failed"));
        // Every address the link (or a redirect) leads to must be a public one.
        const QString host = url.host();
        // A configured resolver takes the place of the system lookup. It is copied for the worker,
        // which then needs nothing from the service. The lookup blocks, hence the worker thread.
        const auto resolve = m_config.resolveHost;
        QFuture<QList<QHostAddress>> addressesFuture = QtConcurrent::run([host, resolve] {
            if (resolve)
                return resolve(host);
            const QHostInfo info = QHostInfo::fromName(host);
            return info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>();
        });
        const QList<QHostAddress> addresses = co_await addressesFuture;
        if (!alive)
            co_return HttpResponse::error(503, QStringLiteral("server_stopping"));
        // A failed lookup arrives as an empty list too, and the code below needs a first address.
        if (addresses.isEmpty())
            co_return HttpResponse::error(502, QStringLiteral("pdf_download_failed"));
        // One non-public address refuses the link even if others are public, although the
        // connection would use just the first.
        if (!allowPrivate) {
            for (const QHostAddress &a : addresses)
                if (!isPublicAddress(a))
                    co_return HttpResponse::error(400, QStringLiteral("invalid_link"));
        }
        if (!network)
            co_return HttpResponse::error(503, QStringLiteral("server_stopping"));

        // The connection goes to the address just checked, not to a second lookup of the name
        // (which a rebinding DNS server could answer differently). The name still goes into Host
        // and, for https, into SNI and the certificate check.
        QUrl pinned = url;
        pinned.setHost(addresses.first().toString());
        QNetworkRequest req(pinned);
        // The encoded form of an international name is plain ASCII, so the conversion to Latin-1
        // below loses nothing.
        QString authority = url.host(QUrl::FullyEncoded);
        // A colon in the host means an IPv6 literal, which needs brackets in the header to keep it
        // apart from the port.
        if (authority.contains(u':'))
            authority = u'[' + authority + u']';
        // port() is -1 when the link names none, and nothing is added then; a link with port 8080
        // gets ":8080".
        if (url.port() >= 0)
            authority += u':' + QString::number(url.port());
        req.setRawHeader("Host", authority.toLatin1());
        req.setPeerVerifyName(url.host());
        // HTTP/2 would name the pinned address, not the host, in its :authority.
        req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // A redirect has to come back to this loop as a 3xx status, or Qt would connect to a host
        // whose addresses were not checked.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // Limits how long the transfer may stand still, not how long the whole download takes.
        req.setTransferTimeout(m_config.linkTimeoutMs);
        req.setRawHeader("Accept", "application/pdf, */*");
        req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Velmo/0.1 (local server)"));
        QNetworkReply *reply = network->get(req);
        bool tooLarge = false;
        // Stops the download as soon as the announced or the received size passes the limit.
        // Without a Content-Length the header reads as 0, so just the received bytes count.
        // `tooLarge` is captured by reference, which works because it lives in this coroutine's
        // frame until the reply has finished.
        auto check = [reply, limit, &tooLarge](qint64 received) {
            const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (received > limit || announced > limit) {
                tooLarge = true;
                reply->abort();
            }
        };
        // The headers arrive before the body, so a file announced as too large is dropped without
        // downloading it.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [check] { check(0); });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [check](qint64 r, qint64) { check(r); });
        co_await reply;
        if (!alive)
            co_return HttpResponse::error(503, QStringLiteral("server_stopping"));
        // The reply is deleted once control is back in the event loop, so it can still be read
        // below. All reads from it must come before the next await.
        reply->deleteLater();
        // Must be tested before reply->error(): an aborted reply reports an error too, and the
        // client would be told of a failed download instead of a large file.
        if (tooLarge)
            co_return HttpResponse::error(413, QStringLiteral("file_too_large"));
        // Stays 0 when no HTTP answer came at all, which is refused further down.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) {
            const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            // A relative target is resolved against the link with its host name. Using the pinned
            // URL would lose the name and leave the bare address.
            const QUrl next = url.resolved(target);
            if (target.isEmpty() || !redirectAllowed(url, next))
                co_return HttpResponse::error(502, QStringLiteral("pdf_download_failed"));
            url = next;
            continue;
        }
        if (reply->error() != QNetworkReply::NoError || status >= 400 || status == 0)
            co_return HttpResponse::error(502, QStringLiteral("pdf_download_failed"));
        // From here on the bytes are in memory and no longer depend on the reply.
        QByteArray pdf = reply->readAll();
        if (pdf.size() > limit)
            co_return HttpResponse::error(413, QStringLiteral("file_too_large"));
        if (!looksLikePdf(pdf))
            co_return HttpResponse::error(400, QStringLiteral("link_not_pdf"));

        // The name comes from the header, then from the last part of the URL, then from the host.
        // For `attachment; filename="paper.pdf"; size=3` the text after the nine characters of
        // "filename=" is cut at the semicolon and loses its quotes, which leaves paper.pdf. A
        // header that has just the "filename*=" form does not match and falls through to the URL.
        QString name;
        const QByteArray disposition = reply->rawHeader("Content-Disposition");
        const qsizetype at = disposition.indexOf("filename=");
        if (at >= 0)
            name = QString::fromUtf8(disposition.mid(at + 9)).section(u';', 0, 0).remove(u'"').trimmed();
        if (name.isEmpty())
            name = url.fileName();
        name = cleanFileName(name, url.host() + QStringLiteral(".pdf"));
        // A URL ending in a bare number or word gives a name without a dot, so "12345" becomes
        // "12345.pdf".
        if (!name.contains(u'.'))
            name += QStringLiteral(".pdf");
        // Records the link the user sent, not the address the redirects ended at.
        const std::optional<QString> source = link;
        // Empty because `pdf` owns its bytes here, and the copies taken by the workers share them.
        const std::shared_ptr<const void> inMemory;
        auto answer = createArticle(caller.userId, name, pdf, source, inMemory);
        co_return co_await answer;
    }
}

// Answers in two shapes: without "since" a plain array of the account's articles, with it an
// object holding the changed articles, the deleted ids and the revision to go on from.
HttpResponse ArticlesService::list(const Caller &caller, const HttpRequest &request)
{
    const QString sinceText = request.query.queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded);
    // Asks whether the parameter is there, not whether it has text: an empty "since" goes on to
    // the number check below and is refused.
    if (!request.query.hasQueryItem(QStringLiteral("since"))) {
        Json list = Json::array();
        for (const ArticleRecord &r : m_store.articles(caller.userId))
            list.push_back(r.article.toJson());
        return HttpResponse::json(200, list);
    }
    bool ok = false;
    const qint64 since = sinceText.toLongLong(&ok);
    if (!ok || since < 0)
        return HttpResponse::error(400, QStringLiteral("invalid_since"));
    const ArticleChanges changes = m_store.articlesSince(caller.userId, since);
    Json articles = Json::array();
    for (const ArticleRecord &r : changes.articles)
        articles.push_back(r.article.toJson());
    return HttpResponse::json(200, Json{{"articles", std::move(articles)},
        {"deleted", json::fromStringList(changes.deleted)}, {"rev", changes.rev}, {"full", changes.full}});
}

HttpResponse ArticlesService::get(const Caller &caller, const QString &id)
{
    const std::optional<ArticleRecord> record = m_store.article(caller.userId, id);
    return record ? articleResponse(200, *record) : notFound();
}

// The row is deleted before the queue and the files are touched. If a later step fails, the
// article is already gone for the user, and what remains is files to clean up.
HttpResponse ArticlesService::remove(const Caller &caller, const QString &id)
{
    if (!m_store.deleteArticle(caller.userId, id, now()))
        return notFound();
    // A running child is ended at once; a conversion being checked finds the article gone and
    // removes what it wrote. Files that cannot be removed now are tried again at each maintenance
    // (and at start), and the answer says so.
    const bool converting = m_conversions.isConverting(id);
    // Whether a conversion is running has to be asked before this call, which may end it.
    m_conversions.drop(id);
    // Files left behind while a conversion was running are not reported, since that conversion
    // clears up after itself. In other cases the 202 tells the client that the article is gone but
    // some files are not yet.
    if (!m_removals.remove(id) && !converting)
        return HttpResponse::json(202, Json{{"status", "deleted"}, {"files", "pending_removal"}});
    return HttpResponse::json(200, Json{{"status", "deleted"}});
}

HttpResponse ArticlesService::reconvert(const Caller &caller, const QString &id)
{
    std::optional<ArticleRecord> record = m_store.article(caller.userId, id);
    if (!record)
        return notFound();
    const ArticleStatus status = record->article.status;
    // Both the stored status and the queue are asked, and either is enough to refuse, so that an
    // article is not converted twice at once.
    if (status == ArticleStatus::queued || status == ArticleStatus::converting || m_conversions.isConverting(id))
        return HttpResponse::error(409, QStringLiteral("reconvert_not_allowed"));
    // The content directory of the record is left alone, so file() can serve the previous
    // conversion in the meantime.
    record->article.status = ArticleStatus::queued;
    record->article.error.reset();
    m_store.updateArticle(*record);
    m_store.resetConversionAttempts(id); // asked for again: earlier failures no longer count
    // Queued last, when the new status is stored and the attempts are reset, so the converter does
    // not meet the old values.
    m_conversions.enqueue(id, caller.userId);
    return articleResponse(200, *record);
}

// Merges the sent members into the article's bibliographic record, or starts from an empty one,
// and then brings the article's own title, journal and publisher into line. Nothing is stored
// until the size and quota checks have passed.
HttpResponse ArticlesService::putCsl(const Caller &caller, const QString &id, const HttpRequest &request)
{
    std::optional<ArticleRecord> record = m_store.article(caller.userId, id);
    if (!record)
        return notFound();
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        return HttpResponse::error(400, QStringLiteral("invalid_json"));
    // Null is let through here and for "issued", because in the merge below it means that the
    // member is to be removed.
    if (const auto a = body->find("author"); a != body->end() && !a->is_array() && !a->is_null())
        return HttpResponse::error(400, QStringLiteral("invalid_csl"));
    if (const auto i = body->find("issued"); i != body->end() && !i->is_object() && !i->is_null())
        return HttpResponse::error(400, QStringLiteral("invalid_csl"));
    const auto rep = body->find("_replace");
    // Just a boolean true replaces the record; the string "true" or the number 1 leaves it a
    // merge.
    const bool replace = rep != body->end() && rep->is_boolean() && rep->get<bool>();

    // "_replace" drops everything gathered automatically; otherwise the sent members update the record.
    Json csl = replace || record->article.csl.isNull() || !record->article.csl.get().is_object()
                   ? Json::object()
                   : record->article.csl.get();
    // Members are replaced whole, not merged inside. A stored {title: A, publisher: P} with a sent
    // {title: B, publisher: null} becomes {title: B}. "_replace" is an instruction and must not
    // end up in the record.
    for (auto it = body->begin(); it != body->end(); ++it) {
        if (it.key() == "_replace")
            continue;
        if (it.value().is_null())
            csl.erase(it.key());
        else
            csl[it.key()] = it.value();
    }
    // The record the user writes counts against the account's storage (see SqliteStore::storageUsed).
    const qint64 size = qint64(json::dump(csl).size());
    // Measures the merged record, so that many small updates cannot grow it past the limit.
    if (size > m_config.maxCslBytes)
        return HttpResponse::error(413, QStringLiteral("csl_too_large"));
    // A record gathered automatically has not been counted so far, so the first edit counts in
    // full. Going from 300 to 500 bytes, an edited record is compared as 300 against 500, an
    // unedited one as 0 against 500.
    const qint64 stored
        = record->cslEdited && !record->article.csl.isNull() ? qint64(json::dump(record->article.csl.get()).size()) : 0;
    if (!fitsQuota(m_store, caller.userId, stored, size))
        return HttpResponse::error(413, QStringLiteral("storage_quota_exceeded"));
    // A reference into the record, so the changes below are part of what updateArticle() stores.
    Article &a = record->article;
    a.csl = SharedJson(csl);
    a.cslIncomplete = isIncompleteCsl(csl);
    // The title follows the merged record without condition, so removing it there clears it here
    // as well.
    a.title = cslText(csl, "title");
    // The journal, like the publisher below, is left as it is when neither the merged record nor
    // the request mentions it. Looking at the request too matters for null: the member is then
    // gone from `csl`, but the request still names it, so the old journal is cleared.
    if (replace || csl.contains("container-title") || body->contains("container-title"))
        a.journal = cslText(csl, "container-title");
    if (replace || csl.contains("publisher") || body->contains("publisher"))
        a.publisher = cslText(csl, "publisher");
    // From now on the record counts against the quota, which the next call reads back as its
    // stored size.
    record->cslEdited = true;
    m_store.updateArticle(*record);
    return articleResponse(200, *record);
}

HttpResponse ArticlesService::putProgress(const Caller &caller, const QString &id, const HttpRequest &request)
{
    std::optional<ArticleRecord> record = m_store.article(caller.userId, id);
    if (!record)
        return notFound();
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        return HttpResponse::error(400, QStringLiteral("invalid_json"));
    Progress progress;
    try {
        progress = Progress::fromJson(*body);
    } catch (const DecodeError &) {
        return HttpResponse::error(400, QStringLiteral("invalid_progress"));
    }
    // The percent test is written as a negated range so that NaN, for which both comparisons are
    // false, is refused too. 0 and 1 are both valid.
    if (progress.blockIndex < 0 || progress.charOffset < 0 || !(progress.percent >= 0 && progress.percent <= 1))
        return HttpResponse::error(400, QStringLiteral("invalid_progress"));
    // A stale position never overwrites a newer one; the answer is what the server keeps.
    if (!record->article.progress || record->article.progress->updatedAt <= progress.updatedAt) {
        // An equal time stamp gets here as well, so sending the same position again is harmless.
        record->article.progress = progress;
        m_store.updateArticle(*record);
    }
    // A position exists on either path: the one just stored or the newer one that was kept.
    return HttpResponse::json(200, record->article.progress->toJson());
}

HttpResponse ArticlesService::putReadingState(const Caller &caller, const QString &id, const HttpRequest &request)
{
    std::optional<ArticleRecord> record = m_store.article(caller.userId, id);
    if (!record)
        return notFound();
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        return HttpResponse::error(400, QStringLiteral("invalid_json"));
    ReadingMark mark;
    try {
        mark = ReadingMark::fromJson(*body);
    } catch (const DecodeError &) {
        return HttpResponse::error(400, QStringLiteral("invalid_reading_state"));
    }
    // The record's decoder reads an unknown state as "not started"; the server refuses it instead.
    if (const auto s = body->find("state"); s != body->end() && !s->is_null()) {
        // The decoded state is turned back into its text and compared with what was sent. An
        // unknown word decodes to "not started", whose text differs from it, and is refused here.
        if (!s->is_string() || ReadingStates::wire(mark.state) != json::toQString(s->get<std::string>()))
            return HttpResponse::error(400, QStringLiteral("invalid_reading_state"));
    }
    // Follows the same rule as putProgress(): the later time stamp wins, a tie goes to the new
    // mark, and a client that sent an old one learns the current one from the answer.
    if (!record->article.readingState || record->article.readingState->updatedAt <= mark.updatedAt) {
        record->article.readingState = mark;
        m_store.updateArticle(*record);
    }
    return HttpResponse::json(200, record->article.readingState->toJson());
}

// `what` selects the PDF, the cover or the content, and any other value means an asset; `name` is
// used for assets alone. The article is looked up for the caller first, so no path is built for an
// article the account does not have.
HttpResponse ArticlesService::file(const Caller &caller, const QString &id, const QString &what, const QString &name)
{
    const std::optional<ArticleRecord> record = m_store.article(caller.userId, id);
    if (!record)
        return notFound();
    if (what == QLatin1String("pdf")) {
        // Needs no conversion, so the original can be read while the article is still queued or
        // after converting failed.
        const QString path = m_files.originalPath(id);
        if (!QFile::exists(path))
            return HttpResponse::error(404, QStringLiteral("pdf_not_found"));
        return HttpResponse::file(path, "application/pdf");
    }
    // The last finished conversion is served, also while a new one runs.
    const std::optional<QString> dir =
        record->contentDir ? std::optional<QString>(m_files.conversionDir(id, *record->contentDir)) : std::nullopt;
    if (what == QLatin1String("cover")) {
        const QString path = dir ? *dir + QStringLiteral("/cover.jpg") : QString();
        // Asks for the record's cover mark as well as the file, so a cover.jpg the article does
        // not know of is not served.
        if (!record->article.coverAt || !dir || !QFile::exists(path))
            return HttpResponse::error(404, QStringLiteral("cover_not_found"));
        return HttpResponse::file(path, "image/jpeg");
    }
    if (what == QLatin1String("content")) {
        // 409 means that no conversion has finished yet, while the 404 below means that one has
        // but its file is missing.
        if (!dir)
            return HttpResponse::error(409, QStringLiteral("article_not_converted"));
        const QString path = *dir + QStringLiteral("/content.json");
        if (!QFile::exists(path))
            return HttpResponse::error(404, QStringLiteral("content_not_found"));
        return HttpResponse::file(path, "application/json");
    }
    // assets
    if (!isBareName(name))
        return HttpResponse::error(404, QStringLiteral("asset_not_found"));
    if (!dir)
        return HttpResponse::error(409, QStringLiteral("article_not_converted"));
    // `name` has passed isBareName() by now, which this plain joining of strings depends on.
    const QString path = *dir + QStringLiteral("/assets/") + name;
    if (!QFile::exists(path))
        return HttpResponse::error(404, QStringLiteral("asset_not_found"));
    return HttpResponse::file(path, imageType(name));
}

} // namespace velmo::server
