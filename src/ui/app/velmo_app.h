#pragma once

// VelmoApp: the root of the interface. It owns nothing the process does not already own (the
// settings and the one LocalStore live as long as main), follows every settings notification, and
// tells the window what to show: the sign-in flow without a session, the signed-in library (keyed
// by the server address, so a new address builds a fresh one) with a session. It applies the theme
// mode and the interface language live, and runs the OAuth coordinator (deep links and the 2-second
// poll of a pending sign-in). QML reads it as the singleton `VelmoApp`.

#include "data/open_link.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;
class QTranslator;

namespace velmo {

class AppSettings;
class EmailSentModel;
class ForgotPasswordModel;
class LibraryRootModel;
class LocalStore;
class LoginModel;
class NewPasswordModel;
class OAuthCoordinator;
class RegisterModel;

class VelmoApp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString title READ title CONSTANT)
    // True while a server address and an access token are stored.
    Q_PROPERTY(bool configured READ configured NOTIFY sessionChanged)
    // The text of the server address; the library root is rebuilt whenever it changes.
    Q_PROPERTY(QString serverKey READ serverKey NOTIFY sessionChanged)
    // "system", "light" or "dark", as the settings hold it.
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY themeModeChanged)
    // "en" or "pt": the language every text is shown in.
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageChanged)
    // A password-reset token brought by a link, waiting for the new-password screen; empty if none.
    Q_PROPERTY(QString resetToken READ resetToken NOTIFY resetTokenChanged)

public:
    // `settings` and `store` must outlive the root. The first root made is the one QML sees.
    VelmoApp(AppSettings &settings, std::shared_ptr<LocalStore> store, QObject *parent = nullptr);
    ~VelmoApp() override;

    [[nodiscard]] static VelmoApp *instance();
    // QML's singleton: the root made by main (or a test); owned by C++.
    static VelmoApp *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    // The engine whose texts are re-translated when the language changes.
    void attachEngine(QQmlEngine *engine);
    // Starts the sign-in event sources: hands `initialLink` (if any) to the link handler, brings
    // back a pending OAuth attempt and starts its poll. stop() ends the poll.
    void start(const QUrl &initialLink = {});
    void stop();

    // The operating system's preferred locales used when no language is stored (tests set them).
    void setSystemPreferredLocales(const QList<QLocale> &locales);

    [[nodiscard]] AppSettings &settings() const { return m_settings; }
    [[nodiscard]] const std::shared_ptr<LocalStore> &store() const { return m_store; }
    [[nodiscard]] OAuthCoordinator &oauth() const { return *m_oauth; }

    [[nodiscard]] static QString title() { return QStringLiteral("Velmo"); }
    [[nodiscard]] bool configured() const { return m_configured; }
    [[nodiscard]] QString serverKey() const { return m_serverKey; }
    [[nodiscard]] QString themeMode() const { return m_themeMode; }
    [[nodiscard]] QString languageCode() const { return m_languageCode; }
    [[nodiscard]] QString resetToken() const;

    // A new library root for the current session, owned by `owner` (the view that shows it).
    Q_INVOKABLE velmo::LibraryRootModel *newLibraryRoot(QObject *owner);

    // The view models of the account screens, each owned by `owner` (the screen that shows it).
    Q_INVOKABLE velmo::LoginModel *newLoginModel(QObject *owner);
    Q_INVOKABLE velmo::RegisterModel *newRegisterModel(QObject *owner);
    Q_INVOKABLE velmo::ForgotPasswordModel *newForgotPasswordModel(QObject *owner, const QString &email);
    Q_INVOKABLE velmo::EmailSentModel *newEmailSentModel(QObject *owner, const QString &email);
    Q_INVOKABLE velmo::NewPasswordModel *newNewPasswordModel(QObject *owner, const QString &token);

    // Hands the waiting password-reset token to the window, which opens the new-password page for
    // it, and forgets it: each reset link opens that page once. Empty when none waits.
    Q_INVOKABLE QString takeResetToken();
    // The article a "velmo://article/..." link asked to open, once: {"articleId", "block"}, or an
    // empty map.
    Q_INVOKABLE QVariantMap takeOpenLink();

public Q_SLOTS:
    // A "velmo://" link: an OAuth return completes its attempt, a reset link waits in resetToken, an
    // article link waits in takeOpenLink.
    void handleDeepLink(const QUrl &link);

Q_SIGNALS:
    void sessionChanged();
    void themeModeChanged();
    void languageChanged();
    void resetTokenChanged();
    void openLinkArrived();

private:
    // Reads the settings and applies what changed (session, theme mode, language).
    void refresh();
    void applyLanguage(const QString &code);
    // Tells the user that the session just stored ends with the process, and why.
    void warnSessionNotRemembered(const QString &reason);

    AppSettings &m_settings;
    std::shared_ptr<LocalStore> m_store;
    std::unique_ptr<OAuthCoordinator> m_oauth;
    std::optional<OpenLink> m_openLink;
    QPointer<QQmlEngine> m_engine;
    std::unique_ptr<QTranslator> m_translator;
    QList<QLocale> m_systemPreferred;
    bool m_configured = false;
    bool m_warnedSessionNotRemembered = false;
    QString m_serverKey;
    QString m_themeMode;
    QString m_languageCode;
};

} // namespace velmo
