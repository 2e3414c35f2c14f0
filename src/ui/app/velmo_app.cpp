/*
 * Turns settings changes and incoming links into the state QML binds to. The constructor
 * subscribes to the settings and runs refresh() once; later change notifications come back to
 * refresh(), which compares the settings with cached copies and acts on the differences. Links
 * enter through handleDeepLink(), which keeps article links for takeOpenLink() and passes the rest
 * to the OAuth coordinator. The factory methods build the view models on the shared settings, with
 * the store or coordinator where needed. The root must be constructed before QML asks for the
 * singleton, and attachEngine() must run for live language changes to reach the engine.
 */
#include "velmo_app.h"

#include "desktop_url_launcher.h"
#include "l10n/app_localizations.h"
#include "library_root_model.h"
#include "login_model.h"
#include "messages.h"
#include "password_models.h"
#include "register_model.h"
#include "state/oauth_coordinator.h"
#include "state/settings.h"
#include "theme/velmo_theme.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QTranslator>

namespace velmo {

namespace {

// The QPointer becomes null when the registered root is destroyed, so instance() then returns null
// and the next root constructed can register itself.
QPointer<VelmoApp> &currentApp()
{
    static QPointer<VelmoApp> app;
    return app;
}

// QML may garbage-collect a parentless object returned from an invokable. Explicit C++ ownership
// rules that out and leaves deletion to the `owner` passed to the constructor.
template <typename Model> Model *ownedByView(Model *model)
{
    QJSEngine::setObjectOwnership(model, QJSEngine::CppOwnership);
    return model;
}

} // namespace

VelmoApp::VelmoApp(AppSettings &settings, std::shared_ptr<LocalStore> store, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_store(std::move(store))
    , m_oauth(std::make_unique<OAuthCoordinator>(settings))
    , m_systemPreferred(systemPreferredLocales())
{
    if (!currentApp())
        currentApp() = this;
    // Provider sign-in and the legal documents open in the desktop's browser unless a launcher
    // (a test's) is already installed.
    ensureUrlLauncher();
    connect(&m_settings, &AppSettings::changed, this, &VelmoApp::refresh);
    connect(&m_settings, &AppSettings::sessionNotRemembered, this, &VelmoApp::warnSessionNotRemembered);
    connect(m_oauth.get(), &OAuthCoordinator::resetTokenChanged, this, &VelmoApp::resetTokenChanged);
    // The cached values start empty, so this first pass applies the theme and language even though
    // no setting has changed.
    refresh();
}

VelmoApp::~VelmoApp()
{
    stop();
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

VelmoApp *VelmoApp::instance()
{
    return currentApp();
}

VelmoApp *VelmoApp::create(QQmlEngine *engine, QJSEngine *)
{
    VelmoApp *app = instance();
    if (!app) {
        qCritical("velmo: the interface was loaded before the application root was made");
        return nullptr;
    }
    QJSEngine::setObjectOwnership(app, QJSEngine::CppOwnership);
    app->attachEngine(engine);
    return app;
}

void VelmoApp::attachEngine(QQmlEngine *engine)
{
    m_engine = engine;
    // The constructor chose the language before any engine was attached, so the engine is told
    // here.
    if (engine)
        engine->setUiLanguage(m_languageCode);
}

void VelmoApp::start(const QUrl &initialLink)
{
    if (initialLink.isValid() && !initialLink.isEmpty())
        handleDeepLink(initialLink);
    m_oauth->start();
}

void VelmoApp::stop()
{
    m_oauth->stop();
}

void VelmoApp::setSystemPreferredLocales(const QList<QLocale> &locales)
{
    m_systemPreferred = locales;
    refresh();
}

QString VelmoApp::resetToken() const
{
    return m_oauth->resetTokenText();
}

LibraryRootModel *VelmoApp::newLibraryRoot(QObject *owner)
{
    auto *root = new LibraryRootModel(m_settings, m_store, owner);
    QJSEngine::setObjectOwnership(root, QJSEngine::CppOwnership);
    return root;
}

LoginModel *VelmoApp::newLoginModel(QObject *owner)
{
    return ownedByView(new LoginModel(m_settings, *m_oauth, owner));
}

RegisterModel *VelmoApp::newRegisterModel(QObject *owner)
{
    return ownedByView(new RegisterModel(m_settings, *m_oauth, owner));
}

ForgotPasswordModel *VelmoApp::newForgotPasswordModel(QObject *owner, const QString &email)
{
    return ownedByView(new ForgotPasswordModel(m_settings, email, owner));
}

EmailSentModel *VelmoApp::newEmailSentModel(QObject *owner, const QString &email)
{
    return ownedByView(new EmailSentModel(m_settings, email, owner));
}

NewPasswordModel *VelmoApp::newNewPasswordModel(QObject *owner, const QString &token)
{
    return ownedByView(new NewPasswordModel(m_settings, token, owner));
}

QString VelmoApp::takeResetToken()
{
    return m_oauth->takeResetToken().value_or(QString());
}

QVariantMap VelmoApp::takeOpenLink()
{
    if (!m_openLink)
        return {};
    // The exchange empties m_openLink, so a second call returns an empty map until another article
    // link arrives.
    const OpenLink link = *std::exchange(m_openLink, std::nullopt);
    return {{QStringLiteral("articleId"), link.articleId}, {QStringLiteral("block"), int(link.block)}};
}

void VelmoApp::handleDeepLink(const QUrl &link)
{
    if (const std::optional<OpenLink> open = openLinkFromUri(link)) {
        // Stored before the signal, so a listener can call takeOpenLink() at once. A newer article
        // link replaces one not yet taken.
        m_openLink = open;
        Q_EMIT openLinkArrived();
        return;
    }
    m_oauth->handleDeepLink(link);
}

void VelmoApp::warnSessionNotRemembered(const QString &reason)
{
    // Once per session: a token refresh stores the session again and need not say it again.
    if (m_warnedSessionNotRemembered)
        return;
    m_warnedSessionNotRemembered = true;
    Messages::instance()->show(
        tr("Velmo could not save your session in the system's key ring (%1). You stay signed in until "
           "you close Velmo; then you will need to sign in again.")
            .arg(reason));
}

void VelmoApp::refresh()
{
    // Losing the session re-arms the key ring warning for the next sign-in.
    const bool configured = m_settings.isConfigured();
    if (!configured)
        m_warnedSessionNotRemembered = false;
    const QString serverKey = m_settings.serverUrl() ? m_settings.serverUrl()->toString() : QString();
    // Refreshing a token at the same address changes neither value, so sessionChanged stays quiet;
    // moving from one address to another emits it even though `configured` remains true.
    if (configured != m_configured || serverKey != m_serverKey) {
        m_configured = configured;
        m_serverKey = serverKey;
        Q_EMIT sessionChanged();
    }

    const QString themeMode = appThemeName(m_settings.appTheme());
    if (themeMode != m_themeMode) {
        m_themeMode = themeMode;
        VelmoTheme::instance()->setMode(themeMode);
        Q_EMIT themeModeChanged();
    }

    const QString language
        = effectiveLanguageCode(m_settings.appLocale(), interfaceLocale(m_settings.appLocale(), m_systemPreferred));
    if (language != m_languageCode)
        applyLanguage(language);
}

// The order matters: the translator, language code and default locale are all in place before
// retranslate() makes bindings evaluate their texts again. Without a translator for `code`, the
// source texts show.
void VelmoApp::applyLanguage(const QString &code)
{
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    m_translator = makeInterfaceTranslator(code);
    if (m_translator)
        QCoreApplication::installTranslator(m_translator.get());
    m_languageCode = code;
    // "pt" selects Brazilian Portuguese formats and any other code US English. This affects
    // default-constructed QLocale objects created from now on.
    QLocale::setDefault(code == QLatin1String("pt") ? QLocale(QLocale::Portuguese, QLocale::Brazil)
                                                    : QLocale(QLocale::English, QLocale::UnitedStates));
    // Null before QML attaches or after the engine is gone; attachEngine() passes on the stored
    // code later.
    if (m_engine) {
        m_engine->setUiLanguage(code);
        m_engine->retranslate();
    }
    Q_EMIT languageChanged();
}

} // namespace velmo
