#pragma once

// In-memory limits on sign-in attempts (per address, per account, per address on one account) and on
// counted events (registrations, recovery mails, OAuth steps). Check-and-count without locks: it is
// used from the server's event loop only.

#include "data/clock.h"

#include <QHash>
#include <QList>
#include <QString>

namespace velmo::server {

struct RateLimits
{
    // An address with this many failures (on any accounts) within the window is locked out; an
    // account with `loginAttempts` failures makes every address that failed on it wait `loginPaceMs`
    // between attempts, while addresses without failures on it still get in.
    int loginAttemptsPerAddress = 10;
    int loginAttempts = 5;
    qint64 loginPaceMs = 60'000;
    qint64 loginWindowMs = 15LL * 60 * 1000;
    int maxEntries = 100'000; // beyond it the least recently active half is forgotten
};

class RateLimiter
{
public:
    // Events are limited within windows of at most this length.
    static constexpr qint64 maxEventWindowMs = 60LL * 60 * 1000;

    RateLimiter(RateLimits limits, Clock clock);

    // Reserves one sign-in attempt of `address` on `email` before its password check: answers 0, or
    // the seconds to wait when the attempt is refused.
    qint64 reserveLoginAttempt(const QString &address, const QString &email);
    // The reserved attempt succeeded: it is not counted as a failure.
    void releaseLoginAttempt(const QString &address, const QString &email);
    // The account's failures no longer count (its password was reset).
    void forgetAccount(const QString &email);
    // Records one event for `key`; false (with the seconds to wait) when `limit` events already
    // happened within the window.
    bool allowEvent(const QString &key, int limit, qint64 windowMs, qint64 *retryAfterSeconds);
    // Drops entries whose limits no longer hold anything back.
    void dropStale();
    [[nodiscard]] qsizetype entries() const { return m_attempts.size() + m_events.size(); }

private:
    // Sign-in failures of one address, one account, or one address on one account.
    struct Attempts
    {
        QList<qint64> failures; // times within the window, reserved before the password check
        qint64 lockedUntil = 0;
        qint64 lastAttempt = 0;
    };
    Attempts &attempts(const QString &key);

    RateLimits m_limits;
    Clock m_clock;
    QHash<QString, Attempts> m_attempts;
    QHash<QString, QList<qint64>> m_events; // rate-limited events per key
};

} // namespace velmo::server
