/*
 * Plays an OpenID Connect provider on a loopback port, so that sign-ins can be tested without a
 * real one. /authorize stores a grant under a new code, /token trades that code once for an access
 * token and usually an ID token, and /userinfo answers whoever holds the access token. The grants
 * and access tokens in the members link these steps, so they have to come in this order. A client
 * must be registered first: setClient makes /token compare a plain secret, setAppleClient makes it
 * verify a signed assertion. Switches such as deny, refuseCode and forgery make single steps fail
 * or produce a bad token.
 */
#include "fake_oidc_provider.h"

#include <QDateTime>
#include <QUrl>
#include <QUrlQuery>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <stdexcept>

namespace velmo::test {

namespace {

QByteArray b64(const QByteArray &bytes)
{
    // JWTs and JWKs use the URL alphabet without padding. The bytes 01 00 01, for example, become
    // AQAB.
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray unb64(const QByteArray &text)
{
    return QByteArray::fromBase64(text, QByteArray::Base64UrlEncoding);
}

// Two signing keys for the whole test program: the published one and one nobody knows.
EVP_PKEY *rsaKey(int which)
{
    // Both keys are made on the first call and kept until the program ends, so tokens signed
    // earlier still match the published key. Callers borrow the pointer and must not free it.
    static EVP_PKEY *keys[2] = {EVP_RSA_gen(2048), EVP_RSA_gen(2048)};
    if (!keys[which])
        throw std::runtime_error("cannot make an RSA key");
    return keys[which];
}

QByteArray bignumParam(EVP_PKEY *key, const char *name)
{
    // A null pointer makes OpenSSL allocate the number, which is why it is freed below.
    BIGNUM *bn = nullptr;
    if (!EVP_PKEY_get_bn_param(key, name, &bn))
        throw std::runtime_error("cannot read an RSA key");
    // The length is the smallest that holds the number, so there are no leading zero bytes, as a
    // JWK wants it: 65537 takes three bytes.
    QByteArray out(BN_num_bytes(bn), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char *>(out.data()));
    BN_free(bn);
    return out;
}

QByteArray rs256(EVP_PKEY *key, const QByteArray &input)
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    size_t length = 0;
    EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key);
    // With no buffer, this call only reports the room a signature needs, 256 bytes for a 2048-bit
    // key. The second call signs.
    EVP_DigestSign(
        ctx, nullptr, &length, reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size()));
    QByteArray sig(qsizetype(length), '\0');
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &length,
        reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size()));
    EVP_MD_CTX_free(ctx);
    // The first length is an upper bound; the second call sets the real one.
    sig.resize(qsizetype(length));
    return sig;
}

QHash<QString, QString> form(const QByteArray &body)
{
    QHash<QString, QString> fields;
    // Pairs are split before they are decoded, so an encoded & or = stays inside its value. For
    // the same reason + becomes a space before the percent signs are resolved: a+b%2Bc gives "a
    // b+c". If a name comes twice, the last value wins.
    for (const QByteArray &pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        QByteArray name = pair.left(eq), value = pair.mid(eq + 1);
        fields.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(name.replace('+', ' '))),
            QString::fromUtf8(QByteArray::fromPercentEncoding(value.replace('+', ' '))));
    }
    return fields;
}

server::HttpResponse oauthError(int status, const char *error)
{
    return server::HttpResponse::json(status, Json{{"error", error}});
}

} // namespace

// Owns the key of an Apple client. While it is null, token() expects a plain client secret.
struct FakeOidcProvider::Keys
{
    EVP_PKEY *apple = nullptr; // the public half of the Apple client's key

    ~Keys() { EVP_PKEY_free(apple); }
};

FakeOidcProvider::FakeOidcProvider()
    : m_keys(std::make_unique<Keys>())
{
    m_http = std::make_unique<server::HttpServer>([this](const server::HttpRequest &r) { return handle(r); });
    // Port 0 lets the system pick a free port, so several providers can run side by side. issuer()
    // reads the chosen port back.
    if (!m_http->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the fake provider cannot listen");
}

// Defined here, where Keys is complete, because unique_ptr needs the full type to delete it.
FakeOidcProvider::~FakeOidcProvider() = default;

QString FakeOidcProvider::issuer() const
{
    // Discovery, the iss claim and the audience check of the client assertion all use this string,
    // so they agree to the letter.
    return QStringLiteral("http://127.0.0.1:%1").arg(m_http->port());
}

void FakeOidcProvider::setClient(const QString &clientId, const QString &secret)
{
    m_clientId = clientId;
    m_secret = secret;
}

void FakeOidcProvider::setAppleClient(
    const QString &clientId, const QString &teamId, const QString &keyId, const QByteArray &ecKeyPem)
{
    m_clientId = clientId;
    m_teamId = teamId;
    m_keyId = keyId;
    // The BIO reads the caller's bytes in place without copying them, so it is freed before the
    // function returns.
    BIO *bio = BIO_new_mem_buf(ecKeyPem.constData(), int(ecKeyPem.size()));
    m_keys->apple = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
}

QByteArray FakeOidcProvider::newEcKeyPem()
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    BIO *bio = BIO_new(BIO_s_mem());
    // No cipher is given, so the key is written unencrypted and can be read back without a
    // passphrase.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The data belongs to the BIO, so it is copied before the BIO is freed.
    QByteArray pem(data, length);
    BIO_free(bio);
    EVP_PKEY_free(key);
    return pem;
}

QCoro::Task<server::HttpResponse> FakeOidcProvider::handle(const server::HttpRequest &request)
{
    const QString path = request.path;
    // All endpoints hang off the issuer, so a client needs no other address than that.
    if (path == QLatin1String("/.well-known/openid-configuration")) {
        const std::string base = json::toStd(issuer());
        co_return server::HttpResponse::json(200,
            Json{{"issuer", base}, {"authorization_endpoint", base + "/authorize"}, {"token_endpoint", base + "/token"},
                {"jwks_uri", base + "/jwks"}, {"userinfo_endpoint", base + "/userinfo"}});
    }
    // Only key 0 is published, under the name key-1. A token signed with the other key, or naming
    // another key, cannot be verified with this set.
    if (path == QLatin1String("/jwks")) {
        EVP_PKEY *key = rsaKey(0);
        co_return server::HttpResponse::json(200,
            Json{{"keys",
                Json::array({Json{{"kty", "RSA"}, {"kid", "key-1"}, {"use", "sig"}, {"alg", "RS256"},
                    {"n", b64(bignumParam(key, OSSL_PKEY_PARAM_RSA_N)).toStdString()},
                    {"e", b64(bignumParam(key, OSSL_PKEY_PARAM_RSA_E)).toStdString()}}})}});
    }
    if (path == QLatin1String("/authorize")) {
        const QUrlQuery &q = request.query;
        const QString redirect = q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
        const QString state = q.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        QUrlQuery answer;
        // An unknown client is answered like a person who declined: an error goes back to the
        // redirect address and no grant is stored.
        if (deny || q.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded) != m_clientId) {
            answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        } else {
            // The counter is shared with the access tokens, so no number is given out twice: the
            // first sign-in gets code 1 and access token 2.
            const QString code = QStringLiteral("provider-code-%1").arg(++m_next);
            m_grants.insert(code, Grant{q.queryItemValue(QStringLiteral("nonce"), QUrl::FullyDecoded), redirect, user});
            answer.addQueryItem(QStringLiteral("code"), code);
        }
        // The state goes back with a denial as well, so the client can match the answer to its
        // attempt.
        answer.addQueryItem(QStringLiteral("state"), state);
        if (q.queryItemValue(QStringLiteral("response_mode")) == QLatin1String("form_post")) {
            // What Apple's page would post: the fields, and the person's name on the first sign-in.
            QString inputs;
            // Values are escaped because they stand inside quoted attributes; a quote in the state
            // would otherwise end the attribute early.
            for (const auto &[name, value] : answer.queryItems(QUrl::FullyDecoded))
                inputs += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
                              .arg(name, value.toHtmlEscaped());
            inputs += QStringLiteral("<input type=\"hidden\" name=\"user\" value=\"%1\">")
                          .arg(QStringLiteral(R"({"name":{"firstName":"Ana","lastName":"Lima"}})").toHtmlEscaped());
            server::HttpResponse r;
            r.contentType = "text/html";
            r.body = QStringLiteral("<form method=\"post\" action=\"%1\">%2</form>")
                         .arg(redirect.toHtmlEscaped(), inputs)
                         .toUtf8();
            co_return r;
        }
        QUrl target(redirect);
        // This replaces any query the redirect address already had.
        target.setQuery(answer);
        server::HttpResponse r;
        r.status = 302;
        r.extraHeaders = {{"location", target.toEncoded()}};
        co_return r;
    }
    if (path == QLatin1String("/token"))
        co_return token(request);
    if (path == QLatin1String("/userinfo")) {
        ++userinfoRequests;
        // Skips the seven characters of "Bearer ". A missing or shorter header leaves an empty
        // string, which was never issued as a token and gets 401.
        const QString bearer = QString::fromLatin1(request.header("authorization").mid(7));
        if (!m_accessTokens.contains(bearer))
            co_return oauthError(401, "invalid_token");
        const FakeUser u = m_accessTokens.value(bearer);
        co_return server::HttpResponse::json(200,
            Json{{"sub", json::toStd(u.subject)}, {"email", json::toStd(u.email)}, {"email_verified", u.emailVerified},
                {"name", json::toStd(u.name)}});
    }
    co_return oauthError(404, "not_found");
}

server::HttpResponse FakeOidcProvider::token(const server::HttpRequest &request)
{
    ++tokenRequests;
    const QHash<QString, QString> f = form(request.body);
    const QString code = f.value(QStringLiteral("code"));
    // Cleared on each request, so it describes the latest exchange only, while tokenRequests also
    // counts refused ones.
    lastTokenProblem.clear();
    // The first mismatch is the one recorded. The code has to be checked before the redirect
    // address, because looking up an unknown code with [] would add an empty grant.
    if (f.value(QStringLiteral("grant_type")) != QLatin1String("authorization_code"))
        lastTokenProblem = QStringLiteral("grant_type");
    else if (!m_grants.contains(code) || m_grants[code].used)
        lastTokenProblem = QStringLiteral("code");
    else if (f.value(QStringLiteral("redirect_uri")) != m_grants[code].redirectUri)
        lastTokenProblem = QStringLiteral("redirect_uri");
    else if (f.value(QStringLiteral("client_id")) != m_clientId)
        lastTokenProblem = QStringLiteral("client_id");
    else if (m_keys->apple ? !assertionValid(f.value(QStringLiteral("client_secret")))
                           : f.value(QStringLiteral("client_secret")) != m_secret)
        lastTokenProblem = QStringLiteral("client_secret");
    // The client sees the same invalid_grant for each cause. refuseCode refuses a correct request
    // and leaves lastTokenProblem empty; the code is not used up by a refusal.
    if (!lastTokenProblem.isEmpty() || refuseCode)
        return oauthError(400, "invalid_grant");
    Grant &grant = m_grants[code];
    // The grant is marked and not removed; a second exchange of the same code is then refused with
    // the problem "code".
    grant.used = true;
    const QString access = QStringLiteral("provider-access-%1").arg(++m_next);
    m_accessTokens.insert(access, grant.user);
    Json answer{{"access_token", json::toStd(access)}, {"token_type", "Bearer"}, {"expires_in", 3600}};
    if (includeIdToken)
        answer["id_token"] = idToken(grant.nonce, grant.user).toStdString();
    // Added last, so a test can also replace a standard field.
    for (auto it = extraTokenFields.begin(); it != extraTokenFields.end(); ++it)
        answer[it.key()] = it.value();
    return server::HttpResponse::json(200, answer);
}

QByteArray FakeOidcProvider::idToken(const QString &nonce, const FakeUser &u) const
{
    // A nowSeconds other than 0 fixes the clock for the token; 0 means the real time.
    const qint64 now = nowSeconds ? nowSeconds : QDateTime::currentSecsSinceEpoch();
    Json header{{"alg", forgery == Forgery::algNone ? "none" : "RS256"},
        {"kid", forgery == Forgery::unknownKid ? "key-9" : "key-1"}, {"typ", "JWT"}};
    // Each forgery spoils one property and leaves the rest valid. The expired token keeps its
    // lifetime of an hour: with now at 10,000 it is issued at 2,800 and ends at 6,400, against
    // 13,600 for a good one.
    Json claims{{"iss", forgery == Forgery::wrongIssuer ? "https://other.example" : json::toStd(issuer())},
        {"aud", forgery == Forgery::wrongAudience ? "someone-else" : json::toStd(m_clientId)},
        {"sub", json::toStd(u.subject)}, {"iat", now - (forgery == Forgery::expired ? 7200 : 0)},
        {"exp", now + (forgery == Forgery::expired ? -3600 : 3600)},
        {"nonce", forgery == Forgery::wrongNonce ? "another-nonce" : json::toStd(nonce)}};
    // Without this switch the email and name can only be had from /userinfo.
    if (emailInIdToken) {
        claims["email"] = json::toStd(u.email);
        claims["email_verified"] = u.emailVerified;
        if (!u.name.isEmpty())
            claims["name"] = json::toStd(u.name);
    }
    const QByteArray input = b64(json::dump(header)) + '.' + b64(json::dump(claims));
    // An unsigned token keeps its second dot, with an empty signature after it.
    if (forgery == Forgery::algNone)
        return input + '.';
    // The signature covers the encoded text. With otherKey the header still names key-1, so the
    // client finds a key and the signature check itself has to fail.
    return input + '.' + b64(rs256(rsaKey(forgery == Forgery::otherKey ? 1 : 0), input));
}

bool FakeOidcProvider::assertionValid(const QString &assertion)
{
    const QList<QByteArray> parts = assertion.toLatin1().split('.');
    if (parts.size() != 3)
        return false;
    const Json header = json::parse(unb64(parts[0]));
    const Json claims = json::parse(unb64(parts[1]));
    const QByteArray raw = unb64(parts[2]);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The defaults make missing claims fail: exp becomes 0, which is past, and iat becomes now +
    // 1000, beyond the 60 seconds allowed for clocks that differ. The signature must be 64 bytes,
    // since two halves of 32 are read from it below.
    if (header.value("alg", "") != "ES256" || header.value("kid", "") != json::toStd(m_keyId)
        || claims.value("iss", "") != json::toStd(m_teamId) || claims.value("sub", "") != json::toStd(m_clientId)
        || claims.value("aud", "") != json::toStd(issuer()) || claims.value("exp", qint64(0)) <= now
        || claims.value("iat", now + 1000) > now + 60 || raw.size() != 64)
        return false;
    // JWS carries r and s side by side; OpenSSL verifies the DER form.
    ECDSA_SIG *sig = ECDSA_SIG_new();
    // The signature object takes over both numbers, so freeing it frees them too.
    ECDSA_SIG_set0(sig, BN_bin2bn(reinterpret_cast<const unsigned char *>(raw.constData()), 32, nullptr),
        BN_bin2bn(reinterpret_cast<const unsigned char *>(raw.constData()) + 32, 32, nullptr));
    // A null pointer makes OpenSSL allocate the DER buffer, which is released at the end.
    unsigned char *der = nullptr;
    const int derLength = i2d_ECDSA_SIG(sig, &der);
    ECDSA_SIG_free(sig);
    // Built from the parts as they arrived: encoding the parsed JSON again could give other bytes
    // than those signed.
    const QByteArray input = parts[0] + '.' + parts[1];
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    // Only 1 means success; OpenSSL reports errors with 0 or negative values, and a negative one
    // would count as true without the comparison.
    const bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, m_keys->apple) == 1
        && EVP_DigestVerify(ctx, der, size_t(derLength), reinterpret_cast<const unsigned char *>(input.constData()),
               size_t(input.size()))
            == 1;
    EVP_MD_CTX_free(ctx);
    OPENSSL_free(der);
    return ok;
}

} // namespace velmo::test
