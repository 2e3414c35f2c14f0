// The session operations of AppSettings: the authorised article-API client and the single-flight
// token refresh behind its unauthorized-handler.

#include "state/settings.h"

#include "data/api_client.h"
#include "data/auth_api.h"

#include <QPointer>

#include <stdexcept>

namespace velmo {

// The refresh in flight. Every caller of tryRefreshSession while it runs awaits the same task, so
// concurrent 401 answers cause one refresh request. As a member of AppSettings it may reach the
// session's private state from its coroutines.
struct AppSettings::RefreshFlight
{
    QCoro::Task<bool> task;

    // Runs one refresh and then forgets the flight, with a result or an error.
    static QCoro::Task<bool> run(QPointer<AppSettings> settings, std::weak_ptr<RefreshFlight> flight)
    {
        bool renewed = false;
        std::exception_ptr error;
        try {
            auto once = settings->refreshSessionOnce();
            renewed = co_await once;
        } catch (...) {
            error = std::current_exception();
        }
        if (settings && settings->m_refreshing && settings->m_refreshing == flight.lock())
            settings->m_refreshing.reset();
        if (error)
            std::rethrow_exception(error);
        co_return renewed;
    }

    // The unauthorized-handler of a client made by apiClient() for session `session`: the new access
    // token after a successful refresh, none otherwise. A client of a session that has ended (signed
    // out, another account signed in) never refreshes: it would be handed the next session's tokens.
    static QCoro::Task<std::optional<QString>> renewedToken(QPointer<AppSettings> settings, quint64 session)
    {
        if (!settings || settings->m_session != session)
            co_return std::nullopt;
        auto refresh = settings->tryRefreshSession();
        const bool renewed = co_await refresh;
        if (!renewed || !settings || settings->m_session != session || !settings->m_accessToken
            || settings->m_accessToken->isEmpty())
            co_return std::nullopt;
        // A copy: QCoro's co_return moves from an lvalue it is given.
        co_return QString(*settings->m_accessToken);
    }
};

AppSettings::AuthApiFactory AppSettings::defaultAuthApiFactory()
{
    return [](const QUrl &serverUrl) { return std::make_unique<AuthApi>(serverUrl); };
}

std::unique_ptr<ApiClient> AppSettings::apiClient()
{
    const std::optional<QUrl> server = serverUrl();
    if (!server || !m_accessToken || m_accessToken->isEmpty())
        throw std::logic_error("AppSettings::apiClient needs a configured session");
    QPointer<AppSettings> self(this);
    const quint64 session = m_session;
    return std::make_unique<ApiClient>(
        *server, *m_accessToken, [self, session] { return RefreshFlight::renewedToken(self, session); });
}

QCoro::Task<bool> AppSettings::tryRefreshSession()
{
    std::shared_ptr<RefreshFlight> flight = m_refreshing;
    if (!flight) {
        flight = std::make_shared<RefreshFlight>();
        m_refreshing = flight;
        // Starts at once; when it ends without waiting it has already forgotten itself.
        flight->task = RefreshFlight::run(QPointer<AppSettings>(this), flight);
    }
    // Each caller holds the flight until its answer is in, whatever happens to m_refreshing.
    const bool renewed = co_await flight->task;
    co_return renewed;
}

QCoro::Task<bool> AppSettings::refreshSessionOnce()
{
    const std::optional<QUrl> server = serverUrl();
    const std::optional<QString> refreshToken = m_refreshToken;
    if (!server || !refreshToken || refreshToken->isEmpty())
        co_return false;

    QPointer<AppSettings> self(this);
    const std::unique_ptr<AuthApi> api = m_authApiFactory(*server);
    AuthTokens tokens;
    bool refused = false;
    try {
        auto refresh = api->refresh(*refreshToken);
        tokens = co_await refresh;
    } catch (const ApiException &e) {
        if (e.status() != 401)
            co_return false; // unreachable server, 5xx: the session stays
        refused = true;
    }
    // The session may have changed while the request ran (sign-out, another sign-in): the answer
    // concerns the old session only and must neither revive nor end the new one.
    if (!self || self->serverUrl() != server || self->m_refreshToken != refreshToken)
        co_return false;
    if (refused) {
        auto clearing = clearSession();
        co_await clearing;
        co_return false;
    }
    // The same session with new tokens: clients made for it keep working.
    auto storing = storeSession(*server, tokens.accessToken, tokens.refreshToken);
    co_await storing;
    co_return true;
}

} // namespace velmo
