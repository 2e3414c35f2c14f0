// The account screens' view models against real HTTP: the local server where it can answer, the
// scriptable test server where an answer must be shaped (OAuth, delays, what exactly was sent).
// Validation order and messages, what is and is not sent, busy flags, OAuth start, and screens
// that go away before the answer arrives.

#include "data/wait.h"
#include "http_test_server.h"
#include "l10n/app_localizations.h"
#include "legal/legal_links.h"
#include "login_model.h"
#include "messages.h"
#include "password_models.h"
#include "platform/memory_secure_store.h"
#include "platform/qsettings_preferences_store.h"
#include "recording_launcher.h"
#include "register_model.h"
#include "server_fixture.h"
#include "state/oauth_coordinator.h"
#include "state/settings.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using namespace velmo;
using velmo::test::HttpTestServer;
using velmo::test::Reply;
using namespace std::chrono_literals;

using velmo::test::RecordingLauncher;

namespace {

// Compared word for word with a model's error(), so a changed sentence in the interface breaks the
// check. The texts here are the English ones, which hold as long as no translator is installed.
const QString offlineSentence = QStringLiteral("No connection to the server. Is Tailscale connected?");
const QString notAvailable = QStringLiteral("This sign-in method is not available on this server.");

} // namespace

// Runs the view models on real settings and a real OAuth coordinator, with a recording launcher in
// place of the browser. The members are rebuilt around each test function and each data row, so a
// session or pending attempt from one round does not reach the next. A test first picks its server
// with useServer, then builds its models on *m_settings and *m_oauth. Those models have to be gone
// before cleanup resets both, which is why they are locals or are deleted inside the test.
class TestAccountModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row. The steps build
    // on one another: preferences, settings on top of them, then the coordinator on the settings.
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The counter is raised before use, so the rounds write prefs-1.ini, prefs-2.ini and so on
        // in one folder. A new file name is what gives a round empty preferences.
        m_prefs = QSettingsPreferencesStore::openFile(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_round)));
        // Loading is asynchronous, and waitFor holds the test until the settings exist. The secure
        // store is new in each round, so secrets kept in memory by an earlier test are gone.
        m_settings = velmo::waitFor(
            AppSettings::load(m_prefs, std::make_shared<MemorySecureStore>(), AppSettings::defaultAuthApiFactory()));
        m_oauth = std::make_unique<OAuthCoordinator>(*m_settings);
        // The launcher is global to the process, so the one that was set is kept for cleanup to
        // put back. The recording launcher itself lives as long as the test object, hence the two
        // resets below: oauthStart, for instance, leaves works at false and an address in the
        // list.
        m_previousLauncher = setUrlLauncher(&m_launcher);
        m_launcher.opened.clear();
        m_launcher.works = true;
    }

    // Undoes init in reverse: the coordinator refers to the settings, so it goes before them, and
    // the preferences go last. Qt Test also calls this after a failed check, so the global
    // launcher is restored then too.
    void cleanup()
    {
        setUrlLauncher(m_previousLauncher);
        m_oauth.reset();
        m_settings.reset();
        m_prefs.reset();
    }

    // Sign-in checks its inputs before anything is sent: an e-mail of blanks counts as empty.
    void signInNeedsBothFields_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        // The three rows cover both fields missing, then one at a time. In the second the password
        // is fine, so only the blank e-mail can cause the refusal; in the third only the missing
        // password can.
        QTest::newRow("both empty") << QString() << QString();
        QTest::newRow("blank email") << QStringLiteral("   ") << QStringLiteral("secret-pass");
        QTest::newRow("no password") << QStringLiteral("a@b.c") << QString();
    }

    void signInNeedsBothFields()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        HttpTestServer server;
        useServer(server.url());
        LoginModel model(*m_settings, *m_oauth);
        model.setEmail(email);
        model.setPassword(password);
        // signIn hands back a task that can be waited for, so the error can be read on the next
        // line. The tests that watch a request in progress call submit instead, which returns at
        // once.
        velmo::waitFor(model.signIn());
        QCOMPARE(model.error(), QStringLiteral("Enter email and password"));
        QVERIFY(!model.busy());
        // The count is limited to the sign-in path because a LoginModel also asks the server for
        // its providers, and that request may well arrive here.
        QCOMPARE(server.count("POST", QStringLiteral("/auth/login")), 0);
        // The typed texts stay as they were.
        QCOMPARE(model.email(), email);
        QCOMPARE(model.password(), password);
    }

    // The e-mail goes trimmed, the password exactly as typed (spaces included); busy while the
    // request runs; the session is stored for the address the call went to.
    void signInSendsWhatWasTyped()
    {
        HttpTestServer server;
        // The delay holds the answer back for 200 ms, which leaves time to see busy() true right
        // after submit.
        server.on("POST", QStringLiteral("/auth/login"),
            Reply::json(200, Json{{"access_token", "acc"}, {"refresh_token", "ref"}}).withDelay(200ms));
        useServer(server.url());
        LoginModel model(*m_settings, *m_oauth);
        model.setEmail(QStringLiteral("  ana@example.org \t"));
        // Three spaces are a valid password, although the same three spaces as an e-mail count as
        // empty: the password is tested for emptiness without trimming.
        model.setPassword(QStringLiteral("   "));
        QSignalSpy busy(&model, &AccountFormModel::busyChanged);
        model.submit();
        QVERIFY(model.busy());
        QTRY_VERIFY(!model.busy());
        // Two emissions, one when the request starts and one when it ends. The spy is made after
        // the fields are set, and a third emission would mean the flag flickered.
        QCOMPARE(busy.size(), 2);
        const Json body = server.requests("POST", QStringLiteral("/auth/login")).value(0).json();
        QCOMPARE(QString::fromStdString(body.at("email").get<std::string>()), QStringLiteral("ana@example.org"));
        QCOMPARE(QString::fromStdString(body.at("password").get<std::string>()), QStringLiteral("   "));
        QVERIFY(m_settings->isConfigured());
        QCOMPARE(m_settings->serverUrl(), std::optional<QUrl>(server.url()));
        QCOMPARE(m_settings->accessToken(), std::optional<QString>(QStringLiteral("acc")));
        QCOMPARE(m_settings->refreshToken(), std::optional<QString>(QStringLiteral("ref")));
        QVERIFY(model.error().isEmpty());
    }

    // Against the local server: a wrong password is refused with its sentence and leaves the user
    // signed out; the right one signs in; an unreachable server says so.
    void signInAgainstTheServer()
    {
        velmo::test::ServerFixture fixture;
        fixture.signUp(QStringLiteral("ana@example.org"), QStringLiteral("correct horse"));
        useServer(QUrl(fixture.baseUrl()));
        LoginModel model(*m_settings, *m_oauth);
        model.setEmail(QStringLiteral("ana@example.org"));
        model.setPassword(QStringLiteral("wrong horse"));
        velmo::waitFor(model.signIn());
        QCOMPARE(model.error(), QStringLiteral("Incorrect email or password. Check and try again."));
        QVERIFY(!m_settings->isConfigured());

        // The same model is used again on purpose: the empty error below shows that a new attempt
        // clears the sentence left by the refused one.
        model.setPassword(QStringLiteral("correct horse"));
        velmo::waitFor(model.signIn());
        QVERIFY(model.error().isEmpty());
        QVERIFY(m_settings->isConfigured());

        // A loopback port where no server is expected to listen, so the connection itself fails.
        // The model is new, so its error can come from this attempt alone.
        useServer(QUrl(QStringLiteral("http://127.0.0.1:9")));
        LoginModel offline(*m_settings, *m_oauth);
        offline.setEmail(QStringLiteral("ana@example.org"));
        offline.setPassword(QStringLiteral("correct horse"));
        velmo::waitFor(offline.signIn());
        QCOMPARE(offline.error(), offlineSentence);
    }

    // Registration checks, in order: terms, name and e-mail, length (before the confirmation),
    // confirmation. Nothing is sent for a local failure.
    void registrationChecksInOrder_data()
    {
        QTest::addColumn<bool>("terms");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("error");
        // Everything else in this row is wrong too (no name, no e-mail, a short password, no
        // matching confirmation), so the terms sentence appears only if that check runs first.
        QTest::newRow("terms first") << false << QString() << QString() << QStringLiteral("short") << QString()
                                     << QStringLiteral("Accept the Terms of use and Privacy policy");
        QTest::newRow("blank name") << true << QStringLiteral("  ") << QStringLiteral("a@b.c")
                                    << QStringLiteral("12345678") << QStringLiteral("12345678")
                                    << QStringLiteral("Enter name and email");
        QTest::newRow("blank email") << true << QStringLiteral("Ana") << QStringLiteral(" \t ")
                                     << QStringLiteral("12345678") << QStringLiteral("12345678")
                                     << QStringLiteral("Enter name and email");
        // Both the length and the confirmation fail here. Expecting the length sentence is what
        // fixes the order of the two checks.
        QTest::newRow("7 characters, length before confirmation")
            << true << QStringLiteral("Ana") << QStringLiteral("a@b.c") << QStringLiteral("1234567")
            << QStringLiteral("different") << QStringLiteral("Password must be at least 8 characters");
        // Eight characters is the smallest length accepted, so this row passes the length check
        // and reaches the comparison, where the last character differs (8 against 9).
        QTest::newRow("8 characters, different confirmation")
            << true << QStringLiteral("Ana") << QStringLiteral("a@b.c") << QStringLiteral("12345678")
            << QStringLiteral("12345679") << QStringLiteral("Passwords do not match");
    }

    void registrationChecksInOrder()
    {
        QFETCH(bool, terms);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, error);
        HttpTestServer server;
        useServer(server.url());
        RegisterModel model(*m_settings, *m_oauth);
        model.setAcceptedTerms(terms);
        model.setName(name);
        model.setEmail(email);
        model.setPassword(password);
        model.setConfirmation(confirmation);
        velmo::waitFor(model.registerAccount());
        QCOMPARE(model.error(), error);
        QVERIFY(!model.sent());
        // The server is running and reachable in these rows, so a count of zero means the model
        // stopped by itself and not that a request got lost.
        QCOMPARE(server.count("POST", QStringLiteral("/auth/register")), 0);
    }

    // A real registration (the development server verifies at once): the confirmation view names
    // the trimmed e-mail, says the account is verified, and nobody is signed in; the same e-mail
    // again is taken.
    void registrationAgainstTheServer()
    {
        velmo::test::ServerFixture fixture;
        useServer(QUrl(fixture.baseUrl()));
        RegisterModel model(*m_settings, *m_oauth);
        model.setAcceptedTerms(true);
        model.setName(QStringLiteral("  Ana  "));
        model.setEmail(QStringLiteral("  ana@example.org "));
        // Exactly eight characters with the leading space (1 + 1 + 1 + 5). If the model trimmed
        // it, seven would remain and the length check would refuse the registration.
        model.setPassword(QStringLiteral(" 8 chars"));
        model.setConfirmation(QStringLiteral(" 8 chars"));
        velmo::waitFor(model.registerAccount());
        QVERIFY2(model.error().isEmpty(), qPrintable(model.error()));
        QVERIFY(model.sent());
        QVERIFY(model.verified()); // no link was sent: the account signs in now
        QCOMPARE(model.sentEmail(), QStringLiteral("ana@example.org"));
        QVERIFY(!m_settings->isConfigured());
        // The password was stored as typed, leading space included.
        QCOMPARE(fixture
                     .send("POST", QStringLiteral("/auth/login"),
                         Json{{"email", "ana@example.org"}, {"password", " 8 chars"}})
                     .status,
            200);

        // The first registration typed this address with spaces around it. The refusal therefore
        // also shows that the account was stored under the trimmed form.
        RegisterModel again(*m_settings, *m_oauth);
        again.setAcceptedTerms(true);
        again.setName(QStringLiteral("Ana"));
        again.setEmail(QStringLiteral("ana@example.org"));
        again.setPassword(QStringLiteral("12345678"));
        again.setConfirmation(QStringLiteral("12345678"));
        velmo::waitFor(again.registerAccount());
        QCOMPARE(again.error(), QStringLiteral("This email already has an account. Sign in or reset your password."));
        QVERIFY(!again.sent());
    }

    // Until the providers have loaded (or when the server does not offer one) a provider button
    // reports that the method is unavailable without contacting the server or recording anything.
    void providerNotOfferedSendsNothing()
    {
        HttpTestServer server;
        // The 300 ms delay lets the first startOAuth below run while the providers are still
        // unknown. Apple is given as a text instead of a boolean, to check that such a value is
        // not taken as an offer.
        server.on("GET", QStringLiteral("/auth/providers"),
            Reply::json(200, Json{{"google", true}, {"apple", "true"}}).withDelay(300ms));
        useServer(server.url());
        LoginModel model(*m_settings, *m_oauth);
        // Google is offered in the reply, but that reply has not arrived yet, so the button is
        // refused like that of a provider the server lacks.
        velmo::waitFor(model.startOAuth(QStringLiteral("google")));
        QCOMPARE(model.error(), notAvailable);
        QVERIFY(!model.busy());

        QTRY_VERIFY(model.providersLoaded());
        QVERIFY(model.googleAvailable());
        QVERIFY(!model.appleAvailable()); // the text "true" is not true
        velmo::waitFor(model.startOAuth(QStringLiteral("apple")));
        QCOMPARE(model.error(), notAvailable);
        // The pattern covers the OAuth paths of both providers tried above, so one count speaks
        // for the two refusals.
        QCOMPARE(server.count("GET", QStringLiteral("/auth/oauth/*")), 0);
        QVERIFY(!m_oauth->pending().current());
        QVERIFY(!m_launcher.opened.size());
    }

    // A failed providers request leaves every provider absent on both screens.
    void providersFailureLeavesThemAbsent()
    {
        HttpTestServer server;
        server.on("GET", QStringLiteral("/auth/providers"), Reply::json(500, Json{{"detail", "boom"}}));
        useServer(server.url());
        RegisterModel model(*m_settings, *m_oauth);
        // Nothing in the test asks for the providers: building the model is enough to send the
        // request.
        QTRY_COMPARE(server.count("GET", QStringLiteral("/auth/providers")), 1);
        // The count shows only that the request reached the server. The pause gives the 500 answer
        // time to be handled, since the checks below would also hold before it came.
        QTest::qWait(50);
        QVERIFY(!model.providersLoaded());
        QVERIFY(!model.googleAvailable());
    }

    // Starting OAuth records the attempt before the authorize request, then opens the provider's
    // address in the browser; a browser that cannot open keeps the attempt; a server refusal
    // forgets it and shows its sentence.
    void oauthStart()
    {
        HttpTestServer server;
        server.on("GET", QStringLiteral("/auth/providers"), Reply::json(200, Json{{"google", true}, {"orcid", true}}));
        bool recordedFirst = false;
        // Runs when the authorize request arrives, which is the moment to see whether the attempt
        // was recorded earlier. It must be in memory, carry the same state as the request, and be
        // written to the preferences. The first operand guards the dereference in the second:
        // without an attempt the result is simply false.
        server.onRequest("GET", QStringLiteral("/auth/oauth/google/authorize"), [&](const auto &request) {
            recordedFirst = m_oauth->pending().current()
                && m_oauth->pending().current()->pkce.state == request.queryValue(QStringLiteral("state"))
                && m_prefs->getString(QStringLiteral("oauth.pending")).has_value();
            return Reply::json(200, Json{{"url", "https://accounts.example/auth?client=velmo"}}).withDelay(100ms);
        });
        server.on(
            "GET", QStringLiteral("/auth/oauth/orcid/authorize"), Reply::json(400, Json{{"detail", "oauth_denied"}}));
        useServer(server.url());
        RegisterModel model(*m_settings, *m_oauth);
        QTRY_VERIFY(model.providersLoaded());

        // continueWith returns without waiting, so busy() can be seen while the request runs. The
        // later starts wait on startOAuth because only their outcome matters.
        model.continueWith(QStringLiteral("google"));
        QVERIFY(model.busy());
        QTRY_VERIFY(!model.busy());
        QVERIFY(recordedFirst);
        // Comparing the whole list also proves that the browser was opened exactly once.
        QCOMPARE(m_launcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://accounts.example/auth?client=velmo"))});
        QVERIFY(model.error().isEmpty());
        QCOMPARE(m_oauth->pending().current()->provider, QStringLiteral("google"));

        // From here the launcher reports failure. The authorize request still succeeds, so the
        // error below comes from the browser step.
        m_launcher.works = false;
        velmo::waitFor(model.startOAuth(QStringLiteral("google")));
        QCOMPARE(model.error(), QStringLiteral("Could not open the browser."));
        QVERIFY(m_oauth->pending().current());

        // The Google attempt is still pending at this point. After the refusal neither it nor the
        // ORCID one remains, in memory or in the preferences.
        velmo::waitFor(model.startOAuth(QStringLiteral("orcid")));
        QCOMPARE(model.error(), QStringLiteral("Could not continue with this account. Try again."));
        QVERIFY(!m_oauth->pending().current());
        QVERIFY(!m_prefs->getString(QStringLiteral("oauth.pending")).has_value());
    }

    // A screen removed while its request runs changes nothing when the answer arrives: no
    // transient message, no crash; a sign-in still stores the session the user asked for.
    void screensGoneBeforeTheAnswer()
    {
        HttpTestServer server;
        server.on("POST", QStringLiteral("/auth/reset"), Reply::json(200, Json{{"status", "ok"}}).withDelay(200ms));
        server.on("POST", QStringLiteral("/auth/forgot"), Reply::json(200, Json::object()).withDelay(200ms));
        server.on("POST", QStringLiteral("/auth/register"), Reply::json(200, Json::object()).withDelay(200ms));
        server.on("POST", QStringLiteral("/auth/login"),
            Reply::json(200, Json{{"access_token", "a"}, {"refresh_token", "r"}}).withDelay(200ms));
        useServer(server.url());
        // Puts a known text in the shared message object. If a deleted screen still announced its
        // result, last() would no longer return it.
        Messages::instance()->show(QStringLiteral("before"));

        // These models are made with new because they must be destroyed while their requests run,
        // at a point the test chooses and not at the end of the scope.
        auto *newPassword = new NewPasswordModel(*m_settings, QStringLiteral("tok"));
        newPassword->setPassword(QStringLiteral("12345678"));
        newPassword->setConfirmation(QStringLiteral("12345678"));
        newPassword->submit();
        auto *emailSent = new EmailSentModel(*m_settings, QStringLiteral("a@b.c"));
        emailSent->submitResend();
        auto *forgot = new ForgotPasswordModel(*m_settings, QStringLiteral("a@b.c"));
        // The spy outlives the model it watches, so its count can still be read after the delete.
        QSignalSpy linkSent(forgot, &ForgotPasswordModel::linkSent);
        forgot->submit();
        auto *registration = new RegisterModel(*m_settings, *m_oauth);
        registration->setAcceptedTerms(true);
        registration->setName(QStringLiteral("Ana"));
        registration->setEmail(QStringLiteral("a@b.c"));
        registration->setPassword(QStringLiteral("12345678"));
        registration->setConfirmation(QStringLiteral("12345678"));
        registration->submit();
        auto *login = new LoginModel(*m_settings, *m_oauth);
        login->setEmail(QStringLiteral("a@b.c"));
        login->setPassword(QStringLiteral("pw"));
        login->submit();
        // Deleting before this point could remove a model whose request had not left yet, and the
        // test would prove nothing. The providers requests come from the register and login
        // models, which send one each when built.
        QVERIFY(server.waitForRequests(7)); // two providers requests and five submissions
        delete newPassword;
        delete emailSent;
        delete forgot;
        delete registration;
        delete login;

        // The login model is already deleted, so the session must be stored by work that does not
        // depend on it.
        QTRY_VERIFY(m_settings->isConfigured());
        // Longer than the 200 ms delay of the replies, so the other four answers have had time to
        // arrive before the checks for silence.
        QTest::qWait(300);
        QCOMPARE(Messages::instance()->last(), QStringLiteral("before"));
        QCOMPARE(linkSent.size(), 0);
    }

    // Recovery: a blank e-mail is refused locally; a sent link names the trimmed e-mail; resending
    // confirms with a transient message; a refusal shows its sentence.
    void recoveryLink()
    {
        HttpTestServer server;
        // The replies are used in order: the first for the link, the second for the first resend,
        // the third for the refused one. The blank e-mail must not use one up, which the zero
        // count below confirms. The 45 after the colon reappears as the seconds in the sentence
        // shown.
        server.onSequence("POST", QStringLiteral("/auth/forgot"),
            {Reply::json(200, Json{{"status", "sent"}}), Reply::json(200, Json{{"status", "sent"}}),
                Reply::json(429, Json{{"detail", "too_many_attempts:45"}})});
        useServer(server.url());
        ForgotPasswordModel forgot(*m_settings, QStringLiteral("   "));
        QSignalSpy linkSent(&forgot, &ForgotPasswordModel::linkSent);
        velmo::waitFor(forgot.sendLink());
        QCOMPARE(forgot.error(), QStringLiteral("Enter the account email"));
        QCOMPARE(server.count("POST", QStringLiteral("/auth/forgot")), 0);

        forgot.setEmail(QStringLiteral(" ana@example.org  "));
        velmo::waitFor(forgot.sendLink());
        QCOMPARE(linkSent.size(), 1);
        // The first argument of the first emission: the signal carries the address, already
        // trimmed.
        QCOMPARE(linkSent.first().first().toString(), QStringLiteral("ana@example.org"));
        QVERIFY(forgot.error().isEmpty());
        QCOMPARE(QString::fromStdString(server.requests().last().json().at("email").get<std::string>()),
            QStringLiteral("ana@example.org"));

        EmailSentModel sent(*m_settings, QStringLiteral("ana@example.org"));
        velmo::waitFor(sent.resend());
        QCOMPARE(
            Messages::instance()->last(), QStringLiteral("If an account exists for this email, the link was resent."));
        velmo::waitFor(sent.resend());
        QCOMPARE(sent.error(), QStringLiteral("Too many attempts. Wait about 45 s and try again."));
        QVERIFY(!sent.busy());

        // Input made only of blanks gives no token. QString treats null and empty as equal in a
        // comparison, so either result passes.
        QCOMPARE(EmailSentModel::tokenFromInput(QStringLiteral("  \n ")), QString());
        QCOMPARE(EmailSentModel::tokenFromInput(QStringLiteral(" abc ")), QStringLiteral("abc"));
    }

    // A new password: 7 characters are refused before the confirmation is compared; 8 with another
    // confirmation do not match; one with surrounding spaces is sent with them.
    void newPasswordChecks_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("error");
        QTest::newRow("7 characters") << QStringLiteral("1234567") << QStringLiteral("other")
                                      << QStringLiteral("Password must be at least 8 characters");
        // The confirmation is also eight characters long, its last one a space, so only the
        // comparison can refuse this row.
        QTest::newRow("8, different") << QStringLiteral("12345678") << QStringLiteral("1234567 ")
                                      << QStringLiteral("Passwords do not match");
        // An empty error column marks the row that must succeed; the test derives its expected
        // counts from it.
        QTest::newRow("spaces kept") << QStringLiteral("  pass word  ") << QStringLiteral("  pass word  ") << QString();
    }

    void newPasswordChecks()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, error);
        HttpTestServer server;
        server.on("POST", QStringLiteral("/auth/reset"), Reply::json(200, Json{{"status", "password_reset"}}));
        useServer(server.url());
        NewPasswordModel model(*m_settings, QStringLiteral("the-token"));
        QSignalSpy saved(&model, &NewPasswordModel::saved);
        model.setPassword(password);
        model.setConfirmation(confirmation);
        velmo::waitFor(model.save());
        QCOMPARE(model.error(), error);
        // One table serves both outcomes: with an error expected, neither the signal nor a request
        // may occur; without one, exactly one of each.
        QCOMPARE(saved.size(), error.isEmpty() ? 1 : 0);
        QCOMPARE(server.count("POST", QStringLiteral("/auth/reset")), error.isEmpty() ? 1 : 0);
        if (error.isEmpty()) {
            const Json body = server.requests().last().json();
            QCOMPARE(QString::fromStdString(body.at("password").get<std::string>()), password);
            QCOMPARE(QString::fromStdString(body.at("token").get<std::string>()), QStringLiteral("the-token"));
            QCOMPARE(Messages::instance()->last(), QStringLiteral("Password reset. Sign in with your new password."));
            QVERIFY(!m_settings->isConfigured()); // setting a password does not sign in
        }
    }

    // An error already on screen is rewritten when the interface language changes.
    void errorFollowsTheLanguage()
    {
        HttpTestServer server;
        server.on("POST", QStringLiteral("/auth/reset"), Reply::json(400, Json{{"detail", "invalid_token"}}));
        useServer(server.url());
        // Saved with no password, so this error comes from the local length check. The one below
        // comes from the server's invalid_token code. Both kinds must be rewritten.
        NewPasswordModel local(*m_settings, QStringLiteral("t"));
        velmo::waitFor(local.save());
        NewPasswordModel remote(*m_settings, QStringLiteral("t"));
        remote.setPassword(QStringLiteral("12345678"));
        remote.setConfirmation(QStringLiteral("12345678"));
        velmo::waitFor(remote.save());
        QCOMPARE(remote.error(), QStringLiteral("This link expired or was already used. Request a new one."));

        // Made after the save, so it counts only what the language change causes.
        QSignalSpy changed(&remote, &AccountFormModel::errorChanged);
        std::unique_ptr<QTranslator> translator = makeInterfaceTranslator(QStringLiteral("pt"));
        QVERIFY(translator);
        // The locale is changed before the translator is installed, because installing it notifies
        // the application at once and the texts are rebuilt then.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QCoreApplication::installTranslator(translator.get());
        // No event loop runs between the installation and this check, so the error must be
        // rewritten within the installTranslator call, and announced once.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(local.error(), QStringLiteral("A senha deve ter ao menos 8 caracteres"));
        QCOMPARE(remote.error(), QStringLiteral("Este link expirou ou já foi usado. Peça um novo."));
        // Removing the translator also counts as a language change, which brings the English
        // sentence back without another save. Later tests compare English texts, so both the
        // translator and the locale are restored.
        QCoreApplication::removeTranslator(translator.get());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(local.error(), QStringLiteral("Password must be at least 8 characters"));
    }

private:
    // Waits until the address is set. Call it before building a login or register model, since
    // these ask for the providers on their own as soon as they exist.
    void useServer(const QUrl &url) { velmo::waitFor(m_settings->setServerUrl(url)); }

    // One folder for the whole run, deleted with the test object; the numbered file names keep the
    // rounds apart inside it.
    QTemporaryDir m_dir;
    int m_round = 0;
    // Shared with the settings. The test keeps its own pointer so that it can read stored keys
    // directly, such as the pending attempt.
    std::shared_ptr<QSettingsPreferencesStore> m_prefs;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<OAuthCoordinator> m_oauth;
    // The global launcher setting points at this member while a test runs, so it must not be
    // destroyed before cleanup has put the previous one back.
    RecordingLauncher m_launcher;
    UrlLauncher *m_previousLauncher = nullptr;
};

// Supplies main with an application object, which the event loop behind waitFor and QTRY_VERIFY
// needs. The moc file is included after it because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestAccountModels)
#include "tst_account_models.moc"
