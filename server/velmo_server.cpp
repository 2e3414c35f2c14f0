#include "velmo_server.h"

#include "conversion/conversion_process.h"
#include "accounts/crypto.h"
#include "storage/disk_files.h"
#include "oauth/oauth_service.h"
#include "conversion/pdf_converter.h"
#include "http/request_log.h"
#include "http/server_util.h"
#include "storage/sqlite_store.h"
#include "velmo_version.h"

#include <QCoroFuture>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QUuid>
#include <QtConcurrent>

namespace velmo::server {

namespace {

// Requests that read only the store (each thread has its own connection) and the configuration run on
// their connection's thread, side by side; everything else takes its turn on the server's thread.
bool readsOnlyTheStore(const HttpRequest &request)
{
    const QStringList &s = request.segments;
    if (s.size() == 1 && s[0] == QLatin1String("health"))
        return true;
    if (request.method != "GET" || s.isEmpty())
        return false;
    if (s[0] == QLatin1String("articles"))
        return s.size() <= 2;
    return s.size() == 1 && s[0] == QLatin1String("annotations");
}

} // namespace

VelmoServer::VelmoServer(ServerConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
{
    m_workers.setMaxThreadCount(std::max(1, m_config.conversionThreads));
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &VelmoServer::retryConversions);
    m_exportWorkers.setMaxThreadCount(std::max(1, m_config.exportThreads));
    if (m_config.dataDir.isEmpty())
        m_config.dataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/velmo-server");
}

VelmoServer::~VelmoServer()
{
    stop();
    m_workers.waitForDone();
    m_exportWorkers.waitForDone();
}

bool VelmoServer::start(QString *error)
{
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (!crypto::init())
        return fail(QStringLiteral("libsodium could not be initialised"));
    if (!QDir().mkpath(m_config.dataDir))
        return fail(QStringLiteral("cannot create the data directory %1").arg(m_config.dataDir));
    m_converter = findConverter(m_config.converterProgram);
    if (m_converter.isEmpty())
        return fail(
            QStringLiteral("cannot find the converter program velmo-convert %1").arg(m_config.converterProgram));
    // What children of an earlier run left half written is thrown away.
    m_stagingRoot = m_config.dataDir + QStringLiteral("/staging");
    QDir(m_stagingRoot).removeRecursively();
    if (!QDir().mkpath(m_stagingRoot))
        return fail(QStringLiteral("cannot create %1").arg(m_stagingRoot));
    m_keepsSpare = m_config.spareConverter;
    try {
        m_store = std::make_unique<SqliteStore>(m_config.dataDir + QStringLiteral("/velmo.sqlite"));
        const QString articlesDir = m_config.dataDir + QStringLiteral("/articles");
        m_files = m_config.articleFiles ? m_config.articleFiles(articlesDir)
                                        : std::make_unique<DiskArticleFiles>(articlesDir);
        m_mailer = std::make_unique<Mailer>(m_config.dev, m_config.dataDir + QStringLiteral("/outbox"));

        // Files of uploads the database never recorded (a crash in between) are removed; conversions
        // that a crash interrupted start again, unless two attempts never finished: a document
        // that takes the server down with it must not do so at every start.
        m_files->sweep(m_store->allArticleIds());
        m_store->purgeExpired(now());
        for (const ArticleRecord &r : m_store->unfinishedArticles()) {
            ArticleRecord record = r;
            m_files->pruneConversions(record.article.id, record.contentDir);
            if (m_store->conversionAttempts(record.article.id) >= 2) {
                qWarning("velmo-server: article %s was interrupted twice while converting; not converting it again",
                    qPrintable(record.article.id));
                record.article.status = ArticleStatus::error;
                record.article.error = QString::fromLatin1(pdfReadFailed);
                m_store->updateArticle(record);
                continue;
            }
            if (record.article.status == ArticleStatus::converting) {
                record.article.status = ArticleStatus::queued;
                m_store->updateArticle(record);
            }
            enqueueConversion(record.article.id, record.userId);
        }
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }

    // Unknown e-mails are checked against this, so that they cost what a real account costs.
    m_dummyHash = crypto::unmatchableHash(
        m_config.fastPasswordHashing ? crypto::HashCost::minimal : crypto::HashCost::interactive);
    m_maintenance = new QTimer(this);
    m_maintenance->setInterval(std::chrono::milliseconds(std::max<qint64>(1000, m_config.maintenanceIntervalMs)));
    connect(m_maintenance, &QTimer::timeout, this, &VelmoServer::maintain);
    m_maintenance->start();

    m_network = new QNetworkAccessManager(this);
    try {
        m_translations = std::make_unique<TranslationService>(m_config.translation, *m_store, *m_files, m_config.clock,
                                                              m_network);
        m_translations->resume();
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    m_search = std::make_unique<SearchService>(m_config.search, m_network, m_config.clock);
    OAuthStore *oauthStore = dynamic_cast<OAuthStore *>(m_store.get());
    if (!oauthStore)
        return fail(QStringLiteral("the storage keeps no OAuth sign-ins"));
    OAuthService::Host host{[this](const QString &userId) { return issueTokens(userId); },
        [this](const QString &key, int limit, qint64 windowMs, qint64 *retry) {
            return allowEvent(key, limit, windowMs, retry);
        },
        [this] { return linkBase(); }, m_config.storageQuotaBytes};
    m_oauth = std::make_unique<OAuthService>(
        m_config.oauth, m_config.dev, *m_store, *oauthStore, m_network, m_config.clock, std::move(host));
    HttpLimits limits;
    limits.maxBodyBytes = m_config.maxPdfBytes + 256 * 1024;
    // Uploads arrive here; what a crash left behind is of no use.
    limits.spoolDir = m_config.dataDir + QStringLiteral("/spool");
    QDir(limits.spoolDir).removeRecursively();
    if (!QDir().mkpath(limits.spoolDir))
        return fail(QStringLiteral("cannot create %1").arg(limits.spoolDir));
    limits.threads = m_config.httpThreads;
    limits.maxConnections = m_config.maxConnections;
    limits.maxConnectionsPerAddress = m_config.maxConnectionsPerAddress;
    m_http = std::make_unique<HttpServer>([this](const HttpRequest &request) { return handle(request); }, limits);
    m_http->setAdmission([this](const HttpRequest &head) { return admit(head); });
    m_http->setConcurrency(&readsOnlyTheStore);
    if (m_config.requestLogBytes > 0)
        m_http->setRequestLog(std::make_shared<RequestLog>(
            m_config.dataDir + QStringLiteral("/logs/requests.log"), m_config.requestLogBytes));
    if (!m_http->listen(m_config.address, m_config.port))
        return fail(QStringLiteral("cannot listen on %1:%2: %3")
                        .arg(m_config.address.toString())
                        .arg(m_config.port)
                        .arg(m_http->errorString()));
    collectAllowedOrigins();
    keepSpare();
    return true;
}

void VelmoServer::stop()
{
    if (m_http)
        m_http->close();
    if (m_maintenance)
        m_maintenance->stop();
    m_queue.clear();
    m_retry.stop();
    m_keepsSpare = false;
    delete std::exchange(m_spare, nullptr); // killed and waited for
    // Running conversions end with the server. Their articles are queued again, and a stop is no
    // failed attempt.
    const QHash<QObject *, RunningConversion> children = std::exchange(m_children, {});
    for (auto it = children.cbegin(); it != children.cend(); ++it) {
        static_cast<ConverterProcess *>(it.key())->cancel();
        delete it.key();
        try {
            if (m_store)
                m_store->interruptConversion(it.value().articleId);
        } catch (const std::exception &e) {
            qWarning("velmo-server: %s", e.what()); // still converting: queued again at the next start
        }
    }
}

void VelmoServer::maintain()
{
    try {
        if (m_store)
            m_store->purgeExpired(now());
    } catch (const std::exception &e) {
        qWarning("velmo-server: cannot purge expired sessions and tokens: %s", e.what());
    }
    dropStaleRateLimits();
    const QSet<QString> pending = std::exchange(m_pendingRemovals, {});
    for (const QString &id : pending)
        (void)removeArticleFiles(id);
}

bool VelmoServer::removeArticleFiles(const QString &articleId)
{
    // A second try catches files that a conversion finished writing meanwhile.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (m_files->removeArticle(articleId)) {
                m_pendingRemovals.remove(articleId);
                return true;
            }
        } catch (const std::exception &e) {
            qWarning("velmo-server: %s", e.what());
        }
    }
    qWarning("velmo-server: files of the deleted article %s remain; trying again later", qPrintable(articleId));
    m_pendingRemovals.insert(articleId);
    return false;
}

bool VelmoServer::fitsQuota(const QString &userId, qint64 oldBytes, qint64 newBytes)
{
    if (newBytes <= oldBytes)
        return true;
    const std::optional<UserRecord> user = m_store->userById(userId);
    return user && m_store->storageUsed(userId) - oldBytes + newBytes <= user->storageQuotaBytes;
}

quint16 VelmoServer::port() const
{
    return m_http ? m_http->port() : 0;
}

QString VelmoServer::baseUrl() const
{
    QString host = m_config.address.toString();
    if (m_config.address.protocol() == QAbstractSocket::IPv6Protocol)
        host = u'[' + host + u']';
    return QStringLiteral("http://%1:%2").arg(host).arg(port());
}

QCoro::Task<HttpResponse> VelmoServer::handle(const HttpRequest &request)
{
    HttpResponse response;
    try {
        auto routed = route(request);
        response = co_await routed;
    } catch (const StorageError &e) {
        qWarning("velmo-server: storage failure: %s", e.what());
        response = HttpResponse::error(503, QStringLiteral("database_unavailable"));
    }
    co_return response;
}

std::optional<VelmoServer::Caller> VelmoServer::authenticate(const HttpRequest &request)
{
    const QByteArray header = request.header("authorization");
    if (!header.startsWith("Bearer ") && !header.startsWith("bearer "))
        return std::nullopt;
    const QString token = QString::fromLatin1(header.mid(7).trimmed());
    if (token.isEmpty())
        return std::nullopt;
    const std::optional<SessionRecord> session = m_store->sessionByAccessHash(crypto::tokenHash(token));
    if (!session || session->accessExpiresAt <= now())
        return std::nullopt;
    return Caller{session->userId, session->id};
}

QCoro::Task<HttpResponse> VelmoServer::route(const HttpRequest &request)
{
    const QStringList &s = request.segments;
    const QByteArray &m = request.method;
    const qsizetype n = s.size();
    auto is = [&](std::initializer_list<const char *> path) {
        if (qsizetype(path.size()) != n)
            return false;
        qsizetype i = 0;
        for (const char *part : path) {
            if (part[0] != '*' && s[i] != QLatin1String(part))
                return false;
            ++i;
        }
        return true;
    };
    const HttpResponse methodNotAllowed = HttpResponse::error(405, QStringLiteral("method_not_allowed"));

    // Public endpoints.
    if (is({"health"}))
        co_return HttpResponse::json(200, Json{{"status", "ok"}, {"version", velmo::velmoVersionText}});
    if (n >= 1 && s[0] == QLatin1String("auth")) {
        if (is({"auth", "register"})) {
            if (m != "POST")
                co_return methodNotAllowed;
            auto answer = registerAccount(request);
            co_return co_await answer;
        }
        if (is({"auth", "login"})) {
            if (m != "POST")
                co_return methodNotAllowed;
            auto answer = login(request);
            co_return co_await answer;
        }
        if (is({"auth", "refresh"}))
            co_return m == "POST" ? refresh(request) : methodNotAllowed;
        if (is({"auth", "verify"})) {
            if (m == "GET")
                co_return verifyEmail(request.query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded));
            if (m == "POST") {
                const std::optional<Json> body = jsonObject(request);
                if (!body)
                    co_return HttpResponse::error(400, QStringLiteral("invalid_json"));
                co_return verifyEmail(stringField(*body, "token").value_or(QString()));
            }
            co_return methodNotAllowed;
        }
        if (is({"auth", "providers"}))
            co_return m == "GET" ? providers() : methodNotAllowed;
        if (is({"auth", "forgot"}))
            co_return m == "POST" ? forgotPassword(request) : methodNotAllowed;
        if (is({"auth", "reset"})) {
            if (m != "POST")
                co_return methodNotAllowed;
            auto answer = resetPassword(request);
            co_return co_await answer;
        }
        if (n >= 2 && s[1] == QLatin1String("oauth")) {
            auto answer = m_oauth->handle(request);
            co_return co_await answer;
        }
        if (is({"auth", "logout"})) {
            if (m != "POST")
                co_return methodNotAllowed;
            const std::optional<Caller> caller = authenticate(request);
            if (!caller)
                co_return HttpResponse::error(401, QStringLiteral("unauthorized"));
            co_return logout(*caller);
        }
        co_return HttpResponse::error(404, QStringLiteral("not_found"));
    }

    const bool known = n >= 1
                       && (s[0] == QLatin1String("me") || s[0] == QLatin1String("articles")
                           || s[0] == QLatin1String("annotations") || s[0] == QLatin1String("search")
                           || s[0] == QLatin1String("works"));
    if (!known)
        co_return HttpResponse::error(404, QStringLiteral("not_found"));
    const std::optional<Caller> found = authenticate(request);
    if (!found)
        co_return HttpResponse::error(401, QStringLiteral("unauthorized"));
    const Caller caller = *found;

    if (s[0] == QLatin1String("me")) {
        if (is({"me"})) {
            if (m == "GET")
                co_return me(caller);
            if (m == "PATCH")
                co_return patchMe(caller, request);
            if (m == "DELETE") {
                auto answer = deleteMe(caller, request);
                co_return co_await answer;
            }
            co_return methodNotAllowed;
        }
        if (is({"me", "avatar"})) {
            if (m == "GET")
                co_return avatar(caller);
            if (m == "PUT" || m == "POST")
                co_return putAvatar(caller, request);
            if (m == "DELETE")
                co_return deleteAvatar(caller);
            co_return methodNotAllowed;
        }
        if (is({"me", "terms"}))
            co_return m == "POST" ? acceptTerms(caller, request) : methodNotAllowed;
        co_return HttpResponse::error(404, QStringLiteral("not_found"));
    }

    if (s[0] == QLatin1String("articles")) {
        if (is({"articles"})) {
            if (m == "GET")
                co_return listArticles(caller);
            if (m == "POST") {
                auto answer = upload(caller, request);
                co_return co_await answer;
            }
            co_return methodNotAllowed;
        }
        if (is({"articles", "from-url"})) {
            if (m != "POST")
                co_return methodNotAllowed;
            auto answer = importFromUrl(caller, request);
            co_return co_await answer;
        }
        const QString id = s.value(1);
        if (is({"articles", "*"})) {
            if (m == "GET")
                co_return getArticle(caller, id);
            if (m == "DELETE")
                co_return deleteArticle(caller, id);
            co_return methodNotAllowed;
        }
        if (is({"articles", "*", "reconvert"}))
            co_return m == "POST" ? reconvert(caller, id) : methodNotAllowed;
        if (is({"articles", "*", "csl"}))
            co_return m == "PUT" ? putCsl(caller, id, request) : methodNotAllowed;
        if (is({"articles", "*", "progress"}))
            co_return m == "PUT" ? putProgress(caller, id, request) : methodNotAllowed;
        if (is({"articles", "*", "state"}))
            co_return m == "PUT" ? putReadingState(caller, id, request) : methodNotAllowed;
        if (is({"articles", "*", "translation"})) {
            if (!m_store->article(caller.userId, id))
                co_return HttpResponse::error(404, QStringLiteral("article_not_found"));
            if (m == "POST") {
                auto answer = m_translations->request(caller.userId, id);
                co_return co_await answer;
            }
            if (m == "GET")
                co_return m_translations->file(caller.userId, id);
            co_return methodNotAllowed;
        }
        if (is({"articles", "*", "content"}) || is({"articles", "*", "pdf"}) || is({"articles", "*", "cover"}))
            co_return m == "GET" ? articleFile(caller, id, s[2], {}) : methodNotAllowed;
        if (n >= 3 && s[2] == QLatin1String("assets")) {
            if (m != "GET")
                co_return methodNotAllowed;
            // Only a bare file name names an asset.
            const QString name = n == 4 ? s[3] : QString();
            co_return articleFile(caller, id, s[2], name);
        }
        co_return HttpResponse::error(404, QStringLiteral("not_found"));
    }

    if (s[0] == QLatin1String("annotations")) {
        if (is({"annotations"}))
            co_return m == "GET" ? listAnnotations(caller, request) : methodNotAllowed;
        if (is({"annotations", "*", "*"}))
            co_return m == "PUT" ? putAnnotation(caller, s[1], s[2], request) : methodNotAllowed;
        co_return HttpResponse::error(404, QStringLiteral("not_found"));
    }

    if (is({"search"})) {
        if (m != "GET")
            co_return methodNotAllowed;
        auto answer = m_search->handle(request);
        co_return co_await answer;
    }
    if (is({"works", "*", "export"})) {
        if (m != "GET")
            co_return methodNotAllowed;
        auto answer = exportWork(caller, s[1], request);
        co_return co_await answer;
    }
    co_return HttpResponse::error(404, QStringLiteral("not_found"));
}

HttpResponse VelmoServer::providers()
{
    return m_oauth->providers();
}

void VelmoServer::enqueueConversion(const QString &articleId, const QString &userId)
{
    m_queue.append({articleId, userId});
    pumpConversions();
}

void VelmoServer::pumpConversions()
{
    while (m_running < std::max(1, m_config.conversionThreads) && !m_queue.isEmpty()) {
        const std::pair<QString, QString> next = m_queue.takeFirst();
        try {
            startConversion(next.first, next.second);
        } catch (const std::exception &e) {
            // The article stays queued, in the store and here, and is tried again shortly.
            qWarning("velmo-server: cannot start a conversion: %s", e.what());
            m_queue.prepend(next);
            retryLater();
            return;
        }
    }
}

void VelmoServer::startConversion(const QString &articleId, const QString &userId)
{
    if (m_converting.contains(articleId))
        return;
    const QString pdf = m_files->originalPath(articleId);
    const QString staging = m_stagingRoot + u'/' + QUuid::createUuid().toString(QUuid::Id128);
    if (!QDir().mkpath(staging))
        throw StorageError("cannot create " + staging.toStdString());
    std::optional<int> attempts;
    try {
        attempts = m_store->startConversion(userId, articleId);
    } catch (...) {
        QDir(staging).removeRecursively();
        throw;
    }
    if (!attempts) { // deleted, or no longer queued
        QDir(staging).removeRecursively();
        return;
    }
    ++m_running;
    m_converting.insert(articleId);
    const ConversionLimits limits = m_config.conversion;
    auto ended = [this, articleId, userId, staging, limits](const ChildExit &exit) {
        takeChild(articleId); // it deletes itself
        --m_running;
        ArticleFiles *files = m_files.get();
        const QString name = QStringLiteral("conv-") + QUuid::createUuid().toString(QUuid::Id128);
        // Checking and moving the files in is disk work: the conversion pool, not the event loop.
        QFuture<FinishedConversion> future = QtConcurrent::run(&m_workers, [=] {
            FinishedConversion finished{articleId, userId, {}, acceptConversion(exit, staging, limits)};
            if (!finished.result.error) {
                try {
                    files->adoptConversion(articleId, name, staging);
                    finished.name = name;
                } catch (const std::exception &e) {
                    qWarning("velmo-server: cannot store a conversion: %s", e.what());
                    finished.result = ConversionResult{};
                    finished.result.error = QString::fromLatin1(pdfReadFailed);
                }
            }
            QDir(staging).removeRecursively();
            return finished;
        });
        QCoro::connect(awaitFuture(std::move(future)), this, [this](const FinishedConversion &finished) {
            if (!recordConversion(finished)) {
                m_unrecorded.append(finished);
                retryLater();
            }
        });
        pumpConversions();
    };
    // The spare, past its start-up, takes the job; without one, or when it ended meanwhile, a child
    // is started for it.
    const QStringList arguments = converterArguments(pdf, staging, limits, m_config.dev);
    ConverterProcess *child = takeSpare();
    if (!child || !child->hand(arguments, ended)) {
        delete child;
        child = new ConverterProcess(m_converter, arguments, limits, std::move(ended), this);
        child->start();
    }
    m_children.insert(child, RunningConversion{articleId, staging});
    connect(child, &QObject::destroyed, this, [this, child] { m_children.remove(child); });
    keepSpare();
}

void VelmoServer::keepSpare()
{
    if (m_spare || !m_keepsSpare || m_converter.isEmpty())
        return;
    m_spare = new ConverterProcess(m_converter, m_config.conversion, this);
    m_spare->startSpare();
}

ConverterProcess *VelmoServer::takeSpare()
{
    if (!m_spare || m_spare->state() == QProcess::Starting)
        return nullptr;
    return std::exchange(m_spare, nullptr);
}

qint64 VelmoServer::spareConverterPid() const
{
    return m_spare && m_spare->spareReady() ? m_spare->processId() : 0;
}

bool VelmoServer::recordConversion(const FinishedConversion &finished)
{
    const QString &articleId = finished.articleId;
    const ConversionResult &out = finished.result;
    try {
        std::optional<ArticleRecord> current = m_store->article(finished.userId, articleId);
        if (!current) {
            (void)removeArticleFiles(articleId); // deleted while converting
        } else {
            ArticleRecord r = *current;
            Article &a = r.article;
            if (out.error) {
                a.status = ArticleStatus::error;
                a.error = out.error;
            } else {
                // The stamps change exactly when new files can be downloaded.
                qint64 stamp = now();
                if (a.convertedAt && stamp <= *a.convertedAt)
                    stamp = *a.convertedAt + 1;
                if (a.coverAt && stamp <= *a.coverAt)
                    stamp = *a.coverAt + 1;
                a.status = ArticleStatus::ready;
                a.error.reset();
                a.convertedAt = stamp;
                a.coverAt = out.hasCover ? std::optional<qint64>(stamp) : std::nullopt;
                r.contentDir = finished.name;
                // A translation of the previous content is stale; the next request makes a new one.
                a.translation = TranslationInfo{};
                if (!r.cslEdited) {
                    a.csl = SharedJson(out.csl);
                    a.cslIncomplete = out.cslIncomplete;
                    a.title = out.title;
                    a.journal = out.journal;
                    a.publisher = out.publisher;
                    if (!out.topics.isEmpty())
                        a.topics = out.topics;
                }
            }
            m_store->updateArticle(r);
            try {
                m_files->pruneConversions(articleId, r.contentDir);
            } catch (const std::exception &e) {
                qWarning("velmo-server: cannot remove old conversions: %s", e.what()); // removed at the next start
            }
        }
    } catch (const std::exception &e) {
        qWarning("velmo-server: cannot record a conversion: %s", e.what());
        return false;
    }
    m_converting.remove(articleId);
    Q_EMIT conversionFinished(articleId);
    return true;
}

std::optional<std::pair<QObject *, QString>> VelmoServer::takeChild(const QString &articleId)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it.value().articleId == articleId) {
            std::pair<QObject *, QString> taken{it.key(), it.value().staging};
            m_children.erase(it);
            return taken;
        }
    }
    return std::nullopt;
}

void VelmoServer::dropConversion(const QString &articleId)
{
    const std::optional<std::pair<QObject *, QString>> child = takeChild(articleId);
    if (!child)
        return;
    static_cast<ConverterProcess *>(child->first)->cancel();
    delete child->first;
    QDir(child->second).removeRecursively();
    --m_running;
    m_converting.remove(articleId);
    Q_EMIT conversionFinished(articleId);
    pumpConversions();
}

void VelmoServer::retryLater()
{
    m_retryDelayMs = m_retryDelayMs == 0 ? 100 : std::min(m_retryDelayMs * 2, 10'000);
    if (!m_retry.isActive())
        m_retry.start(m_retryDelayMs);
}

void VelmoServer::retryConversions()
{
    const QList<FinishedConversion> unrecorded = std::exchange(m_unrecorded, {});
    for (const FinishedConversion &finished : unrecorded)
        if (!recordConversion(finished))
            m_unrecorded.append(finished);
    if (!m_unrecorded.isEmpty())
        retryLater();
    pumpConversions();
    if (!m_retry.isActive())
        m_retryDelayMs = 0; // everything went through
}

} // namespace velmo::server
