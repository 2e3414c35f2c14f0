/*
 * Keeps what is typed into the registration form, checks it locally and sends it as a single
 * account request. Each setter stores its value and signals only on a real change.
 * registerAccount() runs its checks in order, stops at the first that fails, and passes the
 * request to runRequest(), which handles the busy flag and API errors. Success is recorded in the
 * model's own fields and announced by one signal.
 */
#include "register_model.h"

#include "data/api_client.h"
#include "data/auth_api.h"
#include "legal/legal_links.h"

namespace velmo {

namespace {

// Answers whether the field changed, so a setter given the value already held emits nothing and a
// two-way binding settles.
template <typename T> bool assign(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

RegisterModel::RegisterModel(AppSettings &settings, OAuthCoordinator &oauth, QObject *parent)
    : SignInFormModel(settings, oauth, ProviderFailures::ignoreServerErrors, parent)
{ }

void RegisterModel::setName(const QString &name)
{
    if (assign(m_name, name))
        Q_EMIT nameChanged();
}

void RegisterModel::setEmail(const QString &email)
{
    if (assign(m_email, email))
        Q_EMIT emailChanged();
}

void RegisterModel::setPassword(const QString &password)
{
    if (assign(m_password, password))
        Q_EMIT passwordChanged();
}

void RegisterModel::setConfirmation(const QString &confirmation)
{
    if (assign(m_confirmation, confirmation))
        Q_EMIT confirmationChanged();
}

void RegisterModel::setObscure(bool obscure)
{
    if (assign(m_obscure, obscure))
        Q_EMIT obscureChanged();
}

void RegisterModel::setAcceptedTerms(bool accepted)
{
    if (assign(m_acceptedTerms, accepted))
        Q_EMIT acceptedTermsChanged();
}

QCoro::Task<> RegisterModel::registerAccount()
{
    // A second submit during a running request is dropped silently, leaving the first one's state
    // alone.
    if (busy())
        co_return;
    // Copies taken before the first suspension: edits made while the request runs change neither
    // what is sent nor the address recorded afterwards. The password stays untrimmed, so a space
    // followed by seven letters counts as 8.
    const QString name = m_name.trimmed();
    const QString email = m_email.trimmed();
    const QString password = m_password;
    if (!m_acceptedTerms) {
        setError([] { return tr("Accept the Terms of use and Privacy policy"); });
        co_return;
    }
    if (name.isEmpty() || email.isEmpty()) {
        setError([] { return tr("Enter name and email"); });
        co_return;
    }
    if (password.size() < minPasswordLength) {
        setError([] { return tr("Password must be at least 8 characters"); });
        co_return;
    }
    if (m_confirmation != password) {
        setError([] { return tr("Passwords do not match"); });
        co_return;
    }
    QPointer<RegisterModel> self(this);
    const std::shared_ptr<AuthApi> api = makeApi();
    // Shared with the request, which may end after this model is gone.
    const auto verified = std::make_shared<bool>(false);
    auto request = runRequest([api, email, name, password, verified]() -> QCoro::Task<> {
        auto registering = api->registerAccount(email, name, password);
        const Registration registration = co_await registering;
        *verified = registration.emailVerified;
    });
    const bool registered = co_await request;
    // False after an API error, which runRequest() has already put on screen; `self` is null if
    // the model was destroyed meanwhile.
    if (registered && self) {
        self->m_verified = *verified;
        self->m_sentEmail = email;
        self->m_sent = true;
        // Emitted last, so handlers read all three fields already updated.
        Q_EMIT self->sentChanged();
    }
}

void RegisterModel::submit()
{
    detach(registerAccount(), "Creating an account");
}

void RegisterModel::openTerms()
{
    openDocument(true);
}

void RegisterModel::openPrivacy()
{
    openDocument(false);
}

void RegisterModel::openDocument(bool terms)
{
    if (!openLegalDoc(terms ? LegalDocKind::terms : LegalDocKind::privacy))
        setError([] { return tr("Could not open the browser."); });
}

} // namespace velmo
