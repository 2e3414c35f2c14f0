#pragma once

// The local Velmo server: accounts, articles with their conversion and files, reading data and
// annotations over HTTP. One instance owns its database, its article files and its conversion
// workers; it runs on the thread that created it.

#include "conversion/conversion_child.h"
#include "data/clock.h"
#include "http/http_server.h"
#include "accounts/mailer.h"
#include "oauth/oauth_config.h"
#include "search/search_service.h"
#include "storage/storage.h"
#include "translation/translation_service.h"
#include "export/work_export.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velmo::server {

class ConverterProcess;
class OAuthService;

inline constexpr const char *defaultTermsVersion = "2026-11";

struct ServerConfig
{
    QString dataDir;
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 8765;
    // Development mode: new accounts are verified at once and mail is printed to the log.
    bool dev = false;
    // Link imports may fetch loopback and private addresses (tests serve their PDFs locally).
    bool allowPrivateFetch = false;
    // The address put into links of e-mails; empty means http://<address>:<port>.
    QString publicUrl;
    // Host names a request may name besides localhost, 127.0.0.1, [::1], the listen address and the
    // public address's host (a deployment's own names).
    QStringList allowedHosts;
    Clock clock = systemClock();
    qint64 accessTokenTtlMs = 60LL * 60 * 1000;
    qint64 refreshTokenTtlMs = 60LL * 24 * 60 * 60 * 1000; // sliding: each refresh starts it again
    qint64 sessionLifetimeMs = 90LL * 24 * 60 * 60 * 1000; // absolute: then the user signs in again
    qint64 storageQuotaBytes = 2LL * 1024 * 1024 * 1024;
    qint64 maxPdfBytes = 100LL * 1024 * 1024;
    int conversionThreads = 2; // conversions at once, each in its own child process
    // Each conversion runs in a child process with these limits.
    ConversionLimits conversion;
    // The converter program; empty means velmo-convert next to the server or in this build tree.
    QString converterProgram;
    // One converter child is kept started ahead of need, past its start-up, for the next conversion.
    bool spareConverter = true;
    bool fastPasswordHashing = false; // weaker argon2id parameters, for tests only
    // Sign-in limits within the window: an address with this many failures (on any accounts) is locked
    // out; an account with `loginAttempts` failures makes every address that failed on it wait
    // `loginPaceMs` between attempts, while addresses without failures on it still get in.
    int loginAttemptsPerAddress = 10;
    int loginAttempts = 5;
    qint64 loginPaceMs = 60'000;
    qint64 loginWindowMs = 15LL * 60 * 1000;
    int registrationsPerHour = 30;    // per client address
    int linkTimeoutMs = 60'000;
    // Name resolution of link imports; empty means the system's resolver (tests answer names here).
    std::function<QList<QHostAddress>(const QString &host)> resolveHost;
    // Largest annotation record and CSL record, in bytes of JSON.
    qint64 maxAnnotationBytes = 256 * 1024;
    qint64 maxCslBytes = 256 * 1024;
    // Changes per answer of GET /annotations?since= (the client asks again from the answer's "rev").
    int annotationPageItems = 500;
    // How often expired sessions and mail tokens are purged, stale rate-limit entries dropped and
    // article files that could not be removed are tried again; and the most rate-limit entries kept.
    qint64 maintenanceIntervalMs = 10LL * 60 * 1000;
    int maxRateLimitEntries = 100'000;
    // Makes the store of article files under the given folder; none means the local disk (tests wrap
    // it to inject failures).
    std::function<std::unique_ptr<ArticleFiles>(const QString &root)> articleFiles;
    // Tests: sees every password hash the server computes or checks a password against.
    std::function<void(const QByteArray &hash)> passwordHashed;
    // Tests: called once an upload is stored (file and database), before it is answered.
    std::function<void(const QString &articleId)> articleStored;
    // The version of the terms of use in force. Accounts that accepted another version are asked to
    // accept this one (the profile's "terms_required"); a newer version takes effect at the next start.
    QString termsVersion = QString::fromLatin1(defaultTermsVersion);
    TranslationConfig translation;
    // Work export: the programs, the CSL data, the PDF's faces and the time limit of one export.
    ExportTools exportTools = defaultExportTools();
    int exportThreads = 2;
    // Search over scholarly sources: the services' addresses, contact and key, time limit, cache.
    SearchConfig search;
    // Sign-in through Google, Apple and ORCID.
    OAuthConfig oauth;
    // Event-loop threads serving connections (0: the server's own thread), connection limits.
    int httpThreads = 0;
    int maxConnections = HttpLimits().maxConnections;
    int maxConnectionsPerAddress = HttpLimits().maxConnectionsPerAddress;
    // Each request is logged to <dataDir>/logs/requests.log, rotated past this size; 0: no request log.
    qint64 requestLogBytes = 0;
};

class VelmoServer : public QObject
{
    Q_OBJECT
public:
    explicit VelmoServer(ServerConfig config, QObject *parent = nullptr);
    ~VelmoServer() override;

    // Opens the storage, resumes interrupted conversions and starts listening; false with a message on failure.
    bool start(QString *error = nullptr);
    void stop();
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QString baseUrl() const;
    [[nodiscard]] int pendingConversions() const { return int(m_queue.size()) + int(m_converting.size()); }
    // The process id of the spare converter once it is past its start-up, else 0 (for tests).
    [[nodiscard]] qint64 spareConverterPid() const;
    // Purges expired sessions and mail tokens, drops stale rate-limit entries and tries again to remove
    // files of deleted articles; runs at start and every `maintenanceIntervalMs`.
    void maintain();
    // Entries of the in-memory rate limits (sign-in, registration, recovery).
    [[nodiscard]] qsizetype rateLimitEntries() const { return m_attempts.size() + m_events.size(); }
    [[nodiscard]] HttpServer *http() const { return m_http.get(); }
    // The translation jobs; exists once started.
    [[nodiscard]] TranslationService *translations() const { return m_translations.get(); }

    // Coroutines of this class take their arguments by reference: every caller awaits them.
    QCoro::Task<HttpResponse> handle(const HttpRequest &request);

Q_SIGNALS:
    // A conversion ended (ready or error) or was dropped because its article is gone.
    void conversionFinished(const QString &articleId);

private:
    struct Caller
    {
        QString userId;
        QString sessionId;
    };
    // Sign-in failures of one address, one account, or one address on one account.
    struct Attempts
    {
        QList<qint64> failures; // times within the window, reserved before the password check
        qint64 lockedUntil = 0;
        qint64 lastAttempt = 0;
    };

    [[nodiscard]] qint64 now() const { return m_config.clock(); }
    std::optional<Caller> authenticate(const HttpRequest &request);
    // Decides from a request's head what its body may be, or refuses it (server/request_policy.cpp).
    BodyPolicy admit(const HttpRequest &head);
    void collectAllowedOrigins();
    QCoro::Task<HttpResponse> route(const HttpRequest &request);

    // Accounts.
    QCoro::Task<HttpResponse> registerAccount(const HttpRequest &request);
    HttpResponse verifyEmail(const QString &token);
    QCoro::Task<HttpResponse> login(const HttpRequest &request);
    HttpResponse refresh(const HttpRequest &request);
    HttpResponse logout(const Caller &caller);
    HttpResponse me(const Caller &caller);
    HttpResponse patchMe(const Caller &caller, const HttpRequest &request);
    QCoro::Task<HttpResponse> deleteMe(const Caller &caller, const HttpRequest &request);
    HttpResponse avatar(const Caller &caller);
    HttpResponse putAvatar(const Caller &caller, const HttpRequest &request);
    HttpResponse deleteAvatar(const Caller &caller);
    HttpResponse providers();
    HttpResponse acceptTerms(const Caller &caller, const HttpRequest &request);
    HttpResponse forgotPassword(const HttpRequest &request);
    QCoro::Task<HttpResponse> resetPassword(const HttpRequest &request);
    Json profileJson(const UserRecord &user);
    Json issueTokens(const QString &userId);
    QString linkBase() const;
    // Reserves one sign-in attempt of `address` on `email` before its password check: answers 0, or
    // the seconds to wait when the attempt is refused.
    qint64 reserveLoginAttempt(const QString &address, const QString &email);
    // The reserved attempt succeeded: it is not counted as a failure.
    void releaseLoginAttempt(const QString &address, const QString &email);
    Attempts &attempts(const QString &key);
    void dropStaleRateLimits();
    // The password work of one request; `hashed` sees the hash (tests).
    QCoro::Task<QByteArray> newPasswordHash(const QString &password);
    QCoro::Task<bool> checkPassword(const QByteArray &hash, const QString &password);
    // Whether the account may grow from `oldBytes` to `newBytes` for one record (shrinking always fits).
    bool fitsQuota(const QString &userId, qint64 oldBytes, qint64 newBytes);
    // Removes an article's files now, or keeps trying at each maintenance; false when some remain.
    bool removeArticleFiles(const QString &articleId);
    // Records one event for `key`; false (with the seconds to wait) when `limit` events already
    // happened within the window.
    bool allowEvent(const QString &key, int limit, qint64 windowMs, qint64 *retryAfterSeconds);

    // Articles.
    QCoro::Task<HttpResponse> upload(const Caller &caller, const HttpRequest &request);
    QCoro::Task<HttpResponse> importFromUrl(const Caller &caller, const HttpRequest &request);
    // `pdf` may point into memory that `keepAlive` owns (an upload's mapped temporary file).
    QCoro::Task<HttpResponse> createArticle(const QString &userId, const QString &filename, const QByteArray &pdf,
        const std::optional<QString> &sourceUrl, const std::shared_ptr<const void> &keepAlive);
    HttpResponse listArticles(const Caller &caller);
    HttpResponse getArticle(const Caller &caller, const QString &id);
    HttpResponse deleteArticle(const Caller &caller, const QString &id);
    HttpResponse reconvert(const Caller &caller, const QString &id);
    HttpResponse putCsl(const Caller &caller, const QString &id, const HttpRequest &request);
    HttpResponse putProgress(const Caller &caller, const QString &id, const HttpRequest &request);
    HttpResponse putReadingState(const Caller &caller, const QString &id, const HttpRequest &request);
    HttpResponse articleFile(const Caller &caller, const QString &id, const QString &what, const QString &name);

    // Annotations.
    HttpResponse putAnnotation(const Caller &caller, const QString &kind, const QString &id,
                               const HttpRequest &request);
    HttpResponse listAnnotations(const Caller &caller, const HttpRequest &request);

    // Export.
    QCoro::Task<HttpResponse> exportWork(const Caller &caller, const QString &workId, const HttpRequest &request);
    // The document of a live work of the account with the work's name; none for another account's
    // or an unknown work.
    std::optional<std::pair<ExportInput, QString>> exportInput(const QString &userId, const QString &workId,
                                                               bool comments);

    // Conversion.
    struct FinishedConversion
    {
        QString articleId;
        QString userId;
        QString name; // the conversion folder, when it was moved in
        ConversionResult result;
    };
    void enqueueConversion(const QString &articleId, const QString &userId);
    void pumpConversions();
    // Starts the first queued article when it is still queued; false when it left the queue.
    void startConversion(const QString &articleId, const QString &userId);
    // Stores a finished conversion with its article; false when the store failed (tried again later).
    bool recordConversion(const FinishedConversion &finished);
    // After a storage failure: the unrecorded conversions and the queue are tried again, later and later.
    void retryLater();
    void retryConversions();
    // Ends the running conversion of a deleted article at once, freeing its place.
    void dropConversion(const QString &articleId);
    // Starts a spare converter when there is none.
    void keepSpare();
    // The spare for a conversion: none while there is none or it is still being started; one that
    // ended is taken too (its hand-over fails).
    ConverterProcess *takeSpare();
    // Forgets the running child of an article: the child and its staging folder, when there is one.
    std::optional<std::pair<QObject *, QString>> takeChild(const QString &articleId);

    ServerConfig m_config;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<ArticleFiles> m_files;
    std::unique_ptr<Mailer> m_mailer;
    std::unique_ptr<TranslationService> m_translations;
    std::unique_ptr<SearchService> m_search;
    std::unique_ptr<OAuthService> m_oauth;
    std::unique_ptr<HttpServer> m_http;
    QNetworkAccessManager *m_network = nullptr;
    QThreadPool m_workers; // checks and moves in conversion results; never the pool that hashes passwords
    QThreadPool m_exportWorkers;
    QString m_converter;
    QString m_stagingRoot;
    QList<std::pair<QString, QString>> m_queue; // (article id, user id)
    QSet<QString> m_converting; // started and not yet recorded
    struct RunningConversion
    {
        QString articleId;
        QString staging;
    };
    QHash<QObject *, RunningConversion> m_children; // the running converter processes
    ConverterProcess *m_spare = nullptr; // started ahead of need, waiting for its job
    bool m_keepsSpare = false; // from start to stop
    QList<FinishedConversion> m_unrecorded;
    QTimer m_retry;
    int m_retryDelayMs = 0;
    int m_running = 0;
    QHash<QString, Attempts> m_attempts;
    QHash<QString, QList<qint64>> m_events; // rate-limited events per key
    QSet<QString> m_allowedHosts; // lower case, IPv6 in brackets
    QSet<QString> m_allowedOrigins; // scheme://host[:port], lower case
    QSet<QString> m_pendingRemovals; // articles whose files could not all be removed yet
    QByteArray m_dummyHash; // checked for unknown e-mails, with the cost of real hashes
    QTimer *m_maintenance = nullptr;
};

} // namespace velmo::server
