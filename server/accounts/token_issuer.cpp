/*
 * Opens a session for a user id with two random tokens, later swaps them for new ones, and finds
 * the caller behind an access token. The store is handed digests, so the plain tokens leave here
 * just once, in the JSON answer. Times come from the injected clock in milliseconds, while
 * "expires_in" is answered in seconds.
 */
#include "accounts/token_issuer.h"

#include "accounts/crypto.h"

#include <QUuid>

namespace velmo::server {

TokenIssuer::TokenIssuer(Store &store, TokenLifetimes lifetimes, Clock clock)
    : m_store(store)
    , m_lifetimes(lifetimes)
    , m_clock(std::move(clock))
{
}

Json TokenIssuer::issue(const QString &userId)
{
    const QString access = crypto::randomToken();
    const QString refreshToken = crypto::randomToken();
    const qint64 t = m_clock();
    // Three separate ends are stored: of the access token, of the refresh token and of the whole
    // session.
    SessionRecord session{QUuid::createUuid().toString(QUuid::WithoutBraces), userId, t + m_lifetimes.accessMs,
        t + m_lifetimes.refreshMs, t + m_lifetimes.sessionMs};
    m_store.createSession(session, crypto::tokenHash(access), crypto::tokenHash(refreshToken));
    // The access token is announced as ending no later than its session. With the default
    // lifetimes the hour is the smaller value, so "expires_in" is 3600000 / 1000 = 3600.
    return Json{{"access_token", json::toStd(access)}, {"refresh_token", json::toStd(refreshToken)},
        {"token_type", "bearer"}, {"expires_in", (std::min(session.accessExpiresAt, session.expiresAt) - t) / 1000}};
}

std::optional<Json> TokenIssuer::refresh(const QString &refreshToken)
{
    const QString access = crypto::randomToken();
    const QString next = crypto::randomToken();
    const qint64 t = m_clock();
    // Lookup and swap are a single store call, so both new tokens must exist before it; when no
    // session comes back they are simply dropped.
    const std::optional<SessionRecord> session = m_store.rotateSession(crypto::tokenHash(refreshToken), t,
        crypto::tokenHash(access), crypto::tokenHash(next), t + m_lifetimes.accessMs, t + m_lifetimes.refreshMs);
    if (!session)
        return std::nullopt;
    return Json{{"access_token", json::toStd(access)}, {"refresh_token", json::toStd(next)},
        {"token_type", "bearer"}, {"expires_in", (session->accessExpiresAt - t) / 1000}};
}

std::optional<Caller> TokenIssuer::caller(const HttpRequest &request)
{
    const QByteArray header = request.header("authorization");
    if (!header.startsWith("Bearer ") && !header.startsWith("bearer "))
        return std::nullopt;
    // Both accepted prefixes are seven characters long, so one cut serves either spelling.
    const QString token = QString::fromLatin1(header.mid(7).trimmed());
    if (token.isEmpty())
        return std::nullopt;
    const std::optional<SessionRecord> session = m_store.sessionByAccessHash(crypto::tokenHash(token));
    // The token is already dead in the millisecond it expires.
    if (!session || session->accessExpiresAt <= m_clock())
        return std::nullopt;
    return Caller{session->userId, session->id};
}

} // namespace velmo::server
