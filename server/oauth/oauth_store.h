#pragma once

// What OAuth sign-in keeps: identities linked to accounts, and sign-in attempts with their
// outcome. Secrets of an attempt are stored only as SHA-256 digests, or sealed with a value the
// server does not keep (the application's state seals the one-time code; the provider's state seals
// the application's state), so the database alone reveals none of them.

#include "storage/storage.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmo::server {

struct OAuthIdentity
{
    QString provider;
    QString subject; // the provider's stable id of the person ("sub", the ORCID iD)
    QString userId;
    std::optional<QString> email;
    qint64 createdAt = 0;
};

enum class OAuthPhase { awaitingProvider = 0, completing = 1, succeeded = 2, failed = 3 };

struct OAuthAttempt
{
    QByteArray stateHash; // the application's state
    QString provider;
    QByteArray providerStateHash; // the state sent to the provider
    QByteArray sealedState; // the application's state, sealed with the provider's state
    QByteArray nonceHash;
    QString codeChallenge;
    OAuthPhase phase = OAuthPhase::awaitingProvider;
    std::optional<QString> error; // failed: the error code
    std::optional<QString> userId; // succeeded: the account signed in
    QByteArray codeHash; // succeeded: the one-time code
    QByteArray sealedCode; // succeeded: the code, sealed with the application's state
    qint64 createdAt = 0;
    qint64 expiresAt = 0;
};

class OAuthStore
{
public:
    virtual ~OAuthStore() = default;

    [[nodiscard]] virtual std::optional<QString> userForIdentity(const QString &provider, const QString &subject) = 0;
    // Creates the account and links the identity to it in one transaction; false when the e-mail
    // or the identity is taken.
    virtual bool createUserWithIdentity(const UserRecord &user, const OAuthIdentity &identity) = 0;

    // False when an attempt with the same state exists.
    virtual bool insertOAuthAttempt(const OAuthAttempt &attempt) = 0;
    // The attempt of `provider` waiting for the provider under this state, moved to completing so
    // that the state serves once; none when unknown, used or expired at `now`.
    [[nodiscard]] virtual std::optional<OAuthAttempt> claimOAuthCallback(
        const QString &provider, const QByteArray &providerStateHash, qint64 now)
        = 0;
    // Stores the outcome of a completing attempt (phase, error or account and code, new expiry).
    virtual void finishOAuthAttempt(const OAuthAttempt &attempt) = 0;
    // The attempt with this state, when it has not expired at `now`.
    [[nodiscard]] virtual std::optional<OAuthAttempt> oauthAttempt(const QByteArray &stateHash, qint64 now) = 0;
    // The succeeded attempt holding this code, removed so that the code serves once; none when
    // unknown or expired at `now`.
    [[nodiscard]] virtual std::optional<OAuthAttempt> takeOAuthCode(const QByteArray &codeHash, qint64 now) = 0;
    virtual void pruneOAuthAttempts(qint64 now) = 0;
};

} // namespace velmo::server
