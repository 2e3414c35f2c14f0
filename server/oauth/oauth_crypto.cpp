/*
 * Reads and verifies provider tokens, signs the client assertion for Apple, and seals small values
 * under a secret. An incoming token goes through parseJwt(), then verifyRs256(), which picks a JWK
 * with keyFor() and rebuilds it as an OpenSSL key with rsaKey(). Verification covers the signature
 * alone: issuer, audience and expiry stay with the caller, and the claims are unproven until it
 * succeeds. seal() and open() depend on the same key derivation and byte layout, so they must
 * change together; libsodium expects sodium_init() to have run before them. No state is kept
 * between calls.
 */
#include "oauth/oauth_crypto.h"

#include <QCryptographicHash>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <sodium.h>

#include <memory>
#include <stdexcept>

namespace velmo::server::oauth {

namespace {

// Lets unique_ptr release OpenSSL objects on every early return. Free must return void, which is
// why Bio uses BIO_free_all and not BIO_free, which returns int.
template <typename T, void (*Free)(T *)> struct Deleter
{
    void operator()(T *p) const { Free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using Bignum = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using ParamBld = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using EcdsaSig = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG, ECDSA_SIG_free>>;

// Bad base64url, bad JSON and JSON that is not an object all give none, so a malformed token is an
// ordinary result and not an exception.
std::optional<Json> jsonPart(const QByteArray &part)
{
    const std::optional<QByteArray> bytes = fromBase64Url(part);
    if (!bytes)
        return std::nullopt;
    try {
        Json value = json::parse(*bytes);
        if (value.is_object())
            return value;
    } catch (const DecodeError &) { }
    return std::nullopt;
}

// A member of another type counts as absent: a numeric "kid" is treated as no "kid" at all.
QString textMember(const Json &object, const char *key)
{
    const Json *value = json::member(object, key);
    return value && value->is_string() ? json::toQString(value->get<std::string>()) : QString();
}

Bignum bignum(const QByteArray &bigEndian)
{
    return Bignum(
        BN_bin2bn(reinterpret_cast<const unsigned char *>(bigEndian.constData()), int(bigEndian.size()), nullptr));
}

// The RSA public key of one JWK; none when it is not a usable RSA signing key.
Pkey rsaKey(const Json &jwk)
{
    if (!jwk.is_object() || textMember(jwk, "kty") != QLatin1String("RSA"))
        return nullptr;
    // "use" is optional in a JWK, so a key without it is accepted; one marked "enc" is not.
    const QString use = textMember(jwk, "use");
    if (!use.isEmpty() && use != QLatin1String("sig"))
        return nullptr;
    // A missing member decodes to zero bytes instead of failing, so the size tests below catch it.
    // The 256 is in bytes: 256 * 8 = 2048 bits.
    const std::optional<QByteArray> n = fromBase64Url(textMember(jwk, "n").toLatin1());
    const std::optional<QByteArray> e = fromBase64Url(textMember(jwk, "e").toLatin1());
    // Keys below 2048 bits are not trusted.
    if (!n || !e || n->size() < 256 || e->isEmpty())
        return nullptr;
    const Bignum bn = bignum(*n);
    const Bignum be = bignum(*e);
    // The builder keeps references to bn and be until OSSL_PARAM_BLD_to_param() copies them, so
    // both must outlive that call.
    ParamBld builder(OSSL_PARAM_BLD_new());
    if (!bn || !be || !builder || !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, bn.get())
        || !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, be.get()))
        return nullptr;
    const Params params(OSSL_PARAM_BLD_to_param(builder.get()));
    const PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY *key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0
        || EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
        return nullptr;
    return Pkey(key);
}

// The result points into `jwks` and is valid only as long as that object is unchanged.
const Json *keyFor(const Jwt &jwt, const Json &jwks)
{
    const Json *keys = json::member(jwks, "keys");
    if (!keys || !keys->is_array())
        return nullptr;
    const QString kid = textMember(jwt.header, "kid");
    const Json *only = nullptr;
    int rsaKeys = 0;
    for (const Json &k : *keys) {
        if (!k.is_object() || textMember(k, "kty") != QLatin1String("RSA"))
            continue;
        ++rsaKeys;
        only = &k;
        if (!kid.isEmpty() && textMember(k, "kid") == kid)
            return &k;
    }
    // A "kid" that matched nothing gives none even if there is a single key. Without a "kid", one
    // RSA key beside an EC key is chosen, but two RSA keys are ambiguous and give none.
    return kid.isEmpty() && rsaKeys == 1 ? only : nullptr;
}

// The BIO reads the bytes of `pem` in place, without a copy. Text that does not parse gives a null
// key, which isP256() accepts and answers with false.
Pkey privateKey(const QByteArray &pem)
{
    Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return nullptr;
    return Pkey(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

bool isP256(EVP_PKEY *key)
{
    if (!key || !EVP_PKEY_is_a(key, "EC"))
        return false;
    char group[64] = {};
    size_t length = 0;
    if (!EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &length))
        return false;
    // Two names of the same curve: "prime256v1" is OpenSSL's, "P-256" is NIST's.
    return QByteArray(group) == "prime256v1" || QByteArray(group) == "P-256";
}

QByteArray compactJson(const Json &value)
{
    return json::dump(value);
}

// A keyed BLAKE2b hash with the context as its key, so the same secret hashed for another purpose
// gives a different result. Changing the context makes values sealed earlier impossible to open.
// Its 22 bytes lie within the 16 to 64 libsodium allows for such a key.
void sealingKey(const QString &secret, unsigned char (&key)[crypto_secretbox_KEYBYTES])
{
    static const QByteArray context = QByteArrayLiteral("velmo oauth attempt v1");
    const QByteArray bytes = secret.toUtf8();
    crypto_generichash(key, sizeof key, reinterpret_cast<const unsigned char *>(bytes.constData()),
        size_t(bytes.size()), reinterpret_cast<const unsigned char *>(context.constData()), size_t(context.size()));
}

} // namespace

QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

std::optional<QByteArray> fromBase64Url(const QByteArray &text)
{
    // Without the abort flag Qt skips characters outside the alphabet, and different texts could
    // decode to the same bytes. Empty text is valid and gives empty bytes.
    auto result
        = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return result.decoded;
}

std::optional<Jwt> parseJwt(const QByteArray &token)
{
    const QList<QByteArray> parts = token.split('.');
    // The signature part may be empty here; verifyRs256() refuses such a token. An encrypted
    // compact token has five parts and ends here.
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty())
        return std::nullopt;
    std::optional<Json> header = jsonPart(parts[0]);
    std::optional<Json> claims = jsonPart(parts[1]);
    const std::optional<QByteArray> signature = fromBase64Url(parts[2]);
    if (!header || !claims || !signature)
        return std::nullopt;
    // The signature covers the text exactly as received. Writing the parsed JSON out again could
    // change its spacing or member order and break verification.
    return Jwt{std::move(*header), std::move(*claims), parts[0] + '.' + parts[1], *signature};
}

// Tells a missing key from a failed signature. It does not check that the key is usable: one
// marked "enc" still counts, though rsaKey() refuses it.
bool hasKeyFor(const Jwt &jwt, const Json &jwks)
{
    return keyFor(jwt, jwks) != nullptr;
}

bool verifyRs256(const Jwt &jwt, const Json &jwks)
{
    // The header is the token's own statement, so its algorithm is compared with the one accepted
    // value and never used to choose one; "none" and "HS256" stop here.
    if (textMember(jwt.header, "alg") != QLatin1String("RS256") || jwt.signature.isEmpty())
        return false;
    const Json *jwk = keyFor(jwt, jwks);
    if (!jwk)
        return false;
    const Pkey key = rsaKey(*jwk);
    const MdCtx ctx(EVP_MD_CTX_new());
    // With an RSA key OpenSSL defaults to PKCS#1 v1.5 padding, which is what RS256 means.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return false;
    // Compared with 1 because errors can be negative, which would count as true in a plain test.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(jwt.signature.constData()),
               size_t(jwt.signature.size()), reinterpret_cast<const unsigned char *>(jwt.signingInput.constData()),
               size_t(jwt.signingInput.size()))
        == 1;
}

bool isP256PrivateKey(const QByteArray &pem)
{
    const Pkey key = privateKey(pem);
    return isP256(key.get());
}

// `nowSeconds` is Unix time in seconds, not milliseconds: 1700000000 gives an "exp" of 1700000300.
QByteArray clientAssertion(const QByteArray &privateKeyPem, const QString &keyId, const QString &teamId,
    const QString &clientId, const QString &audience, qint64 nowSeconds)
{
    const Pkey key = privateKey(privateKeyPem);
    if (!isP256(key.get()))
        throw std::runtime_error("the Apple key is not a P-256 private key");
    const Json header{{"alg", "ES256"}, {"kid", json::toStd(keyId)}};
    // Apple accepts assertions valid for up to six months; five minutes is all one exchange needs.
    const Json claims{{"iss", json::toStd(teamId)}, {"iat", nowSeconds}, {"exp", nowSeconds + 300},
        {"aud", json::toStd(audience)}, {"sub", json::toStd(clientId)}};
    const QByteArray input = base64Url(compactJson(header)) + '.' + base64Url(compactJson(claims));

    const MdCtx ctx(EVP_MD_CTX_new());
    size_t length = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1
        || EVP_DigestSign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char *>(input.constData()),
               size_t(input.size()))
            != 1)
        throw std::runtime_error("cannot sign the Apple client assertion");
    // The first call gave the largest possible size; the second sets `length` to the real one,
    // which is often a little smaller for DER. That is why `length`, not der.size(), is used to
    // parse it.
    QByteArray der(qsizetype(length), Qt::Uninitialized);
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(der.data()), &length,
            reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size()))
        != 1)
        throw std::runtime_error("cannot sign the Apple client assertion");
    // JWS wants the two 32-byte integers side by side, not OpenSSL's DER sequence.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
    const EcdsaSig sig(d2i_ECDSA_SIG(nullptr, &p, long(length)));
    if (!sig)
        throw std::runtime_error("cannot sign the Apple client assertion");
    // r and s are borrowed from `sig` and must not be freed.
    const BIGNUM *r = nullptr;
    const BIGNUM *s = nullptr;
    ECDSA_SIG_get0(sig.get(), &r, &s);
    QByteArray raw(64, '\0');
    // Padding keeps each half at 32 bytes: an r of 31 bytes gets one leading zero. Without it s
    // would start at the wrong offset.
    if (BN_bn2binpad(r, reinterpret_cast<unsigned char *>(raw.data()), 32) != 32
        || BN_bn2binpad(s, reinterpret_cast<unsigned char *>(raw.data()) + 32, 32) != 32)
        throw std::runtime_error("cannot sign the Apple client assertion");
    return input + '.' + base64Url(raw);
}

// The result is nonce (24 bytes), authentication tag (16), then ciphertext as long as the
// plaintext: 10 bytes become 50.
QByteArray seal(const QString &secret, const QByteArray &plain)
{
    unsigned char key[crypto_secretbox_KEYBYTES];
    sealingKey(secret, key);
    QByteArray out(
        qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    // A nonce must not repeat under one key. A fresh random one also makes two seals of the same
    // text differ.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
        reinterpret_cast<const unsigned char *>(plain.constData()), static_cast<unsigned long long>(plain.size()),
        nonce, key);
    sodium_memzero(key, sizeof key);
    return out;
}

std::optional<QByteArray> open(const QString &secret, const QByteArray &sealed)
{
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Keeps the size computed below from going negative. Exactly 40 bytes is a sealed empty value,
    // which opens to an empty array, not to none.
    if (sealed.size() < overhead)
        return std::nullopt;
    unsigned char key[crypto_secretbox_KEYBYTES];
    sealingKey(secret, key);
    QByteArray plain(sealed.size() - overhead, Qt::Uninitialized);
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    // The length passed includes the tag: of 50 sealed bytes, 26 go in and 10 come out.
    const int result = crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
        nonce + crypto_secretbox_NONCEBYTES,
        static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES), nonce, key);
    // Wiped before the result is examined, so the failure path clears the key as well.
    sodium_memzero(key, sizeof key);
    if (result != 0)
        return std::nullopt;
    return plain;
}

QString s256(const QString &verifier)
{
    // Encodes the raw 32-byte digest, not its hex form, which gives 43 characters.
    return QString::fromLatin1(base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)));
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // The sizes must match first, since sodium_memcmp() reads the same number of bytes from both.
    // Two empty arrays are equal.
    return a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace velmo::server::oauth
