#pragma once

// The local Velmo server: accounts, articles with their conversion and files, reading data and
// annotations over HTTP. One instance owns its database, its article files and its conversion
// workers; it runs on the thread that created it.

#include "http/http_server.h"
#include "http/route_table.h"
#include "server_config.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <memory>

class QNetworkAccessManager;

namespace velmo::server {

class AccountsService;
class AnnotationsService;
class ArticlesService;
class ConversionQueue;
class ExportsService;
class FileRemovals;
class Mailer;
class OAuthService;
class ReferencesService;
class SearchService;
class TranslationService;

// Wires the services together and routes requests to them through one table of routes.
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
    [[nodiscard]] int pendingConversions() const;
    // The process id of the spare converter once it is past its start-up, else 0 (for tests).
    [[nodiscard]] qint64 spareConverterPid() const;
    // Purges expired sessions and mail tokens, drops stale rate-limit entries, tries again to remove
    // files of deleted articles, and once a day recounts every account's storage; runs every
    // `maintenanceIntervalMs` (the recount also at start).
    void maintain();
    // Entries of the in-memory rate limits (sign-in, registration, recovery).
    [[nodiscard]] qsizetype rateLimitEntries() const;
    [[nodiscard]] HttpServer *http() const { return m_http.get(); }
    // The translation jobs; exists once started.
    [[nodiscard]] TranslationService *translations() const { return m_translations.get(); }

    // Coroutines of this class take their arguments by reference: every caller awaits them.
    QCoro::Task<HttpResponse> handle(const HttpRequest &request);

Q_SIGNALS:
    // A conversion ended (ready or error) or was dropped because its article is gone.
    void conversionFinished(const QString &articleId);

private:
    [[nodiscard]] qint64 now() const { return m_config.clock(); }
    // Every route of the server (server/routes.cpp).
    void addRoutes();
    // Decides from a request's head what its body may be, or refuses it (server/request_policy.cpp).
    BodyPolicy admit(const HttpRequest &head);
    void collectAllowedOrigins();
    QCoro::Task<HttpResponse> route(const HttpRequest &request);
    QString linkBase() const;

    ServerConfig m_config;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<ArticleFiles> m_files;
    std::unique_ptr<Mailer> m_mailer;
    std::unique_ptr<FileRemovals> m_removals;
    QNetworkAccessManager *m_network = nullptr;
    std::unique_ptr<TranslationService> m_translations;
    std::unique_ptr<SearchService> m_search;
    std::unique_ptr<AccountsService> m_accounts;
    std::unique_ptr<OAuthService> m_oauth;
    std::unique_ptr<ConversionQueue> m_conversions;
    std::unique_ptr<ArticlesService> m_articles;
    std::unique_ptr<AnnotationsService> m_annotations;
    std::unique_ptr<ExportsService> m_exports;
    std::unique_ptr<ReferencesService> m_references;
    RouteTable m_routes;
    std::unique_ptr<HttpServer> m_http;
    QSet<QString> m_allowedHosts; // lower case, IPv6 in brackets
    QSet<QString> m_allowedOrigins; // scheme://host[:port], lower case
    QTimer *m_maintenance = nullptr;
    qint64 m_lastRecount = 0; // when maintenance last recounted the storage of every account
};

} // namespace velmo::server
