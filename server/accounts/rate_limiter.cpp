#include "accounts/rate_limiter.h"

#include <algorithm>

namespace velmo::server {

namespace {

qint64 secondsUntil(qint64 moment, qint64 now)
{
    return std::max<qint64>(1, (moment - now + 999) / 1000);
}

QString accountKey(const QString &email)
{
    return QStringLiteral("login-account:") + email;
}

} // namespace

RateLimiter::RateLimiter(RateLimits limits, Clock clock)
    : m_limits(limits)
    , m_clock(std::move(clock))
{
}

RateLimiter::Attempts &RateLimiter::attempts(const QString &key)
{
    Attempts &a = m_attempts[key];
    const qint64 t = m_clock();
    a.failures.erase(
        std::remove_if(a.failures.begin(), a.failures.end(), [&](qint64 f) { return t - f >= m_limits.loginWindowMs; }),
        a.failures.end());
    return a;
}

qint64 RateLimiter::reserveLoginAttempt(const QString &address, const QString &email)
{
    if (m_attempts.size() + m_events.size() > m_limits.maxEntries)
        dropStale();
    const QString addressKey = QStringLiteral("login-address:") + address;
    const QString pairKey = QStringLiteral("login-pair:") + email + u'\n' + address;
    // All three entries exist before references are taken: inserting into a QHash moves its entries.
    attempts(addressKey);
    attempts(accountKey(email));
    attempts(pairKey);
    Attempts &byAddress = m_attempts[addressKey];
    Attempts &byAccount = m_attempts[accountKey(email)];
    Attempts &pair = m_attempts[pairKey];
    const qint64 t = m_clock();

    // The address first: a stranger's guesses lock out the stranger, whichever accounts they try.
    if (byAddress.lockedUntil <= t && byAddress.failures.size() >= m_limits.loginAttemptsPerAddress)
        byAddress.lockedUntil = t + m_limits.loginWindowMs;
    if (byAddress.lockedUntil > t)
        return secondsUntil(byAddress.lockedUntil, t);
    // An account under attack only slows down the addresses that failed on it; its owner, signing in
    // from an address without failures, is not held up.
    if (byAccount.failures.size() >= m_limits.loginAttempts && !pair.failures.isEmpty()
        && pair.lastAttempt + m_limits.loginPaceMs > t)
        return secondsUntil(pair.lastAttempt + m_limits.loginPaceMs, t);

    // Counted as a failure until the password proves right, so that parallel guesses all count.
    byAddress.failures.append(t);
    byAccount.failures.append(t);
    pair.failures.append(t);
    pair.lastAttempt = t;
    return 0;
}

void RateLimiter::releaseLoginAttempt(const QString &address, const QString &email)
{
    for (const QString &key : {QStringLiteral("login-address:") + address, accountKey(email)}) {
        const auto it = m_attempts.find(key);
        if (it != m_attempts.end() && !it->failures.isEmpty())
            it->failures.removeLast();
    }
    // The right password from this address: its earlier typos no longer count against it.
    m_attempts.remove(QStringLiteral("login-pair:") + email + u'\n' + address);
}

bool RateLimiter::allowEvent(const QString &key, int limit, qint64 windowMs, qint64 *retryAfterSeconds)
{
    if (m_attempts.size() + m_events.size() > m_limits.maxEntries)
        dropStale();
    QList<qint64> &events = m_events[key];
    const qint64 t = m_clock();
    events.erase(std::remove_if(events.begin(), events.end(), [&](qint64 e) { return t - e >= windowMs; }), events.end());
    if (limit > 0 && events.size() >= limit) {
        if (retryAfterSeconds)
            *retryAfterSeconds = secondsUntil(events.first() + windowMs, t);
        return false;
    }
    events.append(t);
    return true;
}

void RateLimiter::dropStale()
{
    const qint64 t = m_clock();
    const qint64 window = m_limits.loginWindowMs;
    for (auto it = m_attempts.begin(); it != m_attempts.end();) {
        const Attempts &a = *it;
        const bool stale = (a.failures.isEmpty() || t - a.failures.last() >= window) && a.lockedUntil <= t
            && a.lastAttempt + m_limits.loginPaceMs <= t;
        it = stale ? m_attempts.erase(it) : std::next(it);
    }
    // Events are limited within an hour at most.
    for (auto it = m_events.begin(); it != m_events.end();)
        it = it->isEmpty() || t - it->last() >= maxEventWindowMs ? m_events.erase(it) : std::next(it);

    // Still too many (a flood of fresh keys): forget the least recently active half.
    const qsizetype cap = std::max(1, m_limits.maxEntries);
    if (m_attempts.size() + m_events.size() <= cap)
        return;
    QList<std::pair<qint64, QString>> activity;
    for (auto it = m_attempts.cbegin(); it != m_attempts.cend(); ++it)
        activity.append(
            {std::max({it->failures.isEmpty() ? 0 : it->failures.last(), it->lockedUntil - window, it->lastAttempt}),
                it.key()});
    for (auto it = m_events.cbegin(); it != m_events.cend(); ++it)
        activity.append({it->isEmpty() ? 0 : it->last(), it.key()});
    const qsizetype drop = activity.size() - cap / 2;
    std::nth_element(activity.begin(), activity.begin() + (drop - 1), activity.end());
    for (qsizetype i = 0; i < drop; ++i) {
        m_attempts.remove(activity[i].second);
        m_events.remove(activity[i].second);
    }
}

void RateLimiter::forgetAccount(const QString &email)
{
    m_attempts.remove(accountKey(email));
}

} // namespace velmo::server
