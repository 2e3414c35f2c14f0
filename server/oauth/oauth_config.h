#pragma once

// Sign-in through outside identity providers (Google, Apple, ORCID): what the administrator
// registered with each provider, read from the server's configuration file, and the limits of the
// flow. Secrets live only here and in the requests to the providers; they never reach a log line
// or an answer.

#include <QByteArray>
#include <QCommandLineParser>
#include <QMap>
#include <QString>
#include <QStringList>

namespace velmo::server {

// The provider keys of the API, in the order of GET /auth/providers.
inline const QStringList oauthProviderKeys
    = {QStringLiteral("google"), QStringLiteral("apple"), QStringLiteral("orcid")};

struct OAuthProviderConfig
{
    QString clientId;
    QString clientSecret; // Google, ORCID
    // Apple signs a client assertion (ES256) with its key instead of sending a secret.
    QString teamId;
    QString keyId;
    QByteArray privateKeyPem;

    // The issuer of its ID tokens; the first one is the one the endpoints and discovery belong to.
    QStringList issuers;
    // Empty endpoints are read from "<issuer>/.well-known/openid-configuration" on first use.
    QString authorizationEndpoint;
    QString tokenEndpoint;
    QString jwksUri;
    QString userinfoEndpoint; // optional
    QString scope;
    // Apple answers with a form POST to the callback.
    bool formPost = false;

    [[nodiscard]] bool usesClientAssertion() const { return !keyId.isEmpty(); }
};

struct OAuthConfig
{
    QMap<QString, OAuthProviderConfig> providers; // configured providers only
    // The address of this server as registered with the providers (the callbacks are
    // "<base>/auth/oauth/<provider>/callback"); empty means the server's public address.
    QString callbackBase;
    // Development mode only: providers without settings sign in on a page this server serves,
    // asking only for an e-mail.
    bool devSignIn = false;
    // Per client address, on the authorize and on the callback endpoint each.
    int requestsPerWindow = 30;
    qint64 windowMs = 10LL * 60 * 1000;
    // An attempt and its result live this long.
    qint64 resultTtlMs = 15LL * 60 * 1000;
    int providerTimeoutMs = 15'000;
};

// The public settings of a provider (endpoints, issuer, scope), to which the file adds its client.
[[nodiscard]] OAuthProviderConfig defaultProviderConfig(const QString &key);

// Reads the JSON configuration file; false with a message (never a secret) when it is wrong.
bool loadOAuthConfigFile(const QString &path, OAuthConfig &config, QString *error);

void addOAuthOptions(QCommandLineParser &parser);
// Fills `config` from the options (--oauth-config, else <data>/oauth.json when it exists, and
// --oauth-dev-sign-in, which needs --dev); false with a message when something is wrong.
bool readOAuthOptions(
    const QCommandLineParser &parser, const QString &dataDir, bool dev, OAuthConfig &config, QString *error);

} // namespace velmo::server
