#pragma once

// The pieces of OAuth sign-in that need no event loop: the PKCE triple of one attempt, the record
// of the attempt waiting for completion, the parsers of the two links the application understands,
// and the guard that lets one completion run per attempt.

#include "data/json.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmo {

// One attempt's secrets (RFC 7636, method S256).
struct OAuthPkce
{
    // The characters of `state` and `verifier`: the unreserved characters of RFC 3986.
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    static constexpr int stateLength = 24;
    static constexpr int verifierLength = 64;

    QString state;
    QString verifier;
    QString challenge;

    // A fresh triple from the system's cryptographically secure random source.
    [[nodiscard]] static OAuthPkce generate();
    // SHA-256 of the verifier's UTF-8 bytes in URL-safe Base64 without "=" (43 characters).
    [[nodiscard]] static QString challengeFor(const QString &verifier);

    friend bool operator==(const OAuthPkce &, const OAuthPkce &) = default;
};

// The sign-in attempt in flight, kept in memory and under the preference "oauth.pending".
struct PendingOAuth
{
    static constexpr char preferenceKey[] = "oauth.pending";
    // An attempt older than this at recovery is dropped.
    static constexpr qint64 maxAgeMs = 15 * 60 * 1000;

    QString provider; // "google", "apple" or "orcid"
    OAuthPkce pkce;
    qint64 startedAt = 0; // milliseconds since the Unix epoch

    // A record only for an object whose "provider", "state", "verifier" and "challenge" are texts
    // and whose "startedAt" is an integer; none for anything else.
    [[nodiscard]] static std::optional<PendingOAuth> fromJson(const Json &json);
    // {"provider", "state", "verifier", "challenge", "startedAt"}
    [[nodiscard]] Json toJson() const;

    friend bool operator==(const PendingOAuth &, const PendingOAuth &) = default;
};

// The OAuth return link "velmo://oauth/callback?code=...&state=...".
struct OAuthCallback
{
    QString code;
    QString state; // empty when the link has none
    friend bool operator==(const OAuthCallback &, const OAuthCallback &) = default;
};

// The code and state of an OAuth return link; none for any other link (an empty QUrl is no link).
[[nodiscard]] std::optional<OAuthCallback> oauthCallbackFromUri(const QUrl &uri);
// The token of a password-reset link "velmo://auth/reset?token=..."; none for any other link.
[[nodiscard]] std::optional<QString> resetTokenFromUri(const QUrl &uri);

// The states whose completion is running; one completion per state at a time.
class OAuthCompletionGuard
{
public:
    // Answers true and records the state when it was not running yet.
    [[nodiscard]] bool tryStart(const QString &state);
    void finish(const QString &state);
    [[nodiscard]] bool isRunning(const QString &state) const { return m_inFlight.contains(state); }
    [[nodiscard]] const QSet<QString> &inFlight() const { return m_inFlight; }

private:
    QSet<QString> m_inFlight;
};

} // namespace velmo
