/*
 * Turns the typed e-mail and password into a stored session. submit() detaches signIn(), which
 * checks the input, then asks for tokens and stores them inside one runRequest, so an ApiException
 * from either step becomes the error on screen.
 */
#include "login_model.h"

#include "data/api_client.h"
#include "data/auth_api.h"
#include "state/settings.h"

namespace velmo {

LoginModel::LoginModel(AppSettings &settings, OAuthCoordinator &oauth, QObject *parent)
    : SignInFormModel(settings, oauth, ProviderFailures::ignoreAll, parent)
{ }

void LoginModel::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    Q_EMIT emailChanged();
}

void LoginModel::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    Q_EMIT passwordChanged();
}

void LoginModel::setObscure(bool obscure)
{
    if (obscure == m_obscure)
        return;
    m_obscure = obscure;
    Q_EMIT obscureChanged();
}

QCoro::Task<> LoginModel::signIn()
{
    if (busy())
        co_return;
    const QString email = m_email.trimmed();
    const QString password = m_password;
    // Only the e-mail is trimmed: an e-mail of spaces counts as empty, a password of spaces does
    // not.
    if (email.isEmpty() || password.isEmpty()) {
        setError([] { return tr("Enter email and password"); });
        co_return;
    }
    // The action can outlive this model, so it captures no `this`: client and address are held by
    // value, while the settings are a reference and must outlive the request.
    AppSettings &store = settings();
    const QUrl server = serverAddress();
    const std::shared_ptr<AuthApi> api = makeApi();
    auto request = runRequest([api, email, password, server, &store]() -> QCoro::Task<> {
        auto signingIn = api->login(email, password);
        const AuthTokens tokens = co_await signingIn;
        // The session goes to the address the tokens came from.
        auto storing = store.setServer(server, tokens.accessToken, tokens.refreshToken);
        co_await storing;
    });
    (void)co_await request;
}

void LoginModel::reenter(const QString &email)
{
    clearError();
    setPassword(QString());
    // A blank address keeps what was typed before.
    if (!email.trimmed().isEmpty())
        setEmail(email.trimmed());
}

void LoginModel::submit()
{
    detach(signIn(), "Signing in");
}

} // namespace velmo
