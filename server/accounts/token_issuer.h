#pragma once

// Sessions and their tokens: issues an access and a refresh token for a sign-in, rotates them on
// refresh, and finds the caller of a request from its bearer token. Tokens are stored only as digests.

#include "data/clock.h"
#include "data/json.h"
#include "http/http_server.h"
#include "http/route_table.h"
#include "storage/storage.h"

#include <optional>

namespace velmo::server {

struct TokenLifetimes
{
    qint64 accessMs = 60LL * 60 * 1000;
    qint64 refreshMs = 60LL * 24 * 60 * 60 * 1000; // sliding: each refresh starts it again
    qint64 sessionMs = 90LL * 24 * 60 * 60 * 1000; // absolute: then the user signs in again
};

class TokenIssuer
{
public:
    TokenIssuer(Store &store, TokenLifetimes lifetimes, Clock clock);

    // A new session: {"access_token", "refresh_token", "token_type", "expires_in"}.
    [[nodiscard]] Json issue(const QString &userId);
    // The next tokens of the session the refresh token belongs to; none for an unknown, used or
    // expired one.
    [[nodiscard]] std::optional<Json> refresh(const QString &refreshToken);
    // The signed-in caller of a request with a live access token.
    [[nodiscard]] std::optional<Caller> caller(const HttpRequest &request);

private:
    Store &m_store;
    TokenLifetimes m_lifetimes;
    Clock m_clock;
};

} // namespace velmo::server
