#pragma once

// Sign-in through Google, Apple and ORCID (every /auth/oauth/... request and GET /auth/providers).
//
// The application asks for the provider's sign-in address with its own state and PKCE challenge;
// the server records the attempt under that state with a state and a nonce of its own for the
// provider, and the provider's sign-in sends the browser back to the server's callback. There the
// server exchanges the provider's code, checks the identity (the ID token's signature against the
// provider's published keys, issuer, audience, expiry and nonce; or the userinfo answer), applies
// the account rules and keeps the outcome under the application's state: a one-time code, handed
// to the application through the velmo:// link or its poll, and exchanged once, with the PKCE
// verifier, for a session.

#include "accounts/rate_limiter.h"
#include "accounts/token_issuer.h"
#include "data/clock.h"
#include "http/http_server.h"
#include "oauth/oauth_config.h"
#include "oauth/oauth_store.h"

#include <QCoroTask>
#include <QHash>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace velmo::server {

class OAuthService : public QObject
{
    Q_OBJECT
public:
    // What the service needs from the server around it: the accounts' sessions and limits.
    struct Host
    {
        TokenIssuer &tokens;
        RateLimiter &limiter;
        // The server's public address, for callbacks when the configuration names none.
        std::function<QString()> publicBase;
        qint64 storageQuotaBytes = 0;
    };

    OAuthService(OAuthConfig config, bool dev, Store &store, OAuthStore &oauthStore, QNetworkAccessManager *network,
        Clock clock, Host host, QObject *parent = nullptr);

    [[nodiscard]] HttpResponse providers() const;
    // The steps below /auth/oauth/; an unknown provider answers 404 not_found. Coroutines take their
    // arguments by reference or value as noted: callers await them.
    QCoro::Task<HttpResponse> authorize(const HttpRequest &request, QString provider);
    QCoro::Task<HttpResponse> callback(const HttpRequest &request, QString provider);
    // The development sign-in page (only where it is in use).
    QCoro::Task<HttpResponse> devSignIn(const HttpRequest &request, QString provider);
    HttpResponse exchange(const HttpRequest &request, const QString &provider);
    HttpResponse result(const HttpRequest &request);

    // The address the provider sends the browser back to, as registered with it.
    [[nodiscard]] QString callbackUrl(const QString &provider) const;

private:
    struct Endpoints
    {
        QString authorization;
        QString token;
        QString jwks;
        QString userinfo;
    };
    struct ProviderCache
    {
        std::optional<Endpoints> endpoints;
        qint64 endpointsAt = 0;
        Json jwks;
        qint64 jwksAt = 0;
    };
    // Who the provider says signed in.
    struct Identity
    {
        QString subject;
        std::optional<QString> email; // only an address the provider verified
        QString name;
        QString locale;
    };
    struct Outcome
    {
        std::optional<Identity> identity;
        QString error; // when there is no identity
    };
    struct Fetched
    {
        int status = 0;
        QByteArray body;
    };

    [[nodiscard]] qint64 now() const { return m_clock(); }
    [[nodiscard]] bool configured(const QString &provider) const { return m_config.providers.contains(provider); }
    [[nodiscard]] bool usesDevSignIn(const QString &provider) const;
    [[nodiscard]] bool offered(const QString &provider) const
    {
        return configured(provider) || usesDevSignIn(provider);
    }

    // Claims the attempt of the provider's state for this callback; none (and a page) when the
    // state is unknown, used or expired.
    std::optional<OAuthAttempt> claim(const QString &provider, const QString &providerState, HttpResponse &refusal);
    // Stores the outcome of a claimed attempt and answers the browser's page.
    HttpResponse finish(OAuthAttempt attempt, const QString &providerState, const Outcome &outcome);
    // The account of an identity: the linked one, a new one, or an error code.
    std::pair<std::optional<QString>, QString> account(const QString &provider, const Identity &identity);

    QCoro::Task<Outcome> identify(QString provider, QString code, QByteArray nonceHash, QString appleUser);
    QCoro::Task<std::optional<Endpoints>> endpoints(QString provider);
    QCoro::Task<std::optional<Json>> keys(QString provider, bool refresh);
    QCoro::Task<std::optional<Fetched>> fetch(QNetworkRequest request, QByteArray verb, QByteArray body);
    QCoro::Task<std::optional<Json>> fetchJson(QString url, QByteArray bearer);

    OAuthConfig m_config;
    bool m_dev;
    Store &m_store;
    OAuthStore &m_oauthStore;
    QPointer<QNetworkAccessManager> m_network;
    Clock m_clock;
    Host m_host;
    QHash<QString, ProviderCache> m_cache;
};

} // namespace velmo::server
