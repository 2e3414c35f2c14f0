// Each account screen loaded offscreen in a real window (no QML warning allowed), wide and narrow,
// and driven through its keys against a scriptable HTTP server: errors shown in place, the fields'
// error state, Show/Hide, the requests a screen makes to the window, the terms links, the token
// dialog.

#include "app/velmo_app.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "http_test_server.h"
#include "legal/legal_links.h"
#include "messages.h"
#include "platform/memory_secure_store.h"
#include "platform/qsettings_preferences_store.h"
#include "qml_harness.h"
#include "recording_launcher.h"
#include "state/settings.h"
#include "velmo_theme.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using velmo::test::HttpTestServer;
using velmo::test::QmlHarness;
using velmo::test::Reply;
using namespace std::chrono_literals;

using velmo::test::RecordingLauncher;

namespace {

// A window of the given width showing one screen; `props` are the screen's own properties.
QByteArray screenWindow(const char *screen, int width, const QByteArray &props = {})
{
    // The pieces are joined into one QML document, so props must already be valid QML, with
    // several properties separated by semicolons. For example, "token: \"t\"" lands inside the
    // screen's braces after anchors.fill. The fixed objectName "screen" is how tests get the
    // screen itself, as opposed to its window, when they read its model or spy on its signals.
    return QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls.Basic\nimport Velmo\n"
                             "ApplicationWindow { width: ")
        + QByteArray::number(width) + " ; height: 820; visible: true\n  " + screen
        + " { objectName: \"screen\"; anchors.fill: parent; " + props + " }\n}\n";
}

} // namespace

// One server, settings object and app serve the whole run, while the QML harness is replaced for
// each test and each data row. A test usually scripts the server's answers, calls show(), acts
// through type() and clicks, and reads results back with textOf() and fieldOf(). Routes and
// recorded requests live in the shared server, so init() has to wipe them or one test's traffic
// would count in the next.
class TestAccountScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. The order matters: the settings need the preferences store, the
    // app needs the settings with the server address already in place, and the launcher is swapped
    // last.
    void initTestCase()
    {
        VelmoTheme::loadFonts();
        // With a zero duration the checks that follow a click directly do not have to allow for
        // theme animations.
        VelmoTheme::instance()->setAnimationDuration(0);
        // A failure here stops the run before any test, because the preferences and the library
        // below are both created inside this directory.
        QVERIFY(m_dir.isValid());
        // The preferences go to a file in the temporary directory, so a run neither reads nor
        // changes the settings of the user who starts it.
        m_prefs = QSettingsPreferencesStore::openFile(m_dir.filePath(QStringLiteral("prefs.ini")));
        // Loading is asynchronous. waitFor blocks until the result is there, since the next lines
        // dereference m_settings.
        m_settings = velmo::waitFor(
            AppSettings::load(m_prefs, std::make_shared<MemorySecureStore>(), AppSettings::defaultAuthApiFactory()));
        velmo::waitFor(m_settings->setServerUrl(m_server.url()));
        m_store = std::make_shared<LocalStore>(m_dir.filePath(QStringLiteral("library")));
        // The app is given the settings object itself and not the owning pointer, so m_settings
        // has to stay alive as long as m_app.
        m_app = std::make_unique<VelmoApp>(*m_settings, m_store);
        // The tests compare complete English sentences. Fixing the locale keeps those comparisons
        // independent of the language of the machine that runs them.
        m_app->setSystemPreferredLocales({QLocale(QLocale::English, QLocale::UnitedStates)});
        // setUrlLauncher returns the launcher that was installed before. It is kept so that
        // cleanupTestCase() can put it back.
        m_previousLauncher = setUrlLauncher(&m_launcher);
    }

    void cleanupTestCase()
    {
        // The recording launcher is a member of this object, so it must be uninstalled before the
        // object goes away, or the global setting would point at a destroyed member.
        setUrlLauncher(m_previousLauncher);
        m_app.reset();
    }

    void init()
    {
        // Clearing the routes also removes the provider list, which is why it is registered again
        // below for every test.
        m_server.clearRoutes();
        m_server.clearRequests();
        // Google is the one provider in the answer. loginRequestsAndProviders() depends on that:
        // it clicks Apple and expects to be told the method is not available.
        m_server.on("GET", QStringLiteral("/auth/providers"), Reply::json(200, Json{{"google", true}}));
        m_launcher.opened.clear();
        // registerThroughKeys() switches this off to imitate a browser that fails to open, so it
        // has to be switched back on for the tests after it.
        m_launcher.works = true;
        m_harness = std::make_unique<QmlHarness>();
    }

    // Runs after the test body, so warnings raised by typing, clicking or server answers count as
    // well as those from loading. The check comes before the reset because it reads the harness.
    void cleanup()
    {
        if (m_harness)
            VERIFY_NO_QML_WARNINGS(*m_harness);
        m_harness.reset();
    }

    // Every screen loads without warnings in both layouts.
    void screensLoad_data()
    {
        QTest::addColumn<QByteArray>("screen");
        QTest::addColumn<QByteArray>("props");
        QTest::addColumn<int>("width");
        // Five screens at two widths make ten rows, with names such as "login wide" and "login
        // narrow" that can be run one at a time from the command line.
        for (int width : {1280, 420}) {
            const QByteArray suffix = width > 1000 ? " wide" : " narrow";
            QTest::newRow("login" + suffix) << QByteArray("LoginScreen") << QByteArray() << width;
            QTest::newRow("register" + suffix) << QByteArray("RegisterScreen") << QByteArray() << width;
            QTest::newRow("forgot" + suffix)
                << QByteArray("ForgotPasswordScreen") << QByteArray("initialEmail: \"a@b.c\"") << width;
            QTest::newRow("email sent" + suffix)
                << QByteArray("EmailSentScreen") << QByteArray("email: \"a@b.c\"") << width;
            QTest::newRow("new password" + suffix)
                << QByteArray("NewPasswordScreen") << QByteArray("token: \"t\"") << width;
        }
    }

    void screensLoad()
    {
        QFETCH(QByteArray, screen);
        QFETCH(QByteArray, props);
        QFETCH(int, width);
        QObject *window = show(screen, width, props);
        QVERIFY(window);
        // The side panel belongs to the wide layout: 1280 expects it visible, 420 expects it
        // hidden. It is looked up in both cases, so it has to exist in the narrow layout too and
        // merely be invisible.
        QCOMPARE(QmlHarness::find(window, QStringLiteral("account-brand-panel"))->isVisible(), width >= 1000);
    }

    // The sign-in heading: the title when wide, the word mark when narrow.
    void loginHeading()
    {
        QObject *wide = show("LoginScreen", 1280);
        QVERIFY(QmlHarness::find(wide, QStringLiteral("login-title"))->isVisible());
        QObject *narrow = show("LoginScreen", 420);
        QVERIFY(!QmlHarness::find(narrow, QStringLiteral("login-title"))->isVisible());
        // The search is limited to the content area first, so that a "brand-title" elsewhere in
        // the window cannot satisfy the check.
        QVERIFY(
            QmlHarness::find(QmlHarness::find(narrow, QStringLiteral("account-content")), QStringLiteral("brand-title"))
                ->isVisible());
    }

    // Sign-in through its keys: an empty form shows the message with both fields in the error
    // state; typed text reaches the request; Show/Hide flips the password.
    void loginThroughKeys()
    {
        // The code in "detail" is not what the user sees. The last part of the test expects the
        // screen to turn it into a readable sentence.
        m_server.on("POST", QStringLiteral("/auth/login"), Reply::json(401, Json{{"detail", "invalid_credentials"}}));
        QObject *window = show("LoginScreen", 1280);
        // The e-mail field takes the keyboard as the screen opens.
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("login-email"))->hasActiveFocus());
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("login-submit")));
        QCOMPARE(textOf(window, "login-error"), QStringLiteral("Enter email and password"));
        QVERIFY(fieldOf(window, "login-email")->property("error").toBool());
        QVERIFY(fieldOf(window, "login-password")->property("error").toBool());
        // The empty form is refused on the client, so no request may have reached the server by
        // this point.
        QCOMPARE(m_server.count("POST", QStringLiteral("/auth/login")), 0);

        // The outer spaces are deliberate. They stay in the field, where type() checks them, and
        // must be gone from the request body compared at the end.
        type(window, "login-email", QStringLiteral(" ana@example.org "));
        // Enter in the e-mail field moves on to the password.
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Return);
        QVERIFY(QmlHarness::find(window, QStringLiteral("login-password"))->hasActiveFocus());
        type(window, "login-password", QStringLiteral("pass word"));
        QQuickItem *password = QmlHarness::find(window, QStringLiteral("login-password"));
        // These are the TextInput echo modes: 2 is Password, which masks the characters, and 0 is
        // Normal, which shows them after the toggle.
        QCOMPARE(password->property("echoMode").toInt(), 2);
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("login-password-toggle")));
        QCOMPARE(password->property("echoMode").toInt(), 0);
        // Enter in the password field submits.
        password->forceActiveFocus();
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Return);
        // The message arrives only after the round trip to the server, so this comparison retries
        // while the event loop runs. Once it holds, the request has been recorded and can be read.
        QTRY_COMPARE(
            textOf(window, "login-error"), QStringLiteral("Incorrect email or password. Check and try again."));
        const Json body = m_server.requests("POST", QStringLiteral("/auth/login")).value(0).json();
        QCOMPARE(QString::fromStdString(body.at("email").get<std::string>()), QStringLiteral("ana@example.org"));
        // The space inside "pass word" has to reach the server unchanged.
        QCOMPARE(QString::fromStdString(body.at("password").get<std::string>()), QStringLiteral("pass word"));
    }

    // The recovery link hands over the trimmed e-mail; the footer asks for registration; a provider
    // the server does not offer is reported in place.
    void loginRequestsAndProviders()
    {
        QObject *window = show("LoginScreen", 420);
        QObject *screen = QmlHarness::find(window, QStringLiteral("screen"));
        // The signals are named by string and looked up at run time, because the screen is known
        // here only as a QObject. The signature, including the QString argument, must match the
        // one the screen declares.
        QSignalSpy forgot(screen, SIGNAL(forgotPasswordRequested(QString)));
        QSignalSpy registration(screen, SIGNAL(registerRequested()));
        type(window, "login-email", QStringLiteral("  ana@example.org  "));
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("forgot-link")));
        QCOMPARE(forgot.size(), 1);
        QCOMPARE(forgot.first().first().toString(), QStringLiteral("ana@example.org"));
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("register-link")));
        QCOMPARE(registration.size(), 1);

        // Until the provider list has arrived, the screen cannot know that Apple is missing from
        // it. Waiting here makes the message below depend on the server's answer and not on
        // timing.
        QTRY_VERIFY(screen->property("model").value<QObject *>()->property("providersLoaded").toBool());
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("oauth-apple")));
        QCOMPARE(textOf(window, "login-error"), QStringLiteral("This sign-in method is not available on this server."));
        // The path pattern covers a sign-in start for any provider. A method that is not offered
        // must be turned down without contacting the server.
        QCOMPARE(m_server.count("GET", QStringLiteral("/auth/oauth/*")), 0);
    }

    // Registration through its keys: the button waits for the terms, Enter in the confirmation
    // still reports the terms first, the terms links open the documents (or say the browser
    // failed), and a created account shows the confirmation view without a footer.
    void registerThroughKeys()
    {
        m_server.on("POST", QStringLiteral("/auth/register"), Reply::json(201, Json{{"id", "u1"}}));
        QObject *window = show("RegisterScreen", 1280);
        QVERIFY(QmlHarness::find(window, QStringLiteral("password-hint"))->isVisible());
        QQuickItem *submit = QmlHarness::find(window, QStringLiteral("register-submit"));
        // The button is disabled while the terms are not accepted, so the first attempt below goes
        // through the Enter key, which reaches the form without the button.
        QVERIFY(!submit->isEnabled());
        QmlHarness::find(window, QStringLiteral("register-confirm"))->forceActiveFocus();
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Return);
        QCOMPARE(textOf(window, "register-error"), QStringLiteral("Accept the Terms of use and Privacy policy"));
        // The text names the terms first, yet all four empty fields are marked too. The key is
        // passed as the failure message so that a failing run tells which field it was.
        for (const char *key : {"register-name", "register-email", "register-password", "register-confirm"})
            QVERIFY2(fieldOf(window, key)->property("error").toBool(), key);

        QmlHarness::click(QmlHarness::find(window, QStringLiteral("link-terms")));
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("link-privacy")));
        // The list is compared in order, so the terms must be clicked before the privacy policy.
        QCOMPARE(
            m_launcher.opened, (QList<QUrl>{legalDocUrl(LegalDocKind::terms), legalDocUrl(LegalDocKind::privacy)}));
        m_launcher.works = false;
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("link-terms")));
        QCOMPARE(textOf(window, "register-error"), QStringLiteral("Could not open the browser."));

        QmlHarness::click(QmlHarness::find(window, QStringLiteral("register-terms")));
        // The four fields are still empty here, which shows that the button follows the terms box
        // alone and not the state of the form.
        QVERIFY(submit->isEnabled());
        type(window, "register-name", QStringLiteral("Ana"));
        type(window, "register-email", QStringLiteral(" ana@example.org "));
        // Eight characters are enough for the form to be sent.
        type(window, "register-password", QStringLiteral("12345678"));
        type(window, "register-confirm", QStringLiteral("12345678"));
        QmlHarness::click(submit);
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("register-sent"))->isVisible());
        QVERIFY(!QmlHarness::find(window, QStringLiteral("register-form"))->isVisible());
        QVERIFY(!QmlHarness::find(window, QStringLiteral("account-footer-inline"))->isVisible());
        // The address was typed with a space on each side, and the confirmation has to show it
        // trimmed.
        QCOMPARE(textOf(window, "register-sent-text"),
            QStringLiteral("We sent a link to ana@example.org. Open it to activate your account, then sign in."));
        QSignalSpy close(QmlHarness::find(window, QStringLiteral("screen")), SIGNAL(closeRequested()));
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("register-back")));
        QCOMPARE(close.size(), 1);
    }

    // After the account is created the view tells what the server did: a link was sent, or (a
    // server that verifies accounts at once) the account is ready for signing in.
    void registeredViewTellsTheTruth_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        const QString sent = QStringLiteral("We sent a link to ana@example.org. Open it to activate your account, then sign in.");
        // The rows differ in email_verified alone: true gives the ready view, while false and a
        // missing value both give the view about the link. The last row keeps servers that do not
        // send the field working.
        QTest::newRow("verified") << QByteArray(R"({"id":"u1","email_verified":true})")
                                  << QStringLiteral("Your account is ready")
                                  << QStringLiteral("The account for ana@example.org is active. Sign in to start.")
                                  << QStringLiteral("Sign in");
        QTest::newRow("link sent") << QByteArray(R"({"id":"u1","email_verified":false})")
                                   << QStringLiteral("Confirm your email") << sent << QStringLiteral("Back to sign in");
        QTest::newRow("older server") << QByteArray(R"({"id":"u1"})") << QStringLiteral("Confirm your email") << sent
                                      << QStringLiteral("Back to sign in");
    }
    void registeredViewTellsTheTruth()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, button);
        m_server.on("POST", QStringLiteral("/auth/register"), Reply::json(201, Json::parse(answer.toStdString())));
        QObject *window = show("RegisterScreen", 420);
        // The terms box is ticked before the typing, so the focus ends in the confirmation field
        // and the Enter key below submits from there. Ticking it last could move the focus away.
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("register-terms")));
        type(window, "register-name", QStringLiteral("Ana"));
        type(window, "register-email", QStringLiteral("ana@example.org"));
        type(window, "register-password", QStringLiteral("12345678"));
        type(window, "register-confirm", QStringLiteral("12345678"));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Return);
        QTRY_VERIFY(QmlHarness::find(window, QStringLiteral("register-sent"))->isVisible());
        QCOMPARE(textOf(window, "register-sent-title"), title);
        QCOMPARE(textOf(window, "register-sent-text"), text);
        QCOMPARE(textOf(window, "register-back"), button);
    }

    // The recovery screen starts with the e-mail it was given and refuses a blank one in place.
    void forgotThroughKeys()
    {
        QObject *window = show("ForgotPasswordScreen", 420, "initialEmail: \"ana@example.org\"");
        // The given address has to be checked first, because the typing below replaces it.
        QCOMPARE(QmlHarness::find(window, QStringLiteral("forgot-email"))->property("text").toString(),
            QStringLiteral("ana@example.org"));
        // Three spaces trim to nothing, so this must be handled as an empty address although the
        // field holds text.
        type(window, "forgot-email", QStringLiteral("   "));
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("forgot-submit")));
        QCOMPARE(textOf(window, "forgot-error"), QStringLiteral("Enter the account email"));
        QVERIFY(fieldOf(window, "forgot-email")->property("error").toBool());
        QSignalSpy close(QmlHarness::find(window, QStringLiteral("screen")), SIGNAL(closeRequested()));
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("forgot-back")));
        QCOMPARE(close.size(), 1);
    }

    // The token dialog: blank input closes without opening anything; a pasted token is trimmed.
    void tokenDialog_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("token");
        // An empty expected token means that no signal may be sent. The first two rows cover a
        // field left empty and one holding only spaces and a tab.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blank") << QStringLiteral("  \t ") << QString();
        QTest::newRow("pasted with spaces") << QStringLiteral("  abc123 ") << QStringLiteral("abc123");
    }

    void tokenDialog()
    {
        QFETCH(QString, input);
        QFETCH(QString, token);
        QObject *window = show("EmailSentScreen", 1280, "email: \"ana@example.org\"");
        QCOMPARE(textOf(window, "email-sent-text"),
            QStringLiteral("If an account exists for ana@example.org, you'll receive a link in a few minutes. "
                           "The link is valid for 1 hour."));
        QSignalSpy entered(QmlHarness::find(window, QStringLiteral("screen")), SIGNAL(tokenEntered(QString)));
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("have-token")));
        QQuickItem *field = QmlHarness::find(window, QStringLiteral("token"));
        QVERIFY(field);
        // The dialog opens after the click and its field becomes visible with it, so the field is
        // not filled until then.
        QTRY_VERIFY(field->isVisible());
        // The text is set directly and not through type(), because one row contains a tab, and
        // pressing Tab would normally move the focus instead of entering the character.
        field->setProperty("text", input);
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("token-continue")));
        // The dialog closes for all rows, blank or not. Waiting for that first gives the signal
        // count below a definite moment to be taken.
        QTRY_VERIFY(!field->isVisible());
        QCOMPARE(entered.size(), token.isEmpty() ? 0 : 1);
        if (!token.isEmpty())
            QCOMPARE(entered.first().first().toString(), token);
    }

    // Resend shows a transient message and is disabled while it runs.
    void resendLink()
    {
        // The delayed answer keeps the request under way long enough for the disabled state to be
        // seen. With an immediate answer the link could be enabled again before the check.
        m_server.on("POST", QStringLiteral("/auth/forgot"), Reply::json(200, Json::object()).withDelay(200ms));
        QObject *window = show("EmailSentScreen", 420, "email: \"ana@example.org\"");
        QQuickItem *resend = QmlHarness::find(window, QStringLiteral("resend-link"));
        QmlHarness::click(resend);
        QVERIFY(!resend->isEnabled());
        QTRY_VERIFY(resend->isEnabled());
        // The confirmation goes to the shared Messages object and not to a text item on the
        // screen, so textOf() is of no use here.
        QCOMPARE(
            Messages::instance()->last(), QStringLiteral("If an account exists for this email, the link was resent."));
        QCOMPARE(m_server.count("POST", QStringLiteral("/auth/forgot")), 1);
    }

    // Two failures are shown in the same error text. First the passwords differ in their last
    // digit, 12345678 against 12345670, and the screen reports it at once. Then they match, the
    // request goes out, and the server's invalid_token is reported as an expired or used link.
    void newPasswordThroughKeys()
    {
        m_server.on("POST", QStringLiteral("/auth/reset"), Reply::json(400, Json{{"detail", "invalid_token"}}));
        QObject *window = show("NewPasswordScreen", 1280, "token: \"expired\"");
        type(window, "new-password", QStringLiteral("12345678"));
        type(window, "confirm-password", QStringLiteral("12345670"));
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("new-password-submit")));
        QCOMPARE(textOf(window, "new-password-error"), QStringLiteral("Passwords do not match"));
        QVERIFY(fieldOf(window, "confirm-password")->property("error").toBool());
        // type() empties the field before typing, so the corrected password replaces the wrong one
        // and is not appended to it.
        type(window, "confirm-password", QStringLiteral("12345678"));
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("new-password-submit")));
        QTRY_COMPARE(textOf(window, "new-password-error"),
            QStringLiteral("This link expired or was already used. Request a new one."));
    }

private:
    // Returns the window once it is on the screen, or null when the QML does not load or the
    // window is not exposed in time.
    QObject *show(const char *screen, int width, const QByteArray &props = {})
    {
        QObject *window = m_harness->loadSource(screenWindow(screen, width, props));
        if (!window) {
            // The QML errors are printed here because the null result says nothing about the
            // cause. noquote keeps the line breaks between them readable.
            qWarning().noquote() << m_harness->warnings().join(u'\n');
            return nullptr;
        }
        // Key presses are sent to the window and focus is checked in it, so the window has to be
        // exposed before a test starts to act.
        if (!QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)))
            return nullptr;
        return window;
    }

    // Types `text` into the input with the key, replacing what it held.
    static void type(QObject *window, const char *key, const QString &text)
    {
        QQuickItem *input = QmlHarness::find(window, QString::fromLatin1(key));
        QVERIFY(input);
        input->setProperty("text", QString());
        input->forceActiveFocus();
        for (const char c : text.toLatin1())
            QTest::keyClick(QmlHarness::windowOf(window), c);
        QCOMPARE(input->property("text").toString(), text);
    }

    // The AccountField around the input with the key.
    static QQuickItem *fieldOf(QObject *window, const char *key)
    {
        // Climbs from the input through its parents to the first item whose fieldKey equals the
        // key. An item without that property yields an empty string and is passed over. The result
        // is null when no ancestor matches. The climb is needed because the tests read "error"
        // from the surrounding field and not from the input.
        QQuickItem *item = QmlHarness::find(window, QString::fromLatin1(key));
        while (item && item->property("fieldKey").toString() != QLatin1String(key))
            item = item->parentItem();
        return item;
    }

    static QString textOf(QObject *root, const char *key)
    {
        // A missing item gives a text such as "<missing login-error>" and not an empty string, so
        // a failed comparison shows which key was not found.
        QQuickItem *item = QmlHarness::find(root, QString::fromLatin1(key));
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(QLatin1String(key));
    }

    // Members are destroyed in reverse order, so the directory goes last, after the stores whose
    // files lie in it, and the settings outlive the app that refers to them.
    QTemporaryDir m_dir;
    HttpTestServer m_server;
    std::shared_ptr<QSettingsPreferencesStore> m_prefs;
    std::unique_ptr<AppSettings> m_settings;
    std::shared_ptr<LocalStore> m_store;
    std::unique_ptr<VelmoApp> m_app;
    std::unique_ptr<QmlHarness> m_harness;
    // Its address is installed globally in initTestCase(), so links clicked in the tests are
    // recorded in "opened" and no browser starts.
    RecordingLauncher m_launcher;
    UrlLauncher *m_previousLauncher = nullptr;
};

// Supplies main() with the application object that windows and events need. The moc include below
// is required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestAccountScreens)
#include "tst_account_screens.moc"
