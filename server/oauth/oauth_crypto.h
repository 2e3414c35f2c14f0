#pragma once

// The cryptography of OAuth sign-in: JSON Web Tokens (RS256 ID tokens checked against a
// provider's published keys, ES256 client assertions signed with Apple's key) through OpenSSL's
// libcrypto, and sealing of values stored with an attempt (libsodium).

#include "data/json.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmo::server::oauth {

[[nodiscard]] QByteArray base64Url(const QByteArray &bytes);
// None when the text is not base64url.
[[nodiscard]] std::optional<QByteArray> fromBase64Url(const QByteArray &text);

struct Jwt
{
    Json header;
    Json claims;
    QByteArray signingInput; // "<header>.<claims>" as received
    QByteArray signature;
};

// The three parts of a compact JWS; none when it is not one (or its parts are not JSON objects).
[[nodiscard]] std::optional<Jwt> parseJwt(const QByteArray &token);

// Whether the RS256 signature of `jwt` verifies with the RSA key of `jwks` ({"keys": [...]})
// named by the token's "kid" (or the only RSA key when the token names none). Any other algorithm
// is refused.
[[nodiscard]] bool verifyRs256(const Jwt &jwt, const Json &jwks);
// Whether `jwks` holds a key for the token's "kid".
[[nodiscard]] bool hasKeyFor(const Jwt &jwt, const Json &jwks);

// Apple's client secret: an ES256 JWT {iss: team, sub: client, aud, iat, exp} signed with the
// P-256 key in `privateKeyPem` (PKCS#8 PEM, Apple's .p8 file). Throws std::runtime_error when the
// key cannot be used.
[[nodiscard]] QByteArray clientAssertion(const QByteArray &privateKeyPem, const QString &keyId, const QString &teamId,
    const QString &clientId, const QString &audience, qint64 nowSeconds);
// Whether `pem` holds a P-256 private key.
[[nodiscard]] bool isP256PrivateKey(const QByteArray &pem);

// Encrypts `plain` under a key derived from `secret` (authenticated); open() answers none when
// the secret is not the one it was sealed with.
[[nodiscard]] QByteArray seal(const QString &secret, const QByteArray &plain);
[[nodiscard]] std::optional<QByteArray> open(const QString &secret, const QByteArray &sealed);

// SHA-256 of the verifier in base64url without padding (RFC 7636, S256).
[[nodiscard]] QString s256(const QString &verifier);
// Comparison in constant time.
[[nodiscard]] bool sameBytes(const QByteArray &a, const QByteArray &b);

} // namespace velmo::server::oauth
