/*
 * Runs the recovery requests, each with the same path: a submit method detaches a coroutine, which
 * returns at once when busy, then hands runRequest an action that owns its data. Success is
 * announced only if the request completed and the model still exists. ForgotPasswordModel and
 * NewPasswordModel check their input first and report a problem through setError without
 * contacting the server.
 */
#include "password_models.h"

#include "data/api_client.h"
#include "data/auth_api.h"
#include "messages.h"

namespace velmo {

namespace {

// The request of both screens that ask for a reset link.
std::function<QCoro::Task<>()> sendResetLink(std::shared_ptr<AuthApi> api, const QString &email)
{
    // std::function needs a copyable closure, so the client from makeApi() is held as a
    // shared_ptr; the closure keeps it alive until the answer arrives.
    return [api = std::move(api), email]() -> QCoro::Task<> {
        auto sending = api->forgotPassword(email);
        (void)co_await sending;
    };
}

} // namespace

// ForgotPasswordModel

ForgotPasswordModel::ForgotPasswordModel(AppSettings &settings, const QString &initialEmail, QObject *parent)
    : AccountFormModel(settings, parent)
    , m_email(initialEmail)
{ }

void ForgotPasswordModel::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    Q_EMIT emailChanged();
}

QCoro::Task<> ForgotPasswordModel::sendLink()
{
    if (busy())
        co_return;
    // This copy is used for both the request and linkSent, so edits made while waiting do not
    // change the address announced.
    const QString email = m_email.trimmed();
    if (email.isEmpty()) {
        setError([] { return tr("Enter the account email"); });
        co_return;
    }
    QPointer<ForgotPasswordModel> self(this);
    auto request = runRequest(sendResetLink(makeApi(), email));
    const bool sent = co_await request;
    if (sent && self)
        Q_EMIT self->linkSent(email);
}

void ForgotPasswordModel::submit()
{
    detach(sendLink(), "Asking for a reset link");
}

// EmailSentModel

EmailSentModel::EmailSentModel(AppSettings &settings, const QString &email, QObject *parent)
    : AccountFormModel(settings, parent)
    , m_email(email)
{ }

QCoro::Task<> EmailSentModel::resend()
{
    if (busy())
        co_return;
    QPointer<EmailSentModel> self(this);
    auto request = runRequest(sendResetLink(makeApi(), m_email));
    const bool sent = co_await request;
    // `sent` can be true after the model is gone, since runRequest finishes without it; both tests
    // are needed.
    if (sent && self)
        Messages::instance()->show(tr("If an account exists for this email, the link was resent."));
}

void EmailSentModel::submitResend()
{
    detach(resend(), "Sending the reset link again");
}

// NewPasswordModel

NewPasswordModel::NewPasswordModel(AppSettings &settings, const QString &token, QObject *parent)
    : AccountFormModel(settings, parent)
    , m_token(token)
{ }

void NewPasswordModel::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    Q_EMIT passwordChanged();
}

void NewPasswordModel::setConfirmation(const QString &confirmation)
{
    if (confirmation == m_confirmation)
        return;
    m_confirmation = confirmation;
    Q_EMIT confirmationChanged();
}

void NewPasswordModel::setObscure(bool obscure)
{
    if (obscure == m_obscure)
        return;
    m_obscure = obscure;
    Q_EMIT obscureChanged();
}

QCoro::Task<> NewPasswordModel::save()
{
    if (busy())
        co_return;
    const QString password = m_password;
    // size() counts UTF-16 code units: seven letters fail and eight pass, but so do four emoji of
    // two units each.
    if (password.size() < minPasswordLength) {
        setError([] { return tr("Password must be at least 8 characters"); });
        co_return;
    }
    // Two empty fields match, yet never get here, because the length test has already returned.
    if (m_confirmation != password) {
        setError([] { return tr("Passwords do not match"); });
        co_return;
    }
    QPointer<NewPasswordModel> self(this);
    const std::shared_ptr<AuthApi> api = makeApi();
    // The token is copied into the closure, as m_token would disappear with the model while the
    // request is running.
    auto request = runRequest([api, password, token = m_token]() -> QCoro::Task<> {
        auto resetting = api->resetPassword(password, token);
        (void)co_await resetting;
    });
    const bool reset = co_await request;
    if (reset && self) {
        Messages::instance()->show(tr("Password reset. Sign in with your new password."));
        Q_EMIT self->saved();
    }
}

void NewPasswordModel::submit()
{
    detach(save(), "Setting a new password");
}

} // namespace velmo
