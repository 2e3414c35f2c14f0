#include "state/oauth_coordinator.h"

#include "data/api_client.h"
#include "data/auth_api.h"
#include "platform/preferences_store.h"
#include "state/settings.h"

#include <QDebug>

namespace velmo {

// ---------------------------------------------------------------------------------------------
// PendingOAuthStore

PendingOAuthStore::PendingOAuthStore(PreferencesStore &preferences, Clock clock)
    : m_preferences(preferences)
    , m_clock(std::move(clock))
{
}

QCoro::Task<> PendingOAuthStore::start(PendingOAuth pending)
{
    m_current = pending;
    m_preferences.setString(QString::fromLatin1(PendingOAuth::preferenceKey),
                            QString::fromUtf8(json::dump(pending.toJson())));
    // Wait until it is on disk, so that an attempt survives a restart of the application. A failed
    // write leaves the attempt in memory, where the poll still completes it.
    PreferencesStore &preferences = m_preferences;
    auto flushing = preferences.flush();
    (void)co_await flushing;
}

QCoro::Task<std::optional<PendingOAuth>> PendingOAuthStore::recover()
{
    if (m_current)
        co_return std::optional<PendingOAuth>(m_current); // a copy: co_return moves from lvalues
    const QString key = QString::fromLatin1(PendingOAuth::preferenceKey);
    if (!m_preferences.contains(key))
        co_return std::nullopt;
    const std::optional<QString> text = m_preferences.getString(key);
    if (!text)
        co_return std::nullopt; // unreadable: left as it is
    Json json;
    try {
        json = json::parse(text->toUtf8());
    } catch (const DecodeError &) {
        co_return std::nullopt; // not JSON: left as it is
    }
    const std::optional<PendingOAuth> pending = PendingOAuth::fromJson(json);
    if (!pending || m_clock() - pending->startedAt > PendingOAuth::maxAgeMs) {
        m_preferences.remove(key);
        co_return std::nullopt;
    }
    m_current = pending;
    co_return pending;
}

QCoro::Task<> PendingOAuthStore::clear()
{
    m_current.reset();
    m_preferences.remove(QString::fromLatin1(PendingOAuth::preferenceKey));
    co_return;
}

// ---------------------------------------------------------------------------------------------
// OAuthCoordinator

namespace {

QCoro::Task<> logFailure(QCoro::Task<> task, const char *what)
{
    try {
        co_await task;
    } catch (const std::exception &e) {
        qWarning().noquote() << what << "failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << what << "failed";
    }
}

QCoro::Task<> recoverInBackground(PendingOAuthStore *store)
{
    auto recovering = store->recover();
    (void)co_await recovering;
}

bool stillPending(const PendingOAuthStore &store, const QString &state)
{
    return store.current() && store.current()->pkce.state == state;
}

} // namespace

OAuthCoordinator::OAuthCoordinator(AppSettings &settings, Clock clock, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_pending(settings.preferences(), clock)
    , m_clock(std::move(clock))
{
    m_pollTimer.setInterval(defaultPollInterval);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { detach(pollPendingOAuth(), "OAuth poll"); });
}

OAuthCoordinator::~OAuthCoordinator() = default;

QUrl OAuthCoordinator::serverAddress() const
{
    return m_settings.serverUrl().value_or(defaultServerUrl());
}

void OAuthCoordinator::detach(QCoro::Task<> task, const char *what)
{
    // The task runs on; its frame goes away by itself when it ends.
    [[maybe_unused]] auto running = logFailure(std::move(task), what);
}

QCoro::Task<QUrl> OAuthCoordinator::startAttempt(QString provider)
{
    QPointer<OAuthCoordinator> self(this);
    const QUrl server = serverAddress();
    const std::unique_ptr<AuthApi> api = m_settings.authApiFactory()(server);
    const PendingOAuth pending{provider, OAuthPkce::generate(), m_clock()};

    // Recorded before anything is sent, so that a result arriving after a restart still finds it.
    auto recording = m_pending.start(pending);
    co_await recording;

    std::exception_ptr failure;
    QUrl address;
    try {
        auto asking = api->oauthAuthorizeUrl(pending.pkce.challenge, provider, pending.pkce.state);
        address = co_await asking;
    } catch (const ApiException &) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self && stillPending(self->m_pending, pending.pkce.state)) {
            auto clearing = self->m_pending.clear();
            co_await clearing;
        }
        std::rethrow_exception(failure);
    }
    co_return address;
}

void OAuthCoordinator::start()
{
    detach(recoverInBackground(&m_pending), "OAuth recovery");
    m_pollTimer.start();
}

void OAuthCoordinator::stop()
{
    m_pollTimer.stop();
}

QCoro::Task<> OAuthCoordinator::pollPendingOAuth()
{
    // Only the attempt in memory is looked at.
    const std::optional<PendingOAuth> pending = m_pending.current();
    if (!pending)
        co_return;
    QPointer<OAuthCoordinator> self(this);
    try {
        const std::unique_ptr<AuthApi> api = m_settings.authApiFactory()(serverAddress());
        auto asking = api->oauthResult(pending->pkce.state);
        const std::optional<OAuthResult> result = co_await asking;
        if (!self || !result)
            co_return; // not ready, unknown or unreachable: the next tick asks again
        if (result->code && !result->code->isEmpty()) {
            auto completing = self->completeOAuth(*result->code, pending->pkce.state);
            co_await completing;
        } else if (result->error && stillPending(self->m_pending, pending->pkce.state)) {
            // The server gave up on this attempt; the user can start again. (A newer attempt that
            // replaced it meanwhile is left alone.)
            auto clearing = self->m_pending.clear();
            co_await clearing;
        }
    } catch (...) {
        // A tick never fails; the next one tries again.
    }
}

QCoro::Task<> OAuthCoordinator::completeOAuth(QString code, QString state)
{
    QPointer<OAuthCoordinator> self(this);
    AppSettings &settings = m_settings;

    auto recovering = m_pending.recover();
    const std::optional<PendingOAuth> pending = co_await recovering;
    // No attempt, or a link of another or an older attempt: nothing to do.
    if (!self || !pending || pending->pkce.state != state)
        co_return;
    // Another channel is completing this attempt already.
    if (!self->m_guard.tryStart(state))
        co_return;

    const QUrl server = self->serverAddress();
    bool apiFailed = false;
    std::exception_ptr otherFailure;
    try {
        const std::unique_ptr<AuthApi> api = settings.authApiFactory()(server);
        auto exchanging = api->oauthLogin(code, pending->pkce.verifier, pending->provider, state);
        const AuthTokens tokens = co_await exchanging;
        // The record goes before the guard is released, so a later channel finds nothing to do.
        if (self) {
            auto clearing = self->m_pending.clear();
            co_await clearing;
        }
        auto storing = settings.setServer(server, tokens.accessToken, tokens.refreshToken);
        co_await storing;
    } catch (const ApiException &) {
        apiFailed = true; // includes "server_offline": the attempt is abandoned without a message
    } catch (...) {
        otherFailure = std::current_exception();
    }
    if (apiFailed && self) {
        auto clearing = self->m_pending.clear();
        co_await clearing;
    }
    if (self)
        self->m_guard.finish(state);
    if (otherFailure)
        std::rethrow_exception(otherFailure);
}

void OAuthCoordinator::handleDeepLink(const QUrl &link)
{
    if (const std::optional<OAuthCallback> callback = oauthCallbackFromUri(link)) {
        detach(completeOAuth(callback->code, callback->state), "OAuth completion");
        return;
    }
    if (const std::optional<QString> token = resetTokenFromUri(link)) {
        m_resetToken = token;
        Q_EMIT resetTokenChanged();
    }
}

std::optional<QString> OAuthCoordinator::takeResetToken()
{
    std::optional<QString> token = std::exchange(m_resetToken, std::nullopt);
    if (token)
        Q_EMIT resetTokenChanged();
    return token;
}

} // namespace velmo
