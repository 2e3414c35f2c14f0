/*
 * Starts, maintains and stops the local server and sends HTTP requests to their handlers. start()
 * prepares the data directory, then builds the store, the services that borrow it and the HTTP
 * server, giving up with a message at the first step that fails. A request then goes through
 * handle(), which turns storage failures into an answer, and route(), which checks the sign-in
 * before it calls the matched handler. A timer calls maintain() for the recurring clean-up.
 */
#include "velmo_server.h"

#include "accounts/accounts_service.h"
#include "accounts/crypto.h"
#include "annotations/annotations_service.h"
#include "articles/articles_service.h"
#include "articles/file_removals.h"
#include "conversion/conversion_process.h"
#include "conversion/conversion_queue.h"
#include "export/exports_service.h"
#include "oauth/oauth_service.h"
#include "references/references_service.h"
#include "http/request_log.h"
#include "storage/disk_files.h"
#include "storage/sqlite_store.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStandardPaths>

namespace velmo::server {

namespace {

// The least time between two recounts of the storage counters. maintain() runs more often than
// this by default and compares the clock itself.
constexpr qint64 storageRecountIntervalMs = 24LL * 60 * 60 * 1000;

} // namespace

VelmoServer::VelmoServer(ServerConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
{
    if (m_config.dataDir.isEmpty())
        m_config.dataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/velmo-server");
}

VelmoServer::~VelmoServer()
{
    // Also right after a failed start() or none at all, since stop() tests each pointer before
    // using it.
    stop();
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
    const QString converter = findConverter(m_config.converterProgram);
    if (converter.isEmpty())
        return fail(
            QStringLiteral("cannot find the converter program velmo-convert %1").arg(m_config.converterProgram));
    // What children of an earlier run left half written is thrown away.
    const QString stagingRoot = m_config.dataDir + QStringLiteral("/staging");
    QDir(stagingRoot).removeRecursively();
    if (!QDir().mkpath(stagingRoot))
        return fail(QStringLiteral("cannot create %1").arg(stagingRoot));
    // The store, the file store and the calls on them report failures by exception; here they
    // become the message of a failed start.
    try {
        m_store = std::make_unique<SqliteStore>(m_config.dataDir + QStringLiteral("/velmo.sqlite"));
        const QString articlesDir = m_config.dataDir + QStringLiteral("/articles");
        m_files = m_config.articleFiles ? m_config.articleFiles(articlesDir)
                                        : std::make_unique<DiskArticleFiles>(articlesDir);
        m_mailer = std::make_unique<Mailer>(m_config.dev, m_config.dataDir + QStringLiteral("/outbox"));
        m_removals = std::make_unique<FileRemovals>(*m_files);
        m_conversions = std::make_unique<ConversionQueue>(
            m_config, *m_store, *m_files, *m_removals, converter, stagingRoot);
        // Connected before resume() below, so that no signal of a resumed conversion is missed.
        connect(m_conversions.get(), &ConversionQueue::finished, this, &VelmoServer::conversionFinished);

        // Files of uploads the database never recorded (a crash in between) are removed; conversions
        // that a crash interrupted start again, unless two attempts never finished: a document
        // that takes the server down with it must not do so at every start.
        m_files->sweep(m_store->allArticleIds());
        m_store->purgeExpired(now());
        m_conversions->resume();
        // The counters are recounted right here, so maintain() waits a full interval before it
        // does so again.
        m_lastRecount = now();
        (void)m_store->repairStorageUsed();
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }

    m_maintenance = new QTimer(this);
    // At least one second: a QTimer with interval 0 would fire on each pass of the event loop and
    // keep the thread busy.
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
    // Needs the translations built above. The link address is passed as a function because it may
    // contain the port, which is not known until the server listens.
    m_accounts = std::make_unique<AccountsService>(
        m_config, *m_store, *m_mailer, *m_removals, m_translations.get(), [this] { return linkBase(); });
    // The sign-in records are reached through a second interface of the same store object.
    // `oauthStore` is borrowed from m_store and must not outlive it.
    OAuthStore *oauthStore = dynamic_cast<OAuthStore *>(m_store.get());
    if (!oauthStore)
        return fail(QStringLiteral("the storage keeps no OAuth sign-ins"));
    // Borrows the token and rate-limit objects of m_accounts, so the accounts service has to exist
    // first.
    OAuthService::Host host{m_accounts->tokens(), m_accounts->limiter(), [this] { return linkBase(); },
        m_config.storageQuotaBytes};
    m_oauth = std::make_unique<OAuthService>(
        m_config.oauth, m_config.dev, *m_store, *oauthStore, m_network, m_config.clock, std::move(host));
    m_articles = std::make_unique<ArticlesService>(
        m_config, *m_store, *m_files, *m_removals, *m_conversions, m_network);
    m_annotations = std::make_unique<AnnotationsService>(m_config, *m_store);
    m_exports = std::make_unique<ExportsService>(m_config.exportTools, m_config.exportThreads, *m_store, *m_files);
    m_references = std::make_unique<ReferencesService>(*m_store, m_exports->workers());
    // The routes are complete before listening starts: from then on requests look them up, some of
    // them on connection threads.
    addRoutes();

    HttpLimits limits;
    // Leaves 256 KiB above the largest PDF, so a file right at the limit still fits with the rest
    // of its body: 100 MiB gives 104,857,600 + 262,144 = 105,119,744 bytes.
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
    // Requests that read only the store (each thread has its own connection) and the configuration run
    // on their connection's thread, side by side; everything else takes its turn on the server's thread.
    m_http->setConcurrency([this](const HttpRequest &request) {
        // A request without a matching route gives false and is refused on the server's thread.
        const RouteTable::Match match = m_routes.match(request.method, request.segments);
        return match.route && match.route->concurrent;
    });
    if (m_config.requestLogBytes > 0)
        m_http->setRequestLog(std::make_shared<RequestLog>(
            m_config.dataDir + QStringLiteral("/logs/requests.log"), m_config.requestLogBytes));
    if (!m_http->listen(m_config.address, m_config.port))
        return fail(QStringLiteral("cannot listen on %1:%2: %3")
                        .arg(m_config.address.toString())
                        .arg(m_config.port)
                        .arg(m_http->errorString()));
    collectAllowedOrigins();
    // Left until last, when no later step can make start() fail.
    m_conversions->start();
    return true;
}

void VelmoServer::stop()
{
    // Requests can queue conversions, so the HTTP server is closed before the conversion queue is
    // stopped.
    if (m_http)
        m_http->close();
    if (m_maintenance)
        m_maintenance->stop();
    if (m_conversions)
        m_conversions->stop();
}

void VelmoServer::maintain()
{
    // Each store step has its own try block: a failure is logged and the later steps still run,
    // and no exception leaves this timer slot.
    try {
        if (m_store)
            m_store->purgeExpired(now());
    } catch (const std::exception &e) {
        qWarning("velmo-server: cannot purge expired sessions and tokens: %s", e.what());
    }
    // The storage counters are kept with each write; a recount once a day finds any that went wrong.
    try {
        if (m_store && (m_lastRecount == 0 || now() - m_lastRecount >= storageRecountIntervalMs)) {
            // Set before the recount, so one that throws is tried again after a day and not at the
            // next run. With the default of ten minutes, 144 runs pass between recounts.
            m_lastRecount = now();
            const int repaired = m_store->repairStorageUsed();
            if (repaired > 0)
                qWarning("velmo-server: repaired the storage counter of %d account(s)", repaired);
        }
    } catch (const std::exception &e) {
        qWarning("velmo-server: cannot recount storage: %s", e.what());
    }
    if (m_accounts)
        m_accounts->limiter().dropStale();
    if (m_removals)
        m_removals->retry();
}

int VelmoServer::pendingConversions() const
{
    return m_conversions ? m_conversions->pending() : 0;
}

qint64 VelmoServer::spareConverterPid() const
{
    return m_conversions ? m_conversions->spareConverterPid() : 0;
}

qsizetype VelmoServer::rateLimitEntries() const
{
    return m_accounts ? m_accounts->limiter().entries() : 0;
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

QString VelmoServer::linkBase() const
{
    return m_config.publicUrl.isEmpty() ? baseUrl() : m_config.publicUrl;
}

QCoro::Task<HttpResponse> VelmoServer::handle(const HttpRequest &request)
{
    // Sees requests before routing, refused ones included. Concurrent routes run on connection
    // threads, so the callback may be called from several threads at once.
    if (m_config.requestReceived)
        m_config.requestReceived(request);
    HttpResponse response;
    try {
        auto routed = route(request);
        // The await has to stand inside the try block, because an exception from route() is raised
        // here. Only StorageError becomes a 503; other exceptions go on to the caller.
        response = co_await routed;
    } catch (const StorageError &e) {
        qWarning("velmo-server: storage failure: %s", e.what());
        response = HttpResponse::error(503, QStringLiteral("database_unavailable"));
    }
    co_return response;
}

QCoro::Task<HttpResponse> VelmoServer::route(const HttpRequest &request)
{
    const RouteTable::Match match = m_routes.match(request.method, request.segments);
    // A path that only signed-in callers use tells a stranger nothing more, not even its methods.
    const bool signedIn = match.route ? match.route->access == Access::signedIn : match.signedInOnly;
    Caller caller;
    if (signedIn) {
        // Comes before the refusal of unknown routes: without a valid sign-in, a wrong method on a
        // signed-in path gets 401 like the right one.
        const std::optional<Caller> found = m_accounts->tokens().caller(request);
        if (!found)
            co_return HttpResponse::error(401, QStringLiteral("unauthorized"));
        caller = *found;
    }
    if (!match.route)
        co_return RouteTable::refusal(match);
    // `match`, `caller` and `call` live in this coroutine's frame. Awaiting the answer below,
    // instead of handing the task on, keeps them alive until the handler is done.
    const RouteCall call{request, match.params, caller};
    auto answer = match.route->handler(call);
    co_return co_await answer;
}

} // namespace velmo::server
