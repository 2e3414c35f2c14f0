/*
 * Feeds the profile screen and carries out its account operations. Values come from the profile
 * the server returned, or until then from the copy mirrored in the settings, so the screen has
 * something to show while offline. start() launches the profile and avatar loads; edits go to the
 * server, and the answer is written to the settings and then to the model. The operations are
 * coroutines that can outlast the model, so they check a QPointer before touching it after a wait.
 * The settings are held by reference across those waits and must outlive them.
 */
#include "profile_model.h"

#include "app/library_root_model.h"
#include "app/messages.h"
#include "l10n/api_errors.h"
#include "l10n/app_localizations.h"
#include "profile_formats.h"
#include "state/settings.h"
#include "widgets/screen_context.h"

#include <QImage>
#include <QTimer>

#include <exception>

namespace velmo {

namespace {

// What a server call needs, copied out of the settings so that a later change there does not alter
// a call in progress.
struct Session
{
    QUrl server;
    QString token;
};

// The stored server address and a non-empty access token, or none.
std::optional<Session> storedSession(const AppSettings &settings)
{
    const std::optional<QUrl> server = settings.serverUrl();
    const std::optional<QString> token = settings.accessToken();
    // An empty token counts as signed out, so callers have only one case to test.
    if (!server || !token || token->isEmpty())
        return std::nullopt;
    return Session{*server, *token};
}

// Judges by the leading bytes, as the picture arrives without a declared type. Anything other than
// PNG or JPEG gets the generic binary type.
QByteArray imageMimeType(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return "image/png";
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return "image/jpeg";
    return "application/octet-stream";
}

} // namespace

ProfileModel::ProfileModel(QObject *parent)
    : QObject(parent)
    , m_settings(applicationSettings())
{
    attach();
}

ProfileModel::ProfileModel(AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(&settings)
{
    attach();
}

ProfileModel::~ProfileModel() = default;

// Shared by the constructors. A language change alters no stored value, yet it emits changed() so
// that the translated texts are read again.
void ProfileModel::attach()
{
    if (m_settings)
        connect(m_settings, &AppSettings::changed, this, &ProfileModel::onSettingsChanged);
    onLanguageChanged(this, [this] { Q_EMIT changed(); });
}

LibraryRootModel *ProfileModel::root() const
{
    return m_root.data();
}

void ProfileModel::setRoot(LibraryRootModel *root)
{
    if (m_root == root)
        return;
    m_root = root;
    if (root) {
        // The actions are stored and may run after the root is destroyed, so they hold a weak
        // pointer and test it when called.
        QPointer<LibraryRootModel> guarded(root);
        setAccountActions(
            [guarded]() -> QCoro::Task<> {
                if (guarded) {
                    QCoro::Task<> task = guarded->signOut();
                    co_await task;
                }
            },
            [guarded]() -> QCoro::Task<> {
                // Throwing, rather than returning, tells deleteAccount() that no clean-up took
                // place, so it clears the session itself.
                if (!guarded)
                    throw std::runtime_error("the library root is gone");
                QCoro::Task<> task = guarded->afterAccountDeleted();
                co_await task;
            });
    }
    Q_EMIT rootChanged();
}

// Replaces both actions together. With an empty function, signOut() and deleteAccount() fall back
// to clearing the session in the settings.
void ProfileModel::setAccountActions(AccountAction signOut, AccountAction accountDeleted)
{
    m_signOut = std::move(signOut);
    m_accountDeleted = std::move(accountDeleted);
}

// Without settings there is no language to look up, so the English source text is shown. Callers
// mark their strings with QT_TRANSLATE_NOOP under the same context used here.
QString ProfileModel::text(const char *source) const
{
    if (!m_settings)
        return QString::fromUtf8(source);
    return interfaceL10n(*m_settings).translate("ProfileModel", source);
}

// --- What the screen shows -------------------------------------------------------------------

QString ProfileModel::displayName() const
{
    std::optional<QString> name;
    // Once a profile is loaded its name decides, even when empty; the mirrored name is read only
    // before that. An empty result shows the loading text while loading, and a dash afterwards.
    if (m_profile)
        name = m_profile->name;
    else if (m_settings)
        name = m_settings->accountName();
    if (name && !name->isEmpty())
        return *name;
    if (m_loading)
        return text(QT_TRANSLATE_NOOP("ProfileModel", "Loading…"));
    return QStringLiteral("—");
}

QString ProfileModel::email() const
{
    if (m_profile)
        return m_profile->email;
    // While loading without a mirrored account name, the line stays blank.
    if (m_loading && !(m_settings && m_settings->accountName()))
        return {};
    return m_settings ? m_settings->accountEmail().value_or(QString()) : QString();
}

bool ProfileModel::canEditName() const
{
    return !nameToEdit().isEmpty();
}

// Unlike displayName(), this returns no placeholder, so the edit prompt cannot start with a dash
// or the loading text. An empty result also turns canEditName() off.
QString ProfileModel::nameToEdit() const
{
    if (m_profile && !m_profile->name.isEmpty())
        return m_profile->name;
    return m_settings ? m_settings->accountName().value_or(QString()) : QString();
}

QUrl ProfileModel::fallbackAvatar()
{
    return QUrl(QStringLiteral("qrc:/Velmo/assets/images/avatar_exemplo.png"));
}

QUrl ProfileModel::avatarSource() const
{
    // The picture exists only in memory, so it is handed to QML inside a data URL instead of as a
    // file.
    if (m_avatar.isEmpty())
        return fallbackAvatar();
    return QUrl(QStringLiteral("data:%1;base64,%2")
                    .arg(QString::fromLatin1(imageMimeType(m_avatar)), QString::fromLatin1(m_avatar.toBase64())));
}

namespace {
// A used amount and its limit, in bytes for storage and in characters for translation. The zero
// defaults mean that no quota is known.
struct Quota
{
    qint64 used = 0;
    qint64 quota = 0;
};
} // namespace

// Takes both numbers from the same source, so a fresh used amount is not paired with an older
// mirrored limit.
static Quota storageQuota(const std::optional<MeProfile> &profile, const AppSettings *settings)
{
    if (profile)
        return {profile->storageUsedBytes, profile->storageQuotaBytes};
    if (settings)
        return {settings->storageUsedBytes(), settings->storageQuotaBytes()};
    return {};
}

static Quota translationQuota(const std::optional<MeProfile> &profile, const AppSettings *settings)
{
    if (profile)
        return {profile->translationUsedChars, profile->translationQuotaChars};
    if (settings)
        return {settings->translationUsedChars(), settings->translationQuotaChars()};
    return {};
}

bool ProfileModel::showStorage() const
{
    // A quota of zero or less hides the storage section, which also covers the case with neither
    // profile nor settings.
    return storageQuota(m_profile, m_settings).quota > 0;
}

QString ProfileModel::storageText() const
{
    const Quota q = storageQuota(m_profile, m_settings);
    // For example, 1572864 used bytes of 1073741824 read "2 MB of 1.0 GB" in English.
    return formatStorageSize(q.used) + text(QT_TRANSLATE_NOOP("ProfileModel", " of ")) + formatStorageSize(q.quota);
}

double ProfileModel::storageFraction() const
{
    const Quota q = storageQuota(m_profile, m_settings);
    return quotaFraction(q.used, q.quota);
}

bool ProfileModel::showTranslation() const
{
    return translationQuota(m_profile, m_settings).quota > 0;
}

QString ProfileModel::translationText() const
{
    const Quota q = translationQuota(m_profile, m_settings);
    // For example, 12500 used of 1000000 reads "13k of 1.0M characters" in English.
    return formatCharCount(q.used) + text(QT_TRANSLATE_NOOP("ProfileModel", " of ")) + formatCharCount(q.quota)
        + text(QT_TRANSLATE_NOOP("ProfileModel", " characters"));
}

double ProfileModel::translationFraction() const
{
    const Quota q = translationQuota(m_profile, m_settings);
    return quotaFraction(q.used, q.quota);
}

QString ProfileModel::themeMode() const
{
    return appThemeName(m_settings ? m_settings->appTheme() : AppTheme::system);
}

// Empty means that no language was chosen and the system's is followed; chooseLanguage() takes the
// same convention.
QString ProfileModel::languagePreference() const
{
    return m_settings ? m_settings->appLocale().value_or(QString()) : QString();
}

QString ProfileModel::languageValue() const
{
    const QString preference = languagePreference();
    if (preference == QLatin1String("pt"))
        return text(QT_TRANSLATE_NOOP("ProfileModel", "Portuguese"));
    if (preference == QLatin1String("en"))
        return QStringLiteral("English");
    return text(QT_TRANSLATE_NOOP("ProfileModel", "System"));
}

QString ProfileModel::referenceFormat() const
{
    if (!m_settings)
        return QStringLiteral("APA");
    // Follows the effective language, so a user who left the choice to the system still gets ABNT
    // when that resolves to Portuguese.
    const QString code = effectiveLanguageCode(m_settings->appLocale(), QLocale(interfaceLanguage(*m_settings)));
    return code == QLatin1String("pt") ? QStringLiteral("ABNT") : QStringLiteral("APA");
}

QString ProfileModel::sourcesValue() const
{
    const qint64 count = m_settings ? m_settings->enabledSources().size() : 0;
    if (!m_settings)
        return QString::number(count);
    const AppLocalizations &l10n = interfaceL10n(*m_settings);
    return AppLocalizations::plural(count, l10n.translate("ProfileModel", "0 active"),
        l10n.translate("ProfileModel", "1 active"), l10n.translate("ProfileModel", "%1 active"));
}

QString ProfileModel::versionText()
{
    return QString::fromLatin1(velmoVersionLine);
}

bool ProfileModel::needsPassword() const
{
    // A password is required unless a loaded profile says the account has none. Before the profile
    // arrives the answer is therefore true.
    return !(m_profile && !m_profile->hasPassword);
}

// An empty text ends the working state. Setting the same text again emits nothing.
void ProfileModel::setWorking(const QString &text)
{
    if (m_workingText == text)
        return;
    m_workingText = text;
    Q_EMIT workingChanged();
}

void ProfileModel::adoptProfile(const MeProfile &profile)
{
    m_profile = profile;
    Q_EMIT changed();
}

void ProfileModel::onSettingsChanged()
{
    Q_EMIT changed();
    // Before start() a settings change only refreshes the texts; no picture is requested for a
    // screen that has not been started.
    if (!m_started || !m_settings)
        return;
    // Another account or another token: the picture fetched before is not this user's any more.
    if (m_settings->accountId() != m_avatarAccount || m_settings->accessToken() != m_avatarToken)
        runDetached(fetchAvatar(), "fetching the avatar");
}

// --- Loading --------------------------------------------------------------------------------

void ProfileModel::start()
{
    if (m_started)
        return;
    // Set before the loads begin, so a repeated call does nothing and an account change during
    // loading already refetches the avatar.
    m_started = true;
    runDetached(loadProfile(), "loading the profile");
    runDetached(fetchAvatar(), "fetching the avatar");
}

QCoro::Task<> ProfileModel::loadProfile()
{
    if (!m_settings)
        co_return;
    AppSettings &settings = *m_settings;
    QPointer<ProfileModel> self(this);
    const std::optional<Session> session = storedSession(settings);
    if (!session) {
        // Nothing to load: the mirror is all there is (cleared on the next turn of the event loop,
        // after the first frame).
        QTimer::singleShot(0, this, [this] {
            m_loading = false;
            Q_EMIT changed();
        });
        co_return;
    }
    // The API object stays in the coroutine frame, so it lives until the call it started has
    // finished.
    std::unique_ptr<AuthApi> api = settings.authApiFactory()(session->server);
    std::optional<MeProfile> loaded;
    try {
        QCoro::Task<MeProfile> call = api->me(session->token);
        loaded = co_await call;
    } catch (const std::exception &) {
        // Offline or refused: the mirror stays on screen, nothing is reported.
    }
    // The model may have been destroyed during the call, so no member is touched before this
    // check.
    if (!self)
        co_return;
    if (loaded) {
        settings.applyProfile(*loaded);
        m_profile = loaded;
    }
    // Loading ends after a failure too; otherwise the name could stay on the loading text.
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<> ProfileModel::fetchAvatar()
{
    if (!m_settings)
        co_return;
    AppSettings &settings = *m_settings;
    QPointer<ProfileModel> self(this);
    // Numbers each fetch so that only the latest may deliver. If the token changes while fetch 1
    // waits, fetch 2 raises the counter to 2, and fetch 1 finds 1 != 2 and drops its picture.
    const int generation = ++m_avatarGeneration;
    // Recorded before the first wait, because onSettingsChanged() compares against these values.
    // Later changes that leave account and token alone then start no second fetch.
    m_avatarAccount = settings.accountId();
    m_avatarToken = settings.accessToken();
    // The old picture goes at once, not when the new one arrives, so the previous account's face
    // is not shown during the download.
    if (!m_avatar.isEmpty() || m_avatarLoaded) {
        m_avatar.clear();
        m_avatarLoaded = false;
        Q_EMIT avatarChanged();
    }
    QByteArray picture;
    const std::optional<Session> session = storedSession(settings);
    if (session) {
        std::unique_ptr<AuthApi> api = settings.authApiFactory()(session->server);
        try {
            QCoro::Task<std::optional<QByteArray>> call = api->avatarBytes(session->token);
            const std::optional<QByteArray> bytes = co_await call;
            // Bytes that do not decode as an image are dropped, which leaves the packaged picture
            // in place.
            if (bytes && !QImage::fromData(*bytes).isNull())
                picture = *bytes;
        } catch (const std::exception &) {
            // No picture: the packaged one shows.
        }
    }
    if (!self || generation != m_avatarGeneration)
        co_return;
    m_avatar = picture;
    // True even when no picture was found: it records that the attempt finished.
    m_avatarLoaded = true;
    Q_EMIT avatarChanged();
}

// --- Preferences ----------------------------------------------------------------------------

void ProfileModel::setTheme(const QString &mode)
{
    const std::optional<AppTheme> theme = appThemeFromName(mode);
    // Unknown names and the current theme are ignored, and so is the system theme: only an
    // explicit theme can be set here.
    if (!m_settings || !theme || *theme == AppTheme::system || *theme == m_settings->appTheme())
        return;
    m_settings->setAppTheme(*theme);
}

QString ProfileModel::saveFailureText(const std::exception_ptr &error) const
{
    if (!m_settings)
        return {};
    QString message;
    try {
        // Rethrown to sort it by type: an API error gets its own translated message, anything else
        // the general one.
        std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        message = apiErrorMessage(interfaceL10n(*m_settings), exception);
    } catch (...) {
        message = text(QT_TRANSLATE_NOOP("ProfileModel", "Could not save."));
    }
    return message;
}

QCoro::Task<> ProfileModel::editName(QString name)
{
    name = name.trimmed();
    const std::optional<Session> session = m_settings ? storedSession(*m_settings) : std::nullopt;
    if (name.isEmpty() || !session) {
        // A blank name or a missing session sends no request, but the signal is still emitted so
        // that the prompt gets its answer. The empty text is also what a successful save reports.
        Q_EMIT nameEditFinished(QString());
        co_return;
    }
    QPointer<ProfileModel> self(this);
    auto patching = patchProfile(session->server, session->token, name, std::nullopt);
    const std::optional<QString> failure = co_await patching;
    // The prompt keeps the typed name and shows why it was not saved; the user may try again.
    if (self)
        Q_EMIT self->nameEditFinished(failure.value_or(QString()));
}

// Sends only the fields that are set and answers the error text, or none on success. Needs
// m_settings to be non-null, which both callers check. The parameters are taken by value because
// the coroutine still uses them after it has been suspended.
QCoro::Task<std::optional<QString>> ProfileModel::patchProfile(QUrl server, QString token,
                                                               std::optional<QString> name,
                                                               std::optional<QString> locale)
{
    AppSettings &settings = *m_settings;
    QPointer<ProfileModel> self(this);
    std::unique_ptr<AuthApi> api = settings.authApiFactory()(server);
    std::exception_ptr failure;
    std::optional<MeProfile> updated;
    try {
        QCoro::Task<MeProfile> call = api->patchMe(token, name, locale);
        updated = co_await call;
    } catch (...) {
        failure = std::current_exception();
    }
    // Written before the check on the model: the server has accepted the change, so the mirror
    // must follow even if the screen has closed.
    if (updated)
        settings.applyProfile(*updated);
    // With the model gone no error is reported, since the text would have to be built through its
    // members.
    if (!self)
        co_return std::nullopt;
    if (!updated)
        co_return saveFailureText(failure);
    adoptProfile(*updated);
    co_return std::nullopt;
}

void ProfileModel::requestEditName(const QString &name)
{
    runDetached(editName(name), "saving the name");
}

QCoro::Task<> ProfileModel::chooseLanguage(QString code)
{
    if (!m_settings)
        co_return;
    if (!code.isEmpty() && code != QLatin1String("pt") && code != QLatin1String("en"))
        co_return;
    AppSettings &settings = *m_settings;
    const std::optional<QString> choice = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    if (choice == settings.appLocale())
        co_return;
    // Stored first: the interface switches language at once, whatever the server says.
    settings.setAppLocale(choice);
    const std::optional<Session> session = storedSession(settings);
    if (!session)
        co_return;
    // The server is sent a definite language code even when the choice is to follow the system,
    // where `choice` itself is empty.
    const QString effective = effectiveLanguageCode(choice, QLocale(interfaceLanguage(settings)));
    auto patching = patchProfile(session->server, session->token, std::nullopt, effective);
    const std::optional<QString> failure = co_await patching;
    // A failed request only shows a message; the language stored above stays in force.
    if (failure)
        Messages::instance()->show(*failure);
}

void ProfileModel::requestLanguage(const QString &code)
{
    runDetached(chooseLanguage(code), "changing the language");
}

// --- Account actions ------------------------------------------------------------------------

QCoro::Task<> ProfileModel::signOut()
{
    // Does nothing while another account action is running, so a second tap cannot start a second
    // sign-out.
    if (!m_settings || working())
        co_return;
    AppSettings &settings = *m_settings;
    QPointer<ProfileModel> self(this);
    // Copied: the screen (and this model) is usually gone when sign-out has finished.
    const AccountAction action = m_signOut;
    // Translated before the wait, because text() needs the model, which may be gone by the time
    // the failure is known.
    const QString failedText = text(QT_TRANSLATE_NOOP("ProfileModel", "Could not sign out. Try again."));
    setWorking(text(QT_TRANSLATE_NOOP("ProfileModel", "Signing out…")));
    bool failed = false;
    try {
        // Without a library root, for which no action was set, only the stored session is cleared.
        if (action) {
            QCoro::Task<> task = action();
            co_await task;
        } else {
            QCoro::Task<> clearing = settings.clearSession();
            co_await clearing;
        }
    } catch (const std::exception &) {
        failed = true;
    }
    if (failed)
        Messages::instance()->show(failedText);
    if (self)
        self->setWorking(QString());
}

void ProfileModel::requestSignOut()
{
    runDetached(signOut(), "signing out");
}

QCoro::Task<> ProfileModel::deleteAccount(std::optional<QString> password)
{
    if (!m_settings || working())
        co_return;
    AppSettings &settings = *m_settings;
    const std::optional<Session> session = storedSession(settings);
    if (!session)
        co_return;
    QPointer<ProfileModel> self(this);
    // Copied because the model may be destroyed during the request. The copy also keeps the
    // lambda's captures alive while its coroutine runs.
    const AccountAction afterDeletion = m_accountDeleted;
    // Taken from the settings rather than through text(), so messages can still be translated once
    // the model is gone.
    const AppLocalizations &l10n = interfaceL10n(settings);
    setWorking(text(QT_TRANSLATE_NOOP("ProfileModel", "Deleting…")));

    std::unique_ptr<AuthApi> api = settings.authApiFactory()(session->server);
    bool deleted = false;
    QString message;
    try {
        QCoro::Task<> call = api->deleteMe(session->token, password);
        co_await call;
        deleted = true;
    } catch (const ApiException &exception) {
        // A wrong password gets its own message, since the user can correct it; other API errors
        // use the shared texts.
        message = exception.detail() == QLatin1String("invalid_credentials")
            ? l10n.translate("ProfileModel", "Incorrect password.")
            : apiErrorMessage(l10n, exception);
    } catch (const std::exception &) {
        message = l10n.translate("ProfileModel", "Could not delete the account.");
    }
    if (!message.isEmpty())
        Messages::instance()->show(message);
    if (self)
        self->setWorking(QString());
    // After a refused or failed request the local session stays, so the user is still signed in
    // and may try again.
    if (!deleted)
        co_return;
    // The account is gone on the server: the local session ends whether or not this screen still
    // exists, through the library's clean-up or, when that fails, by clearing the session directly.
    bool cleaned = false;
    if (afterDeletion) {
        try {
            QCoro::Task<> task = afterDeletion();
            co_await task;
            cleaned = true;
        } catch (const std::exception &) { }
    }
    // Reached when no action was set or when it threw, for instance because the root was gone.
    if (!cleaned) {
        QCoro::Task<> clearing = settings.clearSession();
        co_await clearing;
    }
}

void ProfileModel::requestDeleteAccount(const QString &password)
{
    // An empty password is dropped here without a request when one is required. An account known
    // to have none sends no password at all, rather than an empty one.
    if (needsPassword() && password.isEmpty())
        return;
    runDetached(
        deleteAccount(needsPassword() ? std::optional<QString>(password) : std::nullopt), "deleting the account");
}

} // namespace velmo
