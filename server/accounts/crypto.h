#pragma once

// Password hashing (argon2id through libsodium) and opaque tokens stored only as hashes.

#include <QByteArray>
#include <QString>

namespace velmo::server::crypto {

// Initialises libsodium; false when the library cannot be used.
bool init();

enum class HashCost { interactive, minimal };

// A self-describing argon2id hash string (salt and parameters included).
[[nodiscard]] QByteArray hashPassword(const QString &password, HashCost cost = HashCost::interactive);
[[nodiscard]] bool verifyPassword(const QByteArray &hash, const QString &password);
// A hash string of the given cost that no password matches, made without the hashing work: checking a
// password against it costs what checking against a real hash of that cost does.
[[nodiscard]] QByteArray unmatchableHash(HashCost cost = HashCost::interactive);

// 256 random bits, base64url without padding.
[[nodiscard]] QString randomToken();
// The stored form of a token: its SHA-256 digest.
[[nodiscard]] QByteArray tokenHash(const QString &token);

} // namespace velmo::server::crypto
