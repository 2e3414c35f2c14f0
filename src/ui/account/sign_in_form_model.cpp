/*
 * Asks the server once which OAuth providers it offers and keeps the answer as flags that gate
 * each later sign-in attempt. The constructor starts the query as a detached coroutine, so the
 * object can be destroyed while a request is in flight. Both coroutines therefore hold a QPointer
 * to it and test that before they touch members after a co_await.
 */
#include "sign_in_form_model.h"

#include "data/api_client.h"
#include "data/auth_api.h"
#include "l10n/api_errors.h"
#include "legal/legal_links.h"
#include "state/oauth_coordinator.h"

namespace velmo {

SignInFormModel::SignInFormModel(
    AppSettings &settings, OAuthCoordinator &oauth, ProviderFailures failures, QObject *parent)
    : AccountFormModel(settings, parent)
    , m_oauth(&oauth)
{
    detach(loadProviders(failures), "Loading the sign-in providers");
}

SignInFormModel::~SignInFormModel() = default;

bool SignInFormModel::offers(const QString &provider) const
{
    if (provider == QLatin1String("google"))
        return m_google;
    if (provider == QLatin1String("apple"))
        return m_apple;
    if (provider == QLatin1String("orcid"))
        return m_orcid;
    return false;
}

QCoro::Task<> SignInFormModel::loadProviders(ProviderFailures failures)
{
    QPointer<SignInFormModel> self(this);
    const std::unique_ptr<AuthApi> api = makeApi();
    AuthProviders providers;
    try {
        auto asking = api->providers();
        providers = co_await asking;
    } catch (const ApiException &) {
        co_return; // the buttons then report that the method is not available
    } catch (...) {
        // An ApiException has already ended the load quietly in both modes. Other exceptions are
        // dropped only with ignoreAll and otherwise leave through the detached task.
        if (failures == ProviderFailures::ignoreAll)
            co_return;
        throw;
    }
    if (!self)
        co_return;
    self->m_providersLoaded = true;
    self->m_google = providers.google;
    self->m_apple = providers.apple;
    self->m_orcid = providers.orcid;
    Q_EMIT self->providersChanged();
}

QCoro::Task<> SignInFormModel::startOAuth(QString provider)
{
    // The flags are false until the providers have loaded, so a tap before then also ends here
    // with the not-configured message.
    if (!offers(provider)) {
        setError([] { return localizeErrorCode(currentLocalizations(), QStringLiteral("oauth_not_configured")); });
        co_return;
    }
    if (busy() || !m_oauth)
        co_return;
    QPointer<SignInFormModel> self(this);
    QPointer<OAuthCoordinator> oauth(m_oauth);
    // runRequest() answers only a bool, so the address comes back through this shared pointer. It
    // stays empty when the coordinator is gone, and then no browser is opened.
    auto address = std::make_shared<QUrl>();
    auto request = runRequest([oauth, provider, address]() -> QCoro::Task<> {
        if (!oauth)
            co_return;
        // The coordinator records the attempt before anything is sent and forgets it again when
        // the server cannot give the provider's address.
        auto starting = oauth->startAttempt(provider);
        *address = co_await starting;
    });
    const bool started = co_await request;
    // `self` is tested last: the browser opens even if this object was destroyed during the
    // request, and only the error message needs it alive.
    if (started && !address->isEmpty() && !openExternalUrl(*address) && self)
        self->setError([] { return tr("Could not open the browser."); });
}

void SignInFormModel::continueWith(const QString &provider)
{
    // startOAuth() takes the string by value, because this reference may be dangling once the
    // coroutine resumes.
    detach(startOAuth(provider), "Starting an OAuth sign-in");
}

} // namespace velmo
