#pragma once

// Everything a Velmo server is started with; each service reads the settings of its concern.

#include "conversion/conversion_child.h"
#include "data/clock.h"
#include "export/work_export.h"
#include "http/http_server.h"
#include "oauth/oauth_config.h"
#include "search/search_service.h"
#include "storage/storage.h"
#include "translation/translation_service.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace velmo::server {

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
    // Tests: sees every request that reached the routes, before it is handled.
    std::function<void(const HttpRequest &request)> requestReceived;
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

} // namespace velmo::server
