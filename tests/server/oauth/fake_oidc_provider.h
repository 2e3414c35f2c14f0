#pragma once

// A stand-in OpenID Connect provider on 127.0.0.1 for sign-in tests: its own RSA keys made at
// start, a discovery document, published keys (JWKS), and authorize, token and userinfo
// endpoints. The test says who signs in and how the provider misbehaves; the token endpoint
// checks the client's secret, or verifies an Apple-style ES256 client assertion, on its own.

#include "data/json.h"
#include "http/http_server.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

namespace velmo::test {

struct FakeUser
{
    QString subject = QStringLiteral("1001");
    QString email = QStringLiteral("ana@example.org");
    Json emailVerified = true; // Apple sends the text "true"
    QString name = QStringLiteral("Ana Lima");
};

// How the ID token is spoilt.
enum class Forgery { none, otherKey, wrongAudience, expired, wrongIssuer, wrongNonce, algNone, unknownKid };

class FakeOidcProvider
{
public:
    FakeOidcProvider();
    ~FakeOidcProvider();

    [[nodiscard]] QString issuer() const;

    // The client the server must present: a secret, or (Apple) an ES256 assertion from this team
    // and key id, checked with the public half of `ecKeyPem`.
    void setClient(const QString &clientId, const QString &secret);
    void setAppleClient(
        const QString &clientId, const QString &teamId, const QString &keyId, const QByteArray &ecKeyPem);
    // A fresh P-256 private key as PKCS#8 PEM (Apple's .p8 format).
    [[nodiscard]] static QByteArray newEcKeyPem();

    FakeUser user;
    bool deny = false; // the person refuses consent
    bool refuseCode = false; // the token endpoint answers invalid_grant
    bool includeIdToken = true;
    bool emailInIdToken = true; // else only the userinfo endpoint tells it
    Forgery forgery = Forgery::none;
    Json extraTokenFields = Json::object();
    qint64 nowSeconds = 0; // the provider's clock; 0: the real one

    int tokenRequests = 0;
    int userinfoRequests = 0;
    QString lastTokenProblem; // why the token endpoint refused the last request, if it did

private:
    QCoro::Task<server::HttpResponse> handle(const server::HttpRequest &request);
    server::HttpResponse token(const server::HttpRequest &request);
    [[nodiscard]] QByteArray idToken(const QString &nonce, const FakeUser &user) const;
    [[nodiscard]] bool assertionValid(const QString &assertion);

    struct Grant
    {
        QString nonce;
        QString redirectUri;
        FakeUser user;
        bool used = false;
    };
    struct Keys;
    std::unique_ptr<Keys> m_keys;
    std::unique_ptr<server::HttpServer> m_http;
    QString m_clientId;
    QString m_secret;
    QString m_teamId;
    QString m_keyId;
    QHash<QString, Grant> m_grants; // by code
    QHash<QString, FakeUser> m_accessTokens;
    int m_next = 0;
};

} // namespace velmo::test
