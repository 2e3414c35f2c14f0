// OAuth sign-in as the application root runs it, against a real HTTP server: the pending record
// and its 15-minute rule, starting an attempt, completion by link and by poll (once per attempt),
// failures that abandon the attempt, and reset links.

#include "data/auth_api.h"
#include "task_wait.h"
#include "http_test_server.h"
#include "platform/memory_secure_store.h"
#include "platform/qsettings_preferences_store.h"
#include "state/oauth_coordinator.h"
#include "state/settings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using velmo::test::HttpTestServer;
using velmo::test::Reply;
using namespace std::chrono_literals;

namespace {

// Fixed clock handed to the coordinator and to the store in the recovery test, so that ages are
// exact and do not depend on how long a test takes. The unit is milliseconds: fifteen minutes are
// 15 * 60'000 = 900'000, and a record of exactly that age has startedAt 1'699'999'100'000.
constexpr qint64 now = 1'700'000'000'000;
constexpr qint64 minute = 60'000;
const Json tokens{{"access_token", "acc-1"}, {"refresh_token", "ref-1"}};

// Generates new PKCE values on each call. A test must therefore keep the returned record and take
// the state and verifier for its links and expected bodies from it, rather than call this again.
PendingOAuth attempt(const QString &provider = QStringLiteral("google"), qint64 startedAt = now)
{
    return PendingOAuth{provider, OAuthPkce::generate(), startedAt};
}

// The two-argument arg() fills both places in one pass, so a "%2" inside the code would not be
// replaced by the state. Neither value is percent-encoded here, so pass only text that can stand
// in a query as it is.
QUrl callbackLink(const QString &code, const QString &state)
{
    return QUrl(QStringLiteral("velmo://oauth/callback?code=%1&state=%2").arg(code, state));
}

} // namespace

// Each test function, and each row of a data-driven one, runs between its own init() and
// cleanup(), so no preferences, requests or session carry over. init() prepares only the
// directory, the server and the preferences. Tests call makeCoordinator() themselves, because some
// must write a record into the preferences before the coordinator exists. Most tests then put an
// attempt straight into pending() and drive it by link, by poll or by completeOAuth(), checking
// the server's request log, the stored record and the settings.
class TestOAuthCoordinator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void recoveryKeepsFifteenMinutes_data();
    void recoveryKeepsFifteenMinutes();
    void startAttemptRecordsItFirst();
    void startAttemptForgetsItWhenTheServerFails();
    void linkAndPollTogetherSignInOnce();
    void linksOfOtherAttemptsDoNothing_data();
    void linksOfOtherAttemptsDoNothing();
    void failedExchangeAbandonsTheAttempt();
    void pollOutcomes_data();
    void pollOutcomes();
    void pollCompletesAnAttemptFromBeforeARestart();
    void resetLinks();
    void closingMidCompletionIsSafe();

private:
    void makeCoordinator();
    // Gives an empty string both for a missing key and for an empty value. Where the difference
    // matters, as in the recovery test, contains() has to be checked as well.
    [[nodiscard]] QString stored() const
    {
        return m_preferences->getString(QString::fromLatin1(PendingOAuth::preferenceKey)).value_or(QString());
    }

    // Declared in the order they depend on each other: the preferences file lies in m_dir, the
    // settings are loaded from m_preferences, and the coordinator is built on *m_settings. Keep
    // new members in that order, since destruction runs in reverse.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<HttpTestServer> m_server;
    std::shared_ptr<QSettingsPreferencesStore> m_preferences;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<OAuthCoordinator> m_coordinator;
};

void TestOAuthCoordinator::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<HttpTestServer>();
    m_preferences = QSettingsPreferencesStore::openFile(m_dir->filePath("preferences.ini"));
    // Has to be stored before makeCoordinator() loads the settings from these preferences; this is
    // what directs the requests to the local test server.
    m_preferences->setString(SettingsKeys::serverUrl, m_server->url().toString());
}

void TestOAuthCoordinator::cleanup()
{
    // Goes from the user to the used, the coordinator before the settings it was built on and the
    // directory after the file in it. Resetting an empty pointer does nothing, which covers the
    // recovery test, where no coordinator is made, and the closing test, which has already dropped
    // it.
    m_coordinator.reset();
    m_settings.reset();
    m_preferences.reset();
    m_server.reset();
    m_dir.reset();
}

void TestOAuthCoordinator::makeCoordinator()
{
    // The secure store is new and in memory, so the settings start without a session, and
    // isConfigured() can turn true only through the sign-in under test. Call this once per test: a
    // second call would replace m_settings while the previous coordinator, built on the old
    // object, still exists.
    m_settings = velmo::test::waitFor(AppSettings::load(m_preferences, std::make_shared<MemorySecureStore>(),
                                                  AppSettings::defaultAuthApiFactory()));
    m_coordinator = std::make_unique<OAuthCoordinator>(*m_settings, [] { return now; });
}

void TestOAuthCoordinator::recoveryKeepsFifteenMinutes_data()
{
    QTest::addColumn<QString>("storedText"); // "<attempt>" stands for a well-formed record
    QTest::addColumn<qint64>("startedAt");
    QTest::addColumn<bool>("recovered");
    QTest::addColumn<bool>("keptInPreferences");
    QTest::newRow("14 minutes old") << "<attempt>" << now - 14 * minute << true << true;
    // The limit is inclusive: an age of 900'000 ms is still recovered, while the next row with
    // 960'000 ms is not.
    QTest::newRow("exactly 15 minutes") << "<attempt>" << now - 15 * minute << true << true;
    QTest::newRow("16 minutes old") << "<attempt>" << now - 16 * minute << false << false;
    // Valid JSON that lacks the other fields is removed from the preferences, whereas text that
    // does not parse at all, in the next row, is left there untouched. Neither yields an attempt.
    QTest::newRow("not a record") << R"({"provider":"google"})" << now << false << false;
    QTest::newRow("not JSON") << "{oops" << now << false << true;
}

void TestOAuthCoordinator::recoveryKeepsFifteenMinutes()
{
    QFETCH(QString, storedText);
    QFETCH(qint64, startedAt);
    QFETCH(bool, recovered);
    QFETCH(bool, keptInPreferences);

    const PendingOAuth pending = attempt(QStringLiteral("orcid"), startedAt);
    const QString text = storedText == "<attempt>" ? QString::fromUtf8(json::dump(pending.toJson())) : storedText;
    m_preferences->setString(QString::fromLatin1(PendingOAuth::preferenceKey), text);
    // Built directly on the preferences, without a coordinator or settings, so that only the
    // store's own recovery rule decides the result.
    PendingOAuthStore store(*m_preferences, [] { return now; });

    const std::optional<PendingOAuth> result = velmo::test::waitFor(store.recover());
    QCOMPARE(result.has_value(), recovered);
    if (recovered) {
        QCOMPARE(*result, pending);
        // recover() must also make the record the current attempt, not just return it.
        QCOMPARE(store.current(), result);
    }
    // Both checks are needed: the first shows that a kept text is unchanged, the second that a
    // dropped one is really gone and not merely overwritten with something else.
    QCOMPARE(stored() == text, keptInPreferences);
    QCOMPARE(m_preferences->contains(QString::fromLatin1(PendingOAuth::preferenceKey)), keptInPreferences);

    // Nothing stored: nothing recovered.
    velmo::test::waitFor(store.clear());
    // The clear() before this matters for the rows whose text stays in the preferences; without it
    // a 14-minute-old record would simply be recovered again.
    QCOMPARE(velmo::test::waitFor(store.recover()), std::nullopt);
}

void TestOAuthCoordinator::startAttemptRecordsItFirst()
{
    makeCoordinator();
    QString storedWhenAsked;
    // The handler reads the preferences at the moment the request is answered. Checking them after
    // startAttempt() returns could not tell whether the record was written before or after the
    // server was asked.
    m_server->onRequest("GET", "/auth/oauth/apple/authorize", [&](const velmo::test::RecordedRequest &) {
        storedWhenAsked = stored();
        return Reply::json(200, Json{{"url", "https://appleid.example/auth?x=1"}});
    });

    const QUrl address = velmo::test::waitFor(m_coordinator->startAttempt("apple"));
    QCOMPARE(address, QUrl("https://appleid.example/auth?x=1"));

    const std::optional<PendingOAuth> pending = m_coordinator->pending().current();
    QVERIFY(pending);
    QCOMPARE(pending->provider, "apple");
    QCOMPARE(pending->startedAt, now);
    // Checked before parsing, because an empty text means that no record existed when the request
    // came in.
    QVERIFY(!storedWhenAsked.isEmpty());
    QCOMPARE(PendingOAuth::fromJson(json::parse(storedWhenAsked.toUtf8())), pending);

    const auto request = m_server->requests().first();
    QCOMPARE(request.queryValue("state"), std::optional<QString>(pending->pkce.state));
    // Only the challenge goes out at this stage. The matching verifier stays in the record and is
    // sent with the code exchange, as linkAndPollTogetherSignInOnce() checks.
    QCOMPARE(request.queryValue("code_challenge"), std::optional<QString>(pending->pkce.challenge));
    QCOMPARE(request.queryValue("redirect_uri"), std::optional<QString>("velmo://oauth/callback"));
}

void TestOAuthCoordinator::startAttemptForgetsItWhenTheServerFails()
{
    makeCoordinator();
    m_server->on("GET", "/auth/oauth/google/authorize", Reply::json(503, Json{{"detail", "oauth_not_configured"}}));
    try {
        velmo::test::waitFor(m_coordinator->startAttempt("google"));
        // Reached only if no exception comes out of waitFor(). QFAIL leaves the test function, so
        // the checks below run only after the expected failure.
        QFAIL("expected an ApiException");
    } catch (const ApiException &e) {
        QCOMPARE(e.detail(), "oauth_not_configured");
    }
    QCOMPARE(m_coordinator->pending().current(), std::nullopt);
    QCOMPARE(stored(), QString());
}

void TestOAuthCoordinator::linkAndPollTogetherSignInOnce()
{
    makeCoordinator();
    const PendingOAuth pending = attempt(QStringLiteral("orcid"));
    // Recorded through the store instead of startAttempt(), so no authorize request is sent.
    velmo::test::waitFor(m_coordinator->pending().start(pending));
    m_server->on("GET", "/auth/oauth/result", Reply::json(200, Json{{"code", "code-9"}}));
    // The delay keeps the exchange open long enough for the undelayed poll answer to arrive in the
    // middle of it, which is the overlap this test is about.
    m_server->on("POST", "/auth/oauth/orcid", Reply::json(200, tokens).withDelay(150ms));
    QSignalSpy changed(m_settings.get(), &AppSettings::changed);

    // The link arrives while a poll tick is already asking the server, and the tick's answer
    // arrives while the link's exchange is still running.
    auto polling = m_coordinator->pollPendingOAuth();
    m_coordinator->handleDeepLink(callbackLink("code-9", pending.pkce.state));
    // The future is moved in because waitFor() takes it over; polling must not be used afterwards.
    velmo::test::waitFor(std::move(polling));
    QTRY_VERIFY(m_settings->isConfigured());
    // Both channels have finished with the attempt: no completion runs, nothing is pending.
    QTRY_VERIFY(!m_coordinator->completionGuard().isRunning(pending.pkce.state));
    QTRY_COMPARE(m_coordinator->pending().current(), std::nullopt);
    QTRY_COMPARE(stored(), QString());

    // Both channels were given code-9 for the same state, yet only one of them may send the
    // exchange.
    QCOMPARE(m_server->count("POST", "/auth/oauth/orcid"), 1);
    const Json body = m_server->requests("POST", "/auth/oauth/orcid").first().json();
    QVERIFY(body == Json({{"code", "code-9"},
                          {"redirect_uri", "velmo://oauth/callback"},
                          {"code_verifier", json::toStd(pending.pkce.verifier)},
                          {"state", json::toStd(pending.pkce.state)}}));
    QCOMPARE(m_settings->accessToken(), std::optional<QString>("acc-1"));
    QCOMPARE(m_settings->refreshToken(), std::optional<QString>("ref-1"));
    QCOMPARE(m_settings->serverUrl(), std::optional<QUrl>(m_server->url()));
    QCOMPARE(m_coordinator->pending().current(), std::nullopt);
    QCOMPARE(stored(), QString());
    QVERIFY(!m_coordinator->completionGuard().isRunning(pending.pkce.state));
    QVERIFY(!changed.isEmpty());

    // A late link for the same attempt finds nothing to complete.
    m_coordinator->handleDeepLink(callbackLink("code-9", pending.pkce.state));
    velmo::test::waitFor(m_coordinator->pollPendingOAuth());
    // A short window to show that no second exchange is sent.
    QTest::qWait(100);
    QCOMPARE(m_server->count("POST", "/auth/oauth/orcid"), 1);
}

void TestOAuthCoordinator::linksOfOtherAttemptsDoNothing_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("another attempt's state") << "velmo://oauth/callback?code=c&state=someone-else";
    QTest::newRow("no state") << "velmo://oauth/callback?code=c";
    // In the rows with "<state>" the test inserts the state of the pending attempt, so the state
    // is right and the link must be turned down for its other defect alone.
    QTest::newRow("empty code") << "velmo://oauth/callback?code=&state=<state>";
    QTest::newRow("not a callback") << "velmo://oauth/other?code=c&state=<state>";
    QTest::newRow("web link") << "https://example.org/oauth/callback?code=c&state=<state>";
}

void TestOAuthCoordinator::linksOfOtherAttemptsDoNothing()
{
    QFETCH(QString, link);
    makeCoordinator();
    const PendingOAuth pending = attempt();
    velmo::test::waitFor(m_coordinator->pending().start(pending));
    // Would answer with valid tokens, so a link accepted by mistake would show up both as a
    // request and as a configured session.
    m_server->on("POST", "/auth/oauth/google", Reply::json(200, tokens));

    m_coordinator->handleDeepLink(QUrl(QString(link).replace("<state>", pending.pkce.state)));
    // A short window to show that nothing is sent.
    QTest::qWait(100);
    QCOMPARE(m_server->requests().size(), 0);
    // A stray link must not cost the user the attempt in progress; its own callback can still
    // arrive.
    QCOMPARE(m_coordinator->pending().current(), std::optional<PendingOAuth>(pending));
    QVERIFY(!m_settings->isConfigured());
}

void TestOAuthCoordinator::failedExchangeAbandonsTheAttempt()
{
    makeCoordinator();
    const PendingOAuth first = attempt();
    velmo::test::waitFor(m_coordinator->pending().start(first));
    m_server->on("POST", "/auth/oauth/google", Reply::json(400, Json{{"detail", "oauth_invalid"}}));

    // Called directly rather than through handleDeepLink(), so the test can wait for the returned
    // future and check the result without retrying.
    velmo::test::waitFor(m_coordinator->completeOAuth("bad-code", first.pkce.state));
    QCOMPARE(m_coordinator->pending().current(), std::nullopt);
    QCOMPARE(stored(), QString());
    // The guard has to be released after a failure too, not only after a successful sign-in.
    QVERIFY(m_coordinator->completionGuard().inFlight().isEmpty());
    QVERIFY(!m_settings->isConfigured());

    // The user presses the button again: the new attempt completes normally.
    const PendingOAuth second = attempt();
    velmo::test::waitFor(m_coordinator->pending().start(second));
    // Takes the place of the 400 reply registered above for the same route.
    m_server->on("POST", "/auth/oauth/google", Reply::json(200, tokens));
    velmo::test::waitFor(m_coordinator->completeOAuth("good-code", second.pkce.state));
    QVERIFY(m_settings->isConfigured());
}

void TestOAuthCoordinator::pollOutcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Only an explicit error from the provider ends the attempt. A null or empty code counts as no
    // answer yet, and so does a 404, so later polls can still succeed.
    QTest::addColumn<bool>("stillPending");
    QTest::newRow("not ready yet") << 202 << QByteArray("{}") << true;
    QTest::newRow("unknown attempt") << 404 << QByteArray(R"({"detail":"not_found"})") << true;
    QTest::newRow("neither code nor error") << 200 << QByteArray(R"({"code":null})") << true;
    QTest::newRow("empty code") << 200 << QByteArray(R"({"code":""})") << true;
    QTest::newRow("provider refused") << 200 << QByteArray(R"({"error":"oauth_denied"})") << false;
}

void TestOAuthCoordinator::pollOutcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, stillPending);
    makeCoordinator();

    // Without an attempt in memory the poll does not ask.
    velmo::test::waitFor(m_coordinator->pollPendingOAuth());
    QCOMPARE(m_server->requests().size(), 0);

    const PendingOAuth pending = attempt();
    velmo::test::waitFor(m_coordinator->pending().start(pending));
    // Sent as raw bytes so that each row controls the exact body, including the null and the empty
    // code.
    m_server->on("GET", "/auth/oauth/result", Reply::bytes(status, body, "application/json"));
    velmo::test::waitFor(m_coordinator->pollPendingOAuth());
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().queryValue("state"), std::optional<QString>(pending.pkce.state));
    QCOMPARE(m_coordinator->pending().current().has_value(), stillPending);
    QCOMPARE(stored().isEmpty(), !stillPending);
    QCOMPARE(m_server->count("POST", "/auth/oauth/google"), 0);
    QVERIFY(!m_settings->isConfigured());
}

void TestOAuthCoordinator::pollCompletesAnAttemptFromBeforeARestart()
{
    // Recorded by an earlier run of the application, ten minutes ago.
    const PendingOAuth pending = attempt(QStringLiteral("google"), now - 10 * minute);
    // Written as plain preference text before the coordinator exists. pending().start() is never
    // called here, so the attempt can only come from this record, and at ten minutes it is within
    // the fifteen-minute limit.
    m_preferences->setString(QString::fromLatin1(PendingOAuth::preferenceKey),
                             QString::fromUtf8(json::dump(pending.toJson())));
    makeCoordinator();
    // The first answer is "not ready", so signing in takes at least two poll ticks and proves that
    // polling goes on after a 202.
    m_server->onSequence("GET", "/auth/oauth/result",
                         {Reply::json(202, Json::object()), Reply::json(200, Json{{"code", "c-1"}})});
    m_server->on("POST", "/auth/oauth/google", Reply::json(200, tokens));

    // Shortens the wait between ticks, so that the second one falls well within the time
    // QTRY_VERIFY keeps trying.
    m_coordinator->setPollInterval(50ms);
    m_coordinator->start();
    QVERIFY(m_coordinator->isPolling());
    QTRY_VERIFY(m_settings->isConfigured());
    QCOMPARE(m_server->count("POST", "/auth/oauth/google"), 1);
    // The verifier must be the one from before the restart, which is why the whole record is
    // stored and not just the state.
    QVERIFY(m_server->requests("POST", "/auth/oauth/google").first().json().at("code_verifier")
            == json::toStd(pending.pkce.verifier));
    m_coordinator->stop();
    QVERIFY(!m_coordinator->isPolling());
}

void TestOAuthCoordinator::resetLinks()
{
    makeCoordinator();
    QSignalSpy spy(m_coordinator.get(), &OAuthCoordinator::resetTokenChanged);
    m_coordinator->handleDeepLink(QUrl("velmo://auth/reset?token="));
    m_coordinator->handleDeepLink(QUrl("velmo://other/reset?token=t"));
    // An empty token and a wrong host are both ignored without a signal, so a listener is not told
    // of a token that does not exist.
    QCOMPARE(spy.count(), 0);
    QCOMPARE(m_coordinator->resetToken(), std::nullopt);

    m_coordinator->handleDeepLink(QUrl("velmo://auth/reset?token=tok-42"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_coordinator->resetTokenText(), "tok-42");
    // The screen takes it once.
    QCOMPARE(m_coordinator->takeResetToken(), std::optional<QString>("tok-42"));
    QCOMPARE(m_coordinator->takeResetToken(), std::nullopt);
    // One signal for the token's arrival and one for the first take. The second take finds
    // nothing, changes nothing and stays silent.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(m_server->requests().size(), 0);
}

void TestOAuthCoordinator::closingMidCompletionIsSafe()
{
    makeCoordinator();
    const PendingOAuth pending = attempt();
    velmo::test::waitFor(m_coordinator->pending().start(pending));
    // Both replies are delayed so that neither can finish before the coordinator is destroyed
    // below.
    m_server->on("GET", "/auth/oauth/result", Reply::json(200, Json{{"code", "c"}}).withDelay(100ms));
    m_server->on("POST", "/auth/oauth/google", Reply::json(200, tokens).withDelay(100ms));

    // A poll and a link are in flight when the window closes and the coordinator goes away.
    m_coordinator->handleDeepLink(callbackLink("c", pending.pkce.state));
    auto polling = m_coordinator->pollPendingOAuth();
    // Waits until the server has seen both the exchange and the poll. Without this the coordinator
    // could go away before the exchange was sent, and the final check would have nothing to wait
    // for.
    QVERIFY(m_server->waitForRequests(2));
    m_coordinator.reset();
    // The poll's future must still finish although its coordinator is gone. m_settings stays
    // alive, since it is where the running exchange puts the session.
    velmo::test::waitFor(std::move(polling));
    // The exchange that was already sent still stores the session.
    QTRY_VERIFY(m_settings->isConfigured());
}

// Runs the tests with a QCoreApplication, which supplies the event loop without needing a display.
// The moc file is included below because the Q_OBJECT class is defined in this source file rather
// than in a header.
QTEST_GUILESS_MAIN(TestOAuthCoordinator)
#include "tst_oauth_coordinator.moc"
