/*
 * Runs the terms screen from the profile to the recorded acceptance. A root or setProfile()
 * supplies the profile, the tick box opens canAccept(), and requestAccept() starts the coroutine
 * that sends the version and stores the answer. That coroutine may outlive the screen, so after
 * its wait it reaches the model only through a guarded pointer. Busy, tick and error share
 * stateChanged.
 */
#include "terms_accept_model.h"

#include "app/library_root_model.h"
#include "desktop_url_launcher.h"
#include "l10n/api_errors.h"
#include "l10n/app_localizations.h"
#include "legal/legal_links.h"
#include "state/settings.h"
#include "widgets/screen_context.h"

#include <exception>

namespace velmo {

TermsAcceptModel::TermsAcceptModel(QObject *parent)
    : QObject(parent)
    , m_settings(applicationSettings())
{
    ensureUrlLauncher();
}

TermsAcceptModel::TermsAcceptModel(AppSettings &settings, MeProfile profile, QObject *parent)
    : QObject(parent)
    , m_settings(&settings)
    , m_profile(std::move(profile))
{
    ensureUrlLauncher();
}

TermsAcceptModel::~TermsAcceptModel() = default;

LibraryRootModel *TermsAcceptModel::root() const
{
    return m_root.data();
}

void TermsAcceptModel::setRoot(LibraryRootModel *root)
{
    if (m_root == root)
        return;
    m_root = root;
    // A root without a terms profile, or a null root, leaves the earlier profile in place.
    if (root && root->termsProfile())
        m_profile = *root->termsProfile();
    Q_EMIT profileChanged();
}

void TermsAcceptModel::setProfile(const MeProfile &profile)
{
    m_profile = profile;
    Q_EMIT profileChanged();
}

bool TermsAcceptModel::firstAcceptance() const
{
    return !m_profile || !m_profile->termsAcceptedVersion;
}

QString TermsAcceptModel::name() const
{
    return m_profile ? m_profile->name : QString();
}

QString TermsAcceptModel::email() const
{
    return m_profile ? m_profile->email : QString();
}

QString TermsAcceptModel::version() const
{
    // An absent and an empty server version both lead to the fallback.
    if (m_profile && m_profile->termsVersion && !m_profile->termsVersion->isEmpty())
        return *m_profile->termsVersion;
    return QString::fromLatin1(fallbackTermsVersion);
}

void TermsAcceptModel::setAccepted(bool accepted)
{
    // The tick is frozen while a request runs, so it cannot be withdrawn halfway.
    if (m_accepted == accepted || m_busy)
        return;
    m_accepted = accepted;
    Q_EMIT stateChanged();
}

void TermsAcceptModel::setError(const QString &error)
{
    m_error = error;
    Q_EMIT stateChanged();
}

QCoro::Task<> TermsAcceptModel::accept()
{
    if (!m_settings || m_busy)
        co_return;
    // Taken as a local reference because the member cannot be read once the screen is destroyed
    // during the wait.
    AppSettings &settings = *m_settings;
    const std::optional<QUrl> server = settings.serverUrl();
    const std::optional<QString> token = settings.accessToken();
    if (!server || !token || token->isEmpty())
        co_return;
    QPointer<TermsAcceptModel> self(this);
    // Set before the first suspension, so a second call returns at the check above instead of
    // sending twice.
    m_busy = true;
    m_error.clear();
    Q_EMIT stateChanged();

    // Fixed before the wait, so the request carries the version held at this moment even if the
    // profile changes meanwhile.
    const QString versionSent = version();
    std::unique_ptr<AuthApi> api = settings.authApiFactory()(*server);
    QString error;
    try {
        QCoro::Task<MeProfile> call = api->acceptTerms(*token, versionSent);
        const MeProfile profile = co_await call;
        // The settings outlive every screen: the acceptance is mirrored even when this screen is gone.
        settings.applyProfile(profile);
        if (self) {
            // Stored before the signal, so its receivers already read the new profile.
            self->m_profile = profile;
            Q_EMIT self->termsAccepted();
        }
    } catch (const ApiException &exception) {
        error = apiErrorMessage(interfaceL10n(settings), exception);
    } catch (const std::exception &) {
        error = interfaceL10n(settings).translate("TermsAcceptModel", "Could not record your acceptance. Try again.");
    }
    // Checked again on all paths, since the screen may have gone during the wait or in a receiver
    // of termsAccepted.
    if (!self)
        co_return;
    m_busy = false;
    m_error = error;
    Q_EMIT stateChanged();
}

void TermsAcceptModel::requestAccept()
{
    if (!canAccept())
        return;
    runDetached(accept(), "accepting the terms");
}

void TermsAcceptModel::openTerms()
{
    openDocument(true);
}

void TermsAcceptModel::openPrivacy()
{
    openDocument(false);
}

void TermsAcceptModel::openDocument(bool terms)
{
    if (openLegalDoc(terms ? LegalDocKind::terms : LegalDocKind::privacy))
        return;
    if (m_settings)
        setError(interfaceL10n(*m_settings).translate("TermsAcceptModel", "Could not open the browser."));
}

} // namespace velmo
