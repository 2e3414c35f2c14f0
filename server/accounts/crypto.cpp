/*
 * Turns passwords into argon2id strings and checks them, and makes random tokens along with the
 * digests that stand for them. The cost chosen when hashing is written into the string, so
 * checking takes no cost argument. init() has to succeed before the libsodium calls here are used.
 */
#include "accounts/crypto.h"

#include <QCryptographicHash>

#include <sodium.h>

#include <stdexcept>

namespace velmo::server::crypto {

bool init()
{
    // sodium_init answers 1 when it has already run, so repeated calls succeed too.
    return sodium_init() >= 0;
}

namespace {

unsigned long long opsLimit(HashCost cost)
{
    return cost == HashCost::interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN;
}

size_t memLimit(HashCost cost)
{
    return cost == HashCost::interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN;
}

QByteArray randomBase64(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    return raw.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals);
}

} // namespace

QByteArray hashPassword(const QString &password, HashCost cost)
{
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const unsigned long long ops = opsLimit(cost);
    const size_t mem = memLimit(cost);
    if (crypto_pwhash_str_alg(out, utf8.constData(), size_t(utf8.size()), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    // Copies up to the first zero byte, leaving out the buffer's padding.
    return QByteArray(out);
}

bool verifyPassword(const QByteArray &hash, const QString &password)
{
    if (hash.isEmpty())
        return false;
    const QByteArray utf8 = password.toUtf8();
    // libsodium reads a C string here, so the terminator is added explicitly.
    const QByteArray terminated = hash + '\0';
    return crypto_pwhash_str_verify(terminated.constData(), utf8.constData(), size_t(utf8.size())) == 0;
}

// libsodium's own format: the salt and the digest are random, so no password leads to the digest.
QByteArray unmatchableHash(HashCost cost)
{
    // The limit is in bytes but m= counts KiB: 67108864 at interactive cost becomes m=65536.
    return "$argon2id$v=19$m=" + QByteArray::number(qulonglong(memLimit(cost) / 1024)) + ",t="
        + QByteArray::number(opsLimit(cost)) + ",p=1$" + randomBase64(crypto_pwhash_SALTBYTES) + '$'
        + randomBase64(32);
}

QString randomToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray tokenHash(const QString &token)
{
    // 256 random bits need no salt or slow hash, and equal tokens give equal digests.
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace velmo::server::crypto
