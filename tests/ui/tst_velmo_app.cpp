// The application root with real settings (a preferences file and an in-memory secure store) and the
// real window: what it shows for each session state, that a new server address builds a new library
// root, that the theme mode and the language switch live, and the account flows end to end against
// the local server (registration, sign-in, sign-out, password reset by mail and by reset link), and
// the shortcuts sheet over the screen shown.

#include "app/velmo_app.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "http_test_server.h"
#include "messages.h"
#include "platform/memory_secure_store.h"
#include "platform/qsettings_preferences_store.h"
#include "qml_harness.h"
#include "server_fixture.h"
#include "shortcuts_model.h"
#include "state/settings.h"
#include "velmo_theme.h"

#include <QDir>
#include <QPointer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using velmo::AppSettings;
using velmo::VelmoApp;
using velmo::VelmoPalette;
using velmo::VelmoTheme;
using velmo::test::QmlHarness;

namespace {

const QString signInSentenceEn = QStringLiteral("Your articles, highlights, and references on all your devices.");
const QString signInSentencePt = QStringLiteral("Seus artigos, marcações e referências em todos os aparelhos.");

// The newest mail in the server's outbox.
QString newestMail(const QString &dataDir)
{
    QDir outbox(dataDir + QStringLiteral("/outbox"));
    const QStringList mails = outbox.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Time);
    if (mails.isEmpty())
        return {};
    QFile file(outbox.filePath(mails.first()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The token of the link in a mail that begins with `linkStart`.
QString tokenIn(const QString &mail, const QString &linkStart)
{
    const QRegularExpression link(
        QRegularExpression::escape(linkStart) + QStringLiteral("\\?token=([A-Za-z0-9_.~%-]+)"));
    return link.match(mail).captured(1);
}

} // namespace

class TestVelmoApp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        VelmoTheme::loadFonts();
        VelmoTheme::instance()->setAnimationDuration(0);
    }

    void init()
    {
        QVERIFY(m_dir.isValid());
        m_prefs = velmo::QSettingsPreferencesStore::openFile(m_dir.filePath(QStringLiteral("prefs.ini")));
        m_secure = std::make_shared<velmo::MemorySecureStore>();
        m_settings = velmo::waitFor(AppSettings::load(m_prefs, m_secure, AppSettings::defaultAuthApiFactory()));
        m_store = std::make_shared<velmo::LocalStore>(m_dir.filePath(QStringLiteral("library")));
        m_app = std::make_unique<VelmoApp>(*m_settings, m_store);
        m_app->setSystemPreferredLocales({QLocale(QLocale::English, QLocale::UnitedStates)});
        m_harness = std::make_unique<QmlHarness>();
    }

    void cleanup()
    {
        // Everything is taken down before the warnings are checked: a failed check returns at
        // once, and a root left registered would spoil every later test.
        const QStringList qmlWarnings = m_harness ? m_harness->takeWarnings() : QStringList();
        m_harness.reset();
        m_app.reset();
        m_settings.reset();
        m_store.reset();
        m_prefs.reset();
        QFile::remove(m_dir.filePath(QStringLiteral("prefs.ini")));
        QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join(QLatin1Char('\n'))));
    }

    // A message a view model posts from C++ reaches the snack bar of the window (QML sees the same
    // Messages object as C++, not a second instance).
    void transientMessagesReachTheWindow()
    {
        QObject *window = loadMain();
        QVERIFY(window);
        auto *snackBar = window->findChild<QObject *>(QStringLiteral("window-snack-bar"));
        QVERIFY(snackBar);
        velmo::Messages::instance()->show(QStringLiteral("Password reset. Sign in with your new password."));
        QTRY_VERIFY(snackBar->property("opened").toBool());
        QCOMPARE(snackBar->property("message").toString(), QStringLiteral("Password reset. Sign in with your new password."));
    }

    // A sign-in whose session the key ring refuses: the user is told, with the reason, that the
    // session ends with the program; a token refresh storing it again does not repeat it, a new
    // sign-in does.
    void sessionTheKeyRingRefusesIsAnnounced()
    {
        QObject *window = loadMain();
        QVERIFY(window);
        auto *snackBar = window->findChild<QObject *>(QStringLiteral("window-snack-bar"));
        m_secure->failEverything(QStringLiteral("no secret service on the bus"));
        const QUrl server(QStringLiteral("http://127.0.0.1:9"));
        QSignalSpy shown(velmo::Messages::instance(), &velmo::Messages::shown);
        velmo::waitFor(m_settings->setServer(server, QStringLiteral("acc"), QStringLiteral("ref")));
        QTRY_COMPARE(shown.count(), 1);
        const QString message = shown.at(0).at(0).toString();
        QVERIFY2(message.contains(QStringLiteral("no secret service on the bus")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("sign in again")), qPrintable(message));
        QTRY_VERIFY(snackBar->property("opened").toBool());
        QCOMPARE(snackBar->property("message").toString(), message);

        velmo::waitFor(m_settings->setServer(server, QStringLiteral("acc-2"), QStringLiteral("ref-2")));
        QCOMPARE(shown.count(), 1);
        velmo::waitFor(m_settings->clearSession());
        velmo::waitFor(m_settings->setServer(server, QStringLiteral("acc-3")));
        QCOMPARE(shown.count(), 2);
    }

    // Ctrl+W, Alt+Left and Backspace close a page pushed over the home; on the home they do
    // nothing, and Backspace in a text field edits the text. Ctrl+Q closes the window.
    void keysCloseAndGoBack_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier);
    }

    void keysCloseAndGoBack()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QObject *window = loadMain();
        QVERIFY(window);
        QQuickWindow *quick = qobject_cast<QQuickWindow *>(QmlHarness::windowOf(window));
        QVERIFY(quick);
        // Window shortcuts answer in the window that has the focus.
        quick->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(quick));
        QTest::keyClick(quick, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(isShown(window, "sign-in"));

        press(window, "register-link");
        QTRY_VERIFY(isShown(window, "register-screen"));
        settle(window);
        type(window, "register-name", QStringLiteral("Ana"));
        QTest::keyClick(quick, Qt::Key_Backspace);
        QCOMPARE(QmlHarness::find(window, QStringLiteral("register-name"))->property("text").toString(),
                 QStringLiteral("An"));
        QVERIFY(isShown(window, "register-screen"));

        // The keyboard leaves the field (as after a click on the page's background).
        QmlHarness::find(window, QStringLiteral("register-name"))->setFocus(false);
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("register-name"))->hasActiveFocus());
        QTest::keyClick(quick, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("register-screen")));
        settle(window);
        QVERIFY(isShown(window, "sign-in"));
    }

    void quitKeyClosesTheWindow()
    {
        QObject *window = loadMain();
        QVERIFY(window);
        QWindow *w = QmlHarness::windowOf(window);
        w->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The test goes on after the last window closes.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!w->isVisible());
        QGuiApplication::setQuitOnLastWindowClosed(true);
    }

    void withoutSessionShowsSignIn_data()
    {
        QTest::addColumn<bool>("withAddress");
        QTest::newRow("no server address") << false;
        QTest::newRow("address but no token") << true;
    }

    void withoutSessionShowsSignIn()
    {
        QFETCH(bool, withAddress);
        if (withAddress)
            velmo::waitFor(m_settings->setServerUrl(QUrl(QStringLiteral("http://127.0.0.1:9"))));
        QObject *window = loadMain();
        QVERIFY(window);
        QCOMPARE(window->property("title").toString(), QStringLiteral("Velmo"));
        QVERIFY(isShown(window, "sign-in"));
        QVERIFY(!QmlHarness::find(window, QStringLiteral("library-root")));
        QVERIFY(QmlHarness::find(window, QStringLiteral("brand-title")));
    }

    // Signing in shows the shell; a new server address replaces the library root with a new one;
    // clearing the session returns to sign-in.
    void sessionShowsTheLibraryKeyedByAddress()
    {
        QObject *window = loadMain();
        QVERIFY(window);
        velmo::waitFor(m_settings->setServer(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("tok")));
        QTRY_VERIFY(isShown(window, "library-root"));
        QTRY_VERIFY(isShown(window, "app-shell"));
        QVERIFY(!QmlHarness::find(window, QStringLiteral("sign-in")));
        QPointer<QQuickItem> first = QmlHarness::find(window, QStringLiteral("library-root"));
        QCOMPARE(first->property("serverKey").toString(), QStringLiteral("http://127.0.0.1:9"));

        // Another change of settings keeps the same library root.
        m_settings->setFontSize(20);
        QCOMPARE(QmlHarness::find(window, QStringLiteral("library-root")), first.data());

        velmo::waitFor(m_settings->setServerUrl(QUrl(QStringLiteral("http://127.0.0.1:10"))));
        QQuickItem *second = QmlHarness::find(window, QStringLiteral("library-root"));
        QVERIFY(second);
        QVERIFY(second != first.data());
        QTRY_VERIFY(first.isNull());
        QCOMPARE(second->property("serverKey").toString(), QStringLiteral("http://127.0.0.1:10"));

        velmo::waitFor(m_settings->clearSession());
        QTRY_VERIFY(isShown(window, "sign-in"));
        QVERIFY(!QmlHarness::find(window, QStringLiteral("library-root")));
    }

    // An account with new terms sees the terms screen first; accepting shows the shell.
    void termsBeforeTheShell()
    {
        velmo::test::HttpTestServer server;
        server.on("GET", QStringLiteral("/me"),
            velmo::test::Reply::json(
                200, velmo::Json{{"id", "u1"}, {"email", "a@b.c"}, {"name", "A"}, {"terms_required", true}}));
        velmo::waitFor(m_settings->setServer(server.url(), QStringLiteral("tok")));
        QObject *window = loadMain();
        QVERIFY(window);
        server.on("POST", QStringLiteral("/me/terms"),
            velmo::test::Reply::json(200,
                velmo::Json{{"id", "u1"}, {"email", "a@b.c"}, {"name", "A"}, {"terms_accepted_version", "2026-11"}}));
        QTRY_VERIFY(isShown(window, "terms-screen"));
        QVERIFY(!QmlHarness::find(window, QStringLiteral("app-shell")));
        press(window, "terms-accept-check");
        press(window, "terms-accept");
        QTRY_VERIFY(isShown(window, "app-shell"));
        // One session check; every other /me is a sync pass confirming the account before it
        // sends anything (each pass here then ends at the article list, which this server lacks).
        QTRY_COMPARE(server.count("GET", QStringLiteral("/me")), 1 + server.count("GET", QStringLiteral("/articles")));
    }

    void themeModeSwitchesLive()
    {
        QObject *window = loadMain();
        QVERIFY(window);
        m_settings->setAppTheme(velmo::AppTheme::dark);
        QVERIFY(VelmoTheme::instance()->dark());
        QCOMPARE(window->property("color").value<QColor>(), VelmoPalette::dark().background);
        QmlHarness::saveShot(window, QStringLiteral("sign-in-dark"));
        m_settings->setAppTheme(velmo::AppTheme::light);
        QCOMPARE(window->property("color").value<QColor>(), VelmoPalette::light().background);
        m_settings->setAppTheme(velmo::AppTheme::system);
        QCOMPARE(m_app->themeMode(), QStringLiteral("system"));
        QCOMPARE(VelmoTheme::instance()->mode(), QStringLiteral("system"));
    }

    // Choosing a language re-renders what is on screen at once, on the sign-in page and in the shell.
    void languageSwitchesLive()
    {
        QObject *window = loadMain();
        QVERIFY(window);
        QCOMPARE(textOf(window, "login-subtitle"), signInSentenceEn);
        m_settings->setAppLocale(QStringLiteral("pt"));
        QCOMPARE(m_app->languageCode(), QStringLiteral("pt"));
        QCOMPARE(textOf(window, "login-subtitle"), signInSentencePt);

        velmo::waitFor(m_settings->setServer(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("tok")));
        QTRY_VERIFY(isShown(window, "app-shell"));
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("nav-home")));
        // A new user's home: the welcome.
        QTRY_COMPARE(textOf(window, "home-welcome-title"), QStringLiteral("Boas-vindas ao Velmo"));
        QmlHarness::saveShot(window, QStringLiteral("home-pt"));

        m_settings->setAppLocale(QStringLiteral("en"));
        QCOMPARE(textOf(window, "home-welcome-title"), QStringLiteral("Welcome to Velmo"));
    }

    // Without a stored language the operating system's preferences decide.
    void systemLanguageFollowed_data()
    {
        QTest::addColumn<QList<QLocale>>("preferred");
        QTest::addColumn<QString>("language");
        QTest::newRow("English then Portuguese") << QList<QLocale>{QLocale(QLocale::English, QLocale::UnitedStates),
            QLocale(QLocale::Portuguese, QLocale::Brazil)}
                                                 << QStringLiteral("pt");
        QTest::newRow("French and German")
            << QList<QLocale>{QLocale(QLocale::French), QLocale(QLocale::German)} << QStringLiteral("en");
    }

    void systemLanguageFollowed()
    {
        QFETCH(QList<QLocale>, preferred);
        QFETCH(QString, language);
        m_app->setSystemPreferredLocales(preferred);
        QCOMPARE(m_app->languageCode(), language);
        QObject *window = loadMain();
        QVERIFY(window);
        QCOMPARE(
            textOf(window, "login-subtitle"), language == QStringLiteral("en") ? signInSentenceEn : signInSentencePt);
    }

    // Register (the development server verifies at once), sign in after a wrong password, reach the
    // shell, sign out, and sign in again.
    void registerSignInSignOut()
    {
        velmo::test::ServerFixture server;
        velmo::waitFor(m_settings->setServerUrl(QUrl(server.baseUrl())));
        QObject *window = loadMain();
        QVERIFY(window);
        QVERIFY(isShown(window, "sign-in"));
        // An attempt that failed leaves its error and red fields behind...
        press(window, "login-submit");
        QTRY_COMPARE(textOf(window, "login-error"), QStringLiteral("Enter email and password"));

        press(window, "register-link");
        QTRY_VERIFY(isShown(window, "register-screen"));
        settle(window);
        type(window, "register-name", QStringLiteral("Ana Lima"));
        type(window, "register-email", QStringLiteral(" ana@example.org "));
        type(window, "register-password", QStringLiteral("correct horse"));
        type(window, "register-confirm", QStringLiteral("correct horse"));
        press(window, "register-terms");
        press(window, "register-submit");
        QTRY_VERIFY2(isShown(window, "register-sent"), qPrintable(textOf(window, "register-error")));
        // The development server verifies accounts at once: no link was sent.
        QCOMPARE(textOf(window, "register-sent-text"),
            QStringLiteral("The account for ana@example.org is active. Sign in to start."));
        QVERIFY(!m_settings->isConfigured());
        press(window, "register-back");
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("register-screen")));
        settle(window);
        QVERIFY(isShown(window, "sign-in"));
        // ...which are gone when the sign-in screen shows again, with the new address filled in
        // and the keyboard in the password field.
        QCOMPARE(textOf(window, "login-error"), QString());
        QVERIFY(!QmlHarness::find(window, QStringLiteral("sign-in"))
                     ->property("model").value<QObject *>()->property("hasError").toBool());
        QCOMPARE(QmlHarness::find(window, QStringLiteral("login-email"))->property("text").toString(),
                 QStringLiteral("ana@example.org"));
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("login-password"))->hasActiveFocus());

        type(window, "login-password", QStringLiteral("wrong horse"));
        press(window, "login-submit");
        QTRY_COMPARE(
            textOf(window, "login-error"), QStringLiteral("Incorrect email or password. Check and try again."));
        QVERIFY(!m_settings->isConfigured());

        signIn(window, QStringLiteral("correct horse"));
        QTRY_VERIFY(isShown(window, "app-shell"));

        QObject *root = QmlHarness::find(window, QStringLiteral("library-root"))->property("model").value<QObject *>();
        QVERIFY(root);
        QMetaObject::invokeMethod(root, "requestSignOut");
        QTRY_VERIFY_WITH_TIMEOUT(isShown(window, "sign-in"), 20000);
        QVERIFY(!m_settings->isConfigured());
        // The sign-in screen is a new one: its fields start empty.
        QCOMPARE(QmlHarness::find(window, QStringLiteral("login-password"))->property("text").toString(), QString());
        type(window, "login-email", QStringLiteral("ana@example.org"));
        signIn(window, QStringLiteral("correct horse"));
        QTRY_VERIFY(isShown(window, "app-shell"));
    }

    // Password recovery with a server that sends real mail: the account is verified through its
    // mail's link, the reset token is read from the outbox and pasted into the token dialog, the new
    // password works and the old one no longer does.
    void passwordResetThroughTheOutbox()
    {
        velmo::test::ServerFixture server([](velmo::server::ServerConfig &config) { config.dev = false; });
        QCOMPARE(
            server.send("POST", QStringLiteral("/auth/register"),
                      velmo::Json{{"email", "bia@example.org"}, {"password", "old password"}, {"name", "Bia"},
                          {"locale", "pt"}, {"accepted_terms", true}})
                    .status
                / 100,
            2);
        const QString verify = tokenIn(newestMail(server.dataDir()), QStringLiteral("/auth/verify"));
        QVERIFY(!verify.isEmpty());
        QCOMPARE(server.get(QStringLiteral("/auth/verify?token=") + verify).status / 100, 2);

        velmo::waitFor(m_settings->setServerUrl(QUrl(server.baseUrl())));
        QObject *window = loadMain();
        QVERIFY(window);
        type(window, "login-email", QStringLiteral("  bia@example.org "));
        press(window, "forgot-link");
        QTRY_VERIFY(isShown(window, "forgot-password-screen"));
        settle(window);
        QCOMPARE(QmlHarness::find(window, QStringLiteral("forgot-email"))->property("text").toString(),
            QStringLiteral("bia@example.org"));
        press(window, "forgot-submit");
        QTRY_VERIFY2(isShown(window, "email-sent-screen"), qPrintable(textOf(window, "forgot-error")));
        settle(window);
        // The e-mail-sent page replaced the recovery page: back leads to sign-in.
        QCOMPARE(window->property("navigator").value<QObject *>()->property("depth").toInt(), 2);

        const QString token = tokenIn(newestMail(server.dataDir()), QStringLiteral("velmo://auth/reset"));
        QVERIFY(!token.isEmpty());
        press(window, "have-token");
        QQuickItem *tokenField = QmlHarness::find(window, QStringLiteral("token"));
        QTRY_VERIFY(tokenField->isVisible());
        tokenField->setProperty("text", QStringLiteral(" ") + token + QStringLiteral(" "));
        press(window, "token-continue");
        QTRY_VERIFY(isShown(window, "new-password-screen"));
        settle(window);
        type(window, "new-password", QStringLiteral("new password"));
        type(window, "confirm-password", QStringLiteral("new password"));
        press(window, "new-password-submit");
        QTRY_COMPARE(
            textOf(window, "snack-message"), QStringLiteral("Password reset. Sign in with your new password."));
        QTRY_COMPARE(window->property("navigator").value<QObject *>()->property("depth").toInt(), 1);
        settle(window);
        QVERIFY(isShown(window, "sign-in"));
        QVERIFY(!m_settings->isConfigured());

        type(window, "login-email", QStringLiteral("bia@example.org"));
        signIn(window, QStringLiteral("old password"));
        QTRY_COMPARE(
            textOf(window, "login-error"), QStringLiteral("Incorrect email or password. Check and try again."));
        signIn(window, QStringLiteral("new password"));
        QTRY_VERIFY(isShown(window, "app-shell"));
    }

    // A reset link that arrived before the window existed opens the new-password page after the
    // first frame, once; one arriving while signed in opens over the shell and leaves the session.
    void resetLinksOpenTheNewPasswordPage()
    {
        m_app->handleDeepLink(QUrl(QStringLiteral("velmo://auth/reset?token=early")));
        QObject *window = loadMain();
        QVERIFY(window);
        QTRY_VERIFY(isShown(window, "new-password-screen"));
        QCOMPARE(QmlHarness::find(window, QStringLiteral("new-password-screen"))->property("token").toString(),
            QStringLiteral("early"));
        QVERIFY(m_app->resetToken().isEmpty());
        auto *navigator = window->property("navigator").value<QObject *>();
        QQmlExpression(qmlContext(navigator), navigator, QStringLiteral("pop(null)")).evaluate();
        QTRY_COMPARE(navigator->property("depth").toInt(), 1);
        QTest::qWait(100);
        QCOMPARE(navigator->property("depth").toInt(), 1);

        velmo::waitFor(m_settings->setServer(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("tok")));
        QTRY_VERIFY(isShown(window, "app-shell"));
        m_app->handleDeepLink(QUrl(QStringLiteral("velmo://auth/reset?token=later")));
        QTRY_VERIFY(isShown(window, "new-password-screen"));
        QCOMPARE(QmlHarness::find(window, QStringLiteral("new-password-screen"))->property("token").toString(),
            QStringLiteral("later"));
        QVERIFY(QmlHarness::find(window, QStringLiteral("app-shell")));
        QVERIFY(m_settings->isConfigured());
        // Ending the session takes the page away with the library.
        velmo::waitFor(m_settings->clearSession());
        QTRY_VERIFY(isShown(window, "sign-in"));
        QVERIFY(!QmlHarness::find(window, QStringLiteral("new-password-screen")));
    }

    // A "velmo://article/..." link from exported notes opens the reader at its block, once; one
    // that arrived before the shell existed is taken when it appears.
    void articleLinksOpenTheReader()
    {
        m_app->handleDeepLink(QUrl(QStringLiteral("velmo://article/early?block=4")));
        velmo::waitFor(m_settings->setServer(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("tok")));
        QObject *window = loadMain();
        QVERIFY(window);
        QTRY_VERIFY(isShown(window, "reader"));
        QObject *reader = QmlHarness::find(window, QStringLiteral("reader"));
        QCOMPARE(reader->property("articleId").toString(), QStringLiteral("early"));
        QCOMPARE(reader->property("startBlock").toInt(), 4);
        QVERIFY(m_app->takeOpenLink().isEmpty());
        // A later link opens its reader over the one open.
        m_app->handleDeepLink(QUrl(QStringLiteral("velmo://article/later?block=7&offset=3")));
        const auto readerOf = [window](const QString &id) -> QObject * {
            for (QObject *r : QmlHarness::windowOf(window)->findChildren<QObject *>(QStringLiteral("reader")))
                if (r->property("articleId").toString() == id)
                    return r;
            return nullptr;
        };
        QTRY_VERIFY(readerOf(QStringLiteral("later")));
        QCOMPARE(readerOf(QStringLiteral("later"))->property("startBlock").toInt(), 7);
    }

    // F1 lists the keys of the library, Escape closes the sheet, Ctrl+/ opens the list of the
    // screen shown then; a language switch rewrites it; signed out, the sign-in screen's keys show,
    // without destinations.
    void shortcutsSheetListsTheScreensKeys()
    {
        QObject *window = loadMain();
        QVERIFY(window);
        QQuickWindow *quick = qobject_cast<QQuickWindow *>(QmlHarness::windowOf(window));
        quick->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(quick));
        // A session on a closed port: the library opens offline.
        velmo::waitFor(m_settings->setServer(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("tok")));
        QTRY_VERIFY(isShown(window, "library-screen"));

        QTest::keyClick(quick, Qt::Key_F1);
        QQuickItem *sheet = nullptr;
        QTRY_VERIFY((sheet = sheetList(window)) && sheet->isVisible());
        QStringList actions = sheetActions(window);
        QCOMPARE(actions.size(), int(velmo::ShortcutsModel::entriesFor(QStringLiteral("library")).size()));
        QVERIFY(actions.contains(QStringLiteral("Import PDFs")));
        QVERIFY(actions.contains(QStringLiteral("Go to References")));
        // The sheet has the keyboard: Escape closes it.
        QTRY_VERIFY(quick->activeFocusItem() && sheet->isAncestorOf(quick->activeFocusItem()));
        QTest::keyClick(quick, Qt::Key_Escape);
        QTRY_VERIFY(!sheetList(window));

        QTest::keyClick(quick, Qt::Key_2, Qt::ControlModifier);
        QTRY_VERIFY(isShown(window, "search-screen"));
        QTest::keyClick(quick, Qt::Key_Slash, Qt::ControlModifier);
        QTRY_VERIFY(sheetList(window));
        actions = sheetActions(window);
        QVERIFY(actions.contains(QStringLiteral("Go to the search box")));
        QVERIFY(!actions.contains(QStringLiteral("Import PDFs")));
        m_settings->setAppLocale(QStringLiteral("pt"));
        QTRY_VERIFY(sheetActions(window).contains(QStringLiteral("Ir para a caixa de busca")));
        QTest::keyClick(quick, Qt::Key_Escape);
        QTRY_VERIFY(!sheetList(window));

        velmo::waitFor(m_settings->clearSession());
        QTRY_VERIFY(isShown(window, "sign-in"));
        QTest::keyClick(quick, Qt::Key_F1);
        QTRY_VERIFY(sheetList(window));
        actions = sheetActions(window);
        QCOMPARE(actions.size(), int(velmo::ShortcutsModel::entriesFor(QStringLiteral("sign-in")).size()));
        QVERIFY(actions.contains(QStringLiteral("Ir para o próximo campo, ou enviar o formulário")));
        QVERIFY(!actions.contains(QStringLiteral("Ir para Estante")));
    }

private:
    // The list of the open shortcuts sheet (on the window's overlay), or null.
    static QQuickItem *sheetList(QObject *window)
    {
        return QmlHarness::find(QmlHarness::windowOf(window)->contentItem(), QStringLiteral("shortcuts-list"));
    }

    // The actions the open sheet lists, in order.
    static QStringList sheetActions(QObject *window)
    {
        QQuickItem *list = sheetList(window);
        auto *model = list ? list->property("model").value<QAbstractItemModel *>() : nullptr;
        QStringList actions;
        for (int row = 0; model && row < model->rowCount(); ++row)
            actions << model->index(row, 0).data(velmo::ShortcutsModel::ActionRole).toString();
        return actions;
    }

    void signIn(QObject *window, const QString &password)
    {
        type(window, "login-password", password);
        press(window, "login-submit");
    }

    // Waits for the window's page transitions to end.
    static void settle(QObject *window)
    {
        auto *navigator = window->property("navigator").value<QObject *>();
        QTRY_VERIFY(!navigator->property("busy").toBool());
    }

    // Scrolls the item with the key into view, as a user would, and clicks it once it lies inside
    // the window (a screen that just appeared may still be laying itself out).
    static void press(QObject *window, const char *key)
    {
        QQuickItem *item = QmlHarness::find(window, QString::fromLatin1(key));
        QVERIFY2(item, key);
        const auto scrolledIntoView = [item] {
            for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
                if (up->objectName() != QLatin1String("account-scroll") || !up->property("contentY").isValid())
                    continue;
                const QPointF top = item->mapToItem(up, QPointF(0, 0));
                if (top.y() < 0 || top.y() + item->height() > up->height()) {
                    const qreal contentY = up->property("contentY").toReal() + top.y() - up->height() / 2;
                    up->setProperty(
                        "contentY", qBound(0.0, contentY, up->property("contentHeight").toReal() - up->height()));
                }
                break;
            }
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            return item->window() && QRectF(QPointF(0, 0), item->window()->size()).contains(centre);
        };
        QTRY_VERIFY2(scrolledIntoView(), key);
        QmlHarness::click(item);
    }

    // Types `text` into the input with the key, replacing what it held.
    static void type(QObject *window, const char *key, const QString &text)
    {
        QQuickItem *input = QmlHarness::find(window, QString::fromLatin1(key));
        QVERIFY2(input, key);
        input->setProperty("text", QString());
        input->forceActiveFocus();
        for (const char c : text.toLatin1())
            QTest::keyClick(QmlHarness::windowOf(window), c);
        QCOMPARE(input->property("text").toString(), text);
    }

    QObject *loadMain()
    {
        QObject *window = m_harness->load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
        if (window && !QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)))
            return nullptr;
        return window;
    }

    static bool isShown(QObject *root, const char *key)
    {
        QQuickItem *item = QmlHarness::find(root, QString::fromLatin1(key));
        return item && item->isVisible() && item->width() > 0 && item->height() > 0;
    }

    static QString textOf(QObject *root, const char *key)
    {
        QQuickItem *item = QmlHarness::find(root, QString::fromLatin1(key));
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(QLatin1String(key));
    }

    QTemporaryDir m_dir;
    std::shared_ptr<velmo::QSettingsPreferencesStore> m_prefs;
    std::shared_ptr<velmo::MemorySecureStore> m_secure;
    std::unique_ptr<AppSettings> m_settings;
    std::shared_ptr<velmo::LocalStore> m_store;
    std::unique_ptr<VelmoApp> m_app;
    std::unique_ptr<QmlHarness> m_harness;
};

QTEST_MAIN(TestVelmoApp)
#include "tst_velmo_app.moc"
