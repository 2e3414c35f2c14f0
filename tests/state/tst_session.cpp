// The session operations of AppSettings against a real HTTP server: the authorised article-API
// client, the single-flight refresh and what each refresh outcome does to the session.

#include "data/api_client.h"
#include "data/auth_api.h"
#include "task_wait.h"
#include "http_test_server.h"
#include "platform/memory_secure_store.h"
#include "platform/qsettings_preferences_store.h"
#include "state/settings.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using velmo::test::HttpTestServer;
using velmo::test::RecordedRequest;
using velmo::test::Reply;
using namespace std::chrono_literals;

namespace {

// The refresh endpoint hands out this pair. articlesFor accepts its access token and no other, so
// a listing can succeed only when the result of a refresh was really put to use.
const Json newTokens{{"access_token", "new-access"}, {"refresh_token", "new-refresh"}};

// Gives an address where a connection is refused: it listens on port 0, which lets the system pick
// a free port, notes the number and stops listening again.
QUrl refusedUrl()
{
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("cannot listen");
    // Read before close(), because serverPort() returns 0 once the server no longer listens.
    const quint16 port = closed.serverPort();
    closed.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

// A QCoro::Task starts running when its coroutine is called, so both listings are already under
// way when they arrive here. Awaiting them one after the other therefore collects the results
// without putting the requests in sequence. The tasks are taken by value so that they live in this
// coroutine's frame until it ends.
QCoro::Task<> both(QCoro::Task<QList<Article>> first, QCoro::Task<QList<Article>> second)
{
    co_await first;
    co_await second;
}

// Answers 200 to the new access token and 401 to any other.
Reply articlesFor(const RecordedRequest &request)
{
    if (request.header("authorization") == "Bearer new-access")
        return Reply::json(200, Json::array());
    return Reply::json(401, Json{{"detail", "invalid_token"}});
}

} // namespace

// Each test gets its own server, preferences file and secure store from init(), then calls
// loadSettings() to sign in. Routes are registered on m_server per test, and the outcome is
// checked on three sides: the requests the server recorded, the getters of AppSettings and the raw
// contents of m_secure.
class TestSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds init() and cleanup() by name and runs them around every test function, and
    // around each row of a data-driven one.
    void init();
    void cleanup();
    void concurrentUnauthorizedAnswersShareOneRefresh();
    void refreshRefusedClearsTheSession();
    // The _data suffix ties this slot to the test of the same name: it fills the table, and the
    // test then runs once per row.
    void otherRefreshFailuresKeepTheSession_data();
    void otherRefreshFailuresKeepTheSession();
    void refreshNeedsARefreshToken();
    void aSessionEndedDuringTheRefreshStaysEnded();
    void apiClientNeedsASession();
    void aClientOfAnEndedSessionNeverTakesTheNextOnesTokens();

private:
    // Settings signed in to the test server with "old-access" / "old-refresh".
    void loadSettings(AppSettings::AuthApiFactory factory = AppSettings::defaultAuthApiFactory(),
                      bool withRefreshToken = true);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<HttpTestServer> m_server;
    std::shared_ptr<QSettingsPreferencesStore> m_preferences;
    // Kept by the test as well as handed to AppSettings, so that a check can look at the stored
    // tokens directly and not just at what the getters report.
    std::shared_ptr<MemorySecureStore> m_secure;
    std::unique_ptr<AppSettings> m_settings;
};

void TestSession::init()
{
    // A fresh directory means that preferences.ini does not exist yet, so no value from an earlier
    // test or row can be loaded.
    m_dir = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<HttpTestServer>();
    m_preferences = QSettingsPreferencesStore::openFile(m_dir->filePath("preferences.ini"));
    m_secure = std::make_shared<MemorySecureStore>();
}

void TestSession::cleanup()
{
    // The settings go first because they work with the preferences store and talk to the server.
    // The store goes before the directory that holds its file.
    m_settings.reset();
    m_preferences.reset();
    m_server.reset();
    m_dir.reset();
}

// Fills both stores before loading, since AppSettings::load() takes its starting state from them.
// The address goes into the preferences and the tokens into the secure store. With
// withRefreshToken false the session is still configured, but it has nothing to refresh with.
void TestSession::loadSettings(AppSettings::AuthApiFactory factory, bool withRefreshToken)
{
    m_preferences->setString(SettingsKeys::serverUrl, m_server->url("/api/").toString());
    m_secure->values.insert(SettingsKeys::token, "old-access");
    if (withRefreshToken)
        m_secure->values.insert(SettingsKeys::refreshToken, "old-refresh");
    m_settings = velmo::test::waitFor(AppSettings::load(m_preferences, m_secure, std::move(factory)));
    QVERIFY(m_settings->isConfigured());
}

// Two listings sent with "old-access" are both answered 401 and must wait for the same refresh.
// The expected traffic is 2 refused listings, 1 refresh and 2 repeated listings.
void TestSession::concurrentUnauthorizedAnswersShareOneRefresh()
{
    loadSettings();
    m_server->onRequest("GET", "/api/articles", articlesFor);
    // Slow enough that both 401 answers are in before the refresh ends.
    m_server->on("POST", "/api/auth/refresh", Reply::json(200, newTokens).withDelay(200ms));

    // The client is made once and kept for the whole test. It starts with the address and token of
    // the session and must show the new token later without being made again.
    const std::unique_ptr<ApiClient> client = m_settings->apiClient();
    QCOMPARE(client->baseUrl(), m_server->url("/api/"));
    QCOMPARE(client->token(), "old-access");
    QSignalSpy changed(m_settings.get(), &AppSettings::changed);
    velmo::test::waitFor(both(client->listArticles(), client->listArticles()));

    QCOMPARE(m_server->count("POST", "/api/auth/refresh"), 1);
    QVERIFY(m_server->requests("POST", "/api/auth/refresh").first().json() == Json({{"refresh_token", "old-refresh"}}));
    const auto listings = m_server->requests("GET", "/api/articles");
    // Two first attempts plus two repeats. The repeats are the entries at index 2 and 3, because
    // neither can be sent before the delayed refresh has delivered the token they carry.
    QCOMPARE(listings.size(), 4);
    QCOMPARE(listings[2].header("authorization"), QByteArray("Bearer new-access"));
    QCOMPARE(listings[3].header("authorization"), QByteArray("Bearer new-access"));

    // The new pair is the session now, in memory and in the secure store.
    QCOMPARE(m_settings->accessToken(), std::optional<QString>("new-access"));
    QCOMPARE(m_settings->refreshToken(), std::optional<QString>("new-refresh"));
    QCOMPARE(m_secure->values.value(SettingsKeys::token), "new-access");
    QCOMPARE(m_secure->values.value(SettingsKeys::refreshToken), "new-refresh");
    // Asks for at least one notification and leaves the exact number open.
    QVERIFY(!changed.isEmpty());
    QCOMPARE(client->token(), "new-access");

    // The flight is over: a later refresh sends a new request with the new refresh token.
    QVERIFY(velmo::test::waitFor(m_settings->tryRefreshSession()));
    QCOMPARE(m_server->count("POST", "/api/auth/refresh"), 2);
    // The refresh token is replaced along with the access token: sending "old-refresh" again here
    // would mean that only half of the pair had been taken over.
    QVERIFY(m_server->requests("POST", "/api/auth/refresh").last().json() == Json({{"refresh_token", "new-refresh"}}));
}

// The listing is answered 401 and so is the refresh it triggers. A 401 from the refresh endpoint
// ends the session, and the caller of listArticles() gets an ApiException.
void TestSession::refreshRefusedClearsTheSession()
{
    loadSettings();
    m_server->onRequest("GET", "/api/articles", articlesFor);
    m_server->on("POST", "/api/auth/refresh", Reply::json(401, Json{{"detail", "invalid_token"}}));

    const std::unique_ptr<ApiClient> client = m_settings->apiClient();
    QSignalSpy changed(m_settings.get(), &AppSettings::changed);
    try {
        velmo::test::waitFor(client->listArticles());
        QFAIL("expected an ApiException");
    } catch (const ApiException &e) {
        // Both routes answer with this status and detail, so the two checks hold whichever of the
        // answers the exception carries.
        QCOMPARE(e.status(), std::optional<int>(401));
        QCOMPARE(e.detail(), "invalid_token");
    }
    // Without a new token the listing is not repeated.
    QCOMPARE(m_server->count("GET", "/api/articles"), 1);
    QVERIFY(!m_settings->isConfigured());
    QCOMPARE(m_settings->accessToken(), std::nullopt);
    QCOMPARE(m_settings->refreshToken(), std::nullopt);
    QVERIFY(!m_secure->values.contains(SettingsKeys::token));
    QVERIFY(!m_secure->values.contains(SettingsKeys::refreshToken));
    // The address outlives the session. isConfigured() is false all the same, so an address
    // without a token does not count as signed in.
    QCOMPARE(m_settings->serverUrl(), std::optional<QUrl>(m_server->url("/api/")));
    QVERIFY(!changed.isEmpty());
}

void TestSession::otherRefreshFailuresKeepTheSession_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("server error") << "500";
    QTest::newRow("server unreachable") << "offline";
    QTest::newRow("malformed answer") << "malformed";
}

void TestSession::otherRefreshFailuresKeepTheSession()
{
    QFETCH(QString, situation);
    AppSettings::AuthApiFactory factory = AppSettings::defaultAuthApiFactory();
    // This factory ignores the address it is given and points the refresh at a closed port, while
    // m_server itself keeps running. It has to be chosen before loadSettings(), which passes it on
    // to load().
    if (situation == "offline")
        factory = [](const QUrl &) { return std::make_unique<AuthApi>(refusedUrl()); };
    loadSettings(factory);
    // The "offline" row also registers the answer in the else branch, but its refresh goes to the
    // closed port and never asks for it. That answer has an access token and no refresh token,
    // which makes it malformed despite the status 200.
    if (situation == "500")
        m_server->on("POST", "/api/auth/refresh", Reply::json(500, Json{{"detail", "database_unavailable"}}));
    else
        m_server->on("POST", "/api/auth/refresh", Reply::json(200, Json{{"access_token", "only-one"}}));

    if (situation == "malformed") {
        // Not a server failure: the type error reaches the caller, and nothing changes.
        QVERIFY_THROWS_EXCEPTION(DecodeError, velmo::test::waitFor(m_settings->tryRefreshSession()));
    } else {
        // A server error and a refused connection are reported as false, not as an exception.
        QVERIFY(!velmo::test::waitFor(m_settings->tryRefreshSession()));
    }
    QVERIFY(m_settings->isConfigured());
    // For the malformed row this also shows that "only-one" was not taken over from the incomplete
    // answer.
    QCOMPARE(m_settings->accessToken(), std::optional<QString>("old-access"));
    QCOMPARE(m_settings->refreshToken(), std::optional<QString>("old-refresh"));
    QCOMPARE(m_secure->values.value(SettingsKeys::token), "old-access");
    // The failed flight does not stick: the next attempt asks the server again.
    if (situation != "offline") {
        // Registering the route again puts a good answer in place of the failing one. The
        // "offline" row is left out because its factory would still lead to the closed port.
        m_server->on("POST", "/api/auth/refresh", Reply::json(200, newTokens));
        QVERIFY(velmo::test::waitFor(m_settings->tryRefreshSession()));
        QCOMPARE(m_settings->accessToken(), std::optional<QString>("new-access"));
    }
}

// With no refresh token stored, the 401 goes straight to the caller and the refresh endpoint is
// not asked.
void TestSession::refreshNeedsARefreshToken()
{
    loadSettings(AppSettings::defaultAuthApiFactory(), false);
    m_server->onRequest("GET", "/api/articles", articlesFor);
    const std::unique_ptr<ApiClient> client = m_settings->apiClient();
    try {
        velmo::test::waitFor(client->listArticles());
        QFAIL("expected an ApiException");
    } catch (const ApiException &e) {
        QCOMPARE(e.status(), std::optional<int>(401));
    }
    QCOMPARE(m_server->count("POST", "/api/auth/refresh"), 0);
    QVERIFY(m_settings->isConfigured()); // no refresh was refused: the session stays
}

// The order is what matters: the refresh request is at the server, the session is cleared during
// the 300 ms delay, and then a valid new pair arrives. That pair must be dropped, so the refresh
// returns false although the server answered 200.
void TestSession::aSessionEndedDuringTheRefreshStaysEnded()
{
    loadSettings();
    m_server->on("POST", "/api/auth/refresh", Reply::json(200, newTokens).withDelay(300ms));
    auto refreshing = m_settings->tryRefreshSession();
    // Makes sure that the refresh is in flight before the sign-out. Without this wait the session
    // could end before the request was sent, which is a different case.
    QVERIFY(m_server->waitForRequests(1));
    velmo::test::waitFor(m_settings->clearSession()); // the user signs out meanwhile
    // The task is moved because QCoro::Task cannot be copied.
    QVERIFY(!velmo::test::waitFor(std::move(refreshing)));
    QVERIFY(!m_settings->isConfigured());
    QCOMPARE(m_settings->accessToken(), std::nullopt);
    QVERIFY(!m_secure->values.contains(SettingsKeys::token));
}

void TestSession::apiClientNeedsASession()
{
    loadSettings();
    velmo::test::waitFor(m_settings->clearSession());
    // apiClient() is a plain call and not a task, so the exception comes out of it directly
    // without waitFor.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, m_settings->apiClient());
}

// A client made for one account (a sync pass still running after its sign-out) is answered 401 once
// another account has signed in: it must neither refresh with the new refresh token nor repeat its
// request with the new access token, and a closed client asks nobody at all.
void TestSession::aClientOfAnEndedSessionNeverTakesTheNextOnesTokens()
{
    loadSettings();
    // Accepts the second account's token alone. If the first account's client borrowed it, the
    // listing would succeed and the test would stop at QFAIL.
    m_server->onRequest("GET", "/api/articles", [](const RecordedRequest &request) {
        return request.header("authorization") == "Bearer b-access"
            ? Reply::json(
                200, Json::array({Json{{"id", "b1"}, {"filename", "b.pdf"}, {"status", "queued"}, {"created_at", 1}}}))
            : Reply::json(401, Json{{"detail", "invalid_token"}});
    });
    // A refresh would succeed if it were asked for, so a wrong one shows up in the request count
    // and in the second account's tokens.
    m_server->on("POST", "/api/auth/refresh", Reply::json(200, newTokens));

    // Both clients are made while the first session is alive. One stays open past its end, the
    // other is closed beforehand.
    const std::unique_ptr<ApiClient> ofA = m_settings->apiClient();
    const std::unique_ptr<ApiClient> closed = m_settings->apiClient();
    closed->close();
    velmo::test::waitFor(m_settings->clearSession());
    // The address is the same as before, so the two sessions differ in their tokens and not in
    // their server.
    velmo::test::waitFor(m_settings->setServer(m_server->url("/api/"), "b-access", QStringLiteral("b-refresh")));

    for (ApiClient *client : {ofA.get(), closed.get()}) {
        try {
            velmo::test::waitFor(client->listArticles());
            QFAIL("expected an ApiException");
        } catch (const ApiException &e) {
            // A client that reached the server reports 401; one that sent nothing has no status to
            // report.
            QVERIFY(e.status() == std::optional<int>(401) || !e.status());
        }
    }
    QCOMPARE(m_server->count("POST", "/api/auth/refresh"), 0);
    for (const RecordedRequest &request : m_server->requests("GET", "/api/articles"))
        QCOMPARE(request.header("authorization"), QByteArray("Bearer old-access"));
    QCOMPARE(m_server->count("GET", "/api/articles"), 1); // the closed client sent nothing
    QCOMPARE(m_settings->accessToken(), std::optional<QString>("b-access"));
    QCOMPARE(m_settings->refreshToken(), std::optional<QString>("b-refresh"));

    // The new session's own client works as before.
    const std::unique_ptr<ApiClient> ofB = m_settings->apiClient();
    // The size 1 is the article "b1", which the route returns for "b-access".
    QCOMPARE(velmo::test::waitFor(ofB->listArticles()).size(), 1);
}

// Runs the tests with a QCoreApplication: an event loop for network and signals, but no GUI.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
