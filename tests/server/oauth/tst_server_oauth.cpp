// Sign-in with outside providers on the real server against a stand-in OpenID Connect provider on
// 127.0.0.1: the configuration file, the flow from the authorize address to the session, the
// account rules, every refusal (replays, wrong verifier, expiry, forged ID tokens, rate limits),
// the development sign-in, and the whole flow through the application's OAuthCoordinator.

#include "data/auth_api.h"
#include "data/oauth_pkce.h"
#include "fake_oidc_provider.h"
#include "oauth/oauth_config.h"
#include "platform/memory_secure_store.h"
#include "platform/qsettings_preferences_store.h"
#include "server_fixture.h"
#include "state/oauth_coordinator.h"
#include "state/settings.h"
#include "task_wait.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

using namespace velmo;
using velmo::test::FakeOidcProvider;
using velmo::test::Forgery;
using velmo::test::HttpResult;
using velmo::test::ServerFixture;

namespace {

// Milliseconds, the unit of ServerFixture::advance() in these tests: 15 * minute + 1000 is 901
// 000, one second more than fifteen minutes.
constexpr qint64 minute = 60'000;
const QString secret = QStringLiteral("google-secret-6f1d2c");

// Every log line of the test program, to prove that no secret or code is written.
QStringList &logLines()
{
    // A local static is built on first use, so recordLog() can append whenever a message arrives.
    // The list grows over the whole program; a test that wants only its own lines clears it first.
    static QStringList lines;
    return lines;
}
QtMessageHandler previousHandler = nullptr;
void recordLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    logLines().append(message);
    previousHandler(type, context, message);
}

QString percent(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// One sign-in attempt as the application sees it. Each object generates its own state, verifier
// and challenge, and since the server accepts a state for one attempt only, every new attempt in a
// test needs a new Flow. A provider other than Google must be set before signIn().
struct Flow
{
    OAuthPkce pkce = OAuthPkce::generate();
    QString provider = QStringLiteral("google");
    QUrl signInAddress;
    HttpResult page; // what the browser shows at the end
    // Empty when the page carries no link, which is how the refusal tests see that no code was
    // handed out.
    QString linkCode; // the code of the velmo:// link on that page
};

} // namespace

// init() makes a new directory and a new provider for every test and data row, but no server: each
// test calls startServer() itself, because the configuration differs and is read once at that
// point. Provider switches such as `deny` or `forgery` may still be changed while the server runs.
class TestServerOAuth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void configurationFile_data();
    void configurationFile();
    void providersAndAuthorize();
    void newAccountThenReturningAccount();
    void emailRules();
    void providerRefusals();
    void replaysAreRefused();
    void resultsExpire();
    void forgedIdTokens_data();
    void forgedIdTokens();
    void appleFormPostAndClientAssertion();
    void orcidWithoutIdToken();
    void rateLimits();
    void developmentSignIn();
    void endToEndThroughTheCoordinator_data();
    void endToEndThroughTheCoordinator();

private:
    // Writes a configuration file for the stand-in and loads it as the server would.
    server::OAuthConfig configFor(const QStringList &providers);
    // `more` runs after the loaded OAuth settings are in place, so it can change single values of
    // them, as rateLimits() does.
    void startServer(const QStringList &providers = {QStringLiteral("google")},
        const std::function<void(server::ServerConfig &)> &more = {});
    HttpResult authorize(const QString &provider, const QString &state, const QString &challenge,
        const QString &redirect = QStringLiteral("velmo://oauth/callback"));
    // The browser: opens the sign-in address, follows the provider back to the server (posting
    // Apple's form), and answers the final page.
    HttpResult browse(const QUrl &address);
    // Goes from the authorize request to the final page and fills in the flow. A sign-in that the
    // provider or the server refuses is not a failure here: only the authorize answer must be 200,
    // and the caller judges `page` and `linkCode`.
    void signIn(Flow &flow);
    // An empty verifier means the flow's own; another value plays a client that did not start the
    // attempt.
    HttpResult exchange(const Flow &flow, const QString &code, const QString &verifier = {});
    // The application's poll, keyed by its own state and not by the one the provider sees. Reading
    // does not use up the code: the tests get 202 before the provider answers, then the same code
    // repeatedly, and 404 once it is exchanged or expired.
    HttpResult result(const Flow &flow)
    {
        return m_server->get(QStringLiteral("/auth/oauth/result?state=") + flow.pkce.state);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeOidcProvider> m_provider;
    std::unique_ptr<ServerFixture> m_server;
    QByteArray m_appleKey;
    QNetworkAccessManager m_browser;
};

void TestServerOAuth::initTestCase()
{
    // Installed before the first server starts. The handler returned here is the one recordLog()
    // forwards to.
    previousHandler = qInstallMessageHandler(recordLog);
    m_appleKey = FakeOidcProvider::newEcKeyPem();
}

// Qt Test calls this before every test function and every data row, so request counters, issued
// codes and provider switches start afresh and expectations such as `tokenRequests` being 1 hold.
void TestServerOAuth::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_provider = std::make_unique<FakeOidcProvider>();
    // The secret-based client is the default; the Apple test replaces it with setAppleClient().
    m_provider->setClient(QStringLiteral("velmo-client"), secret);
}

// Runs after failed tests too. The server goes first because its configuration points at the
// provider's address and at files in the directory, so neither disappears under a running server.
void TestServerOAuth::cleanup()
{
    m_server.reset();
    m_provider.reset();
    m_dir.reset();
}

server::OAuthConfig TestServerOAuth::configFor(const QStringList &providers)
{
    QFile secretFile(m_dir->filePath(QStringLiteral("client.secret")));
    secretFile.open(QIODevice::WriteOnly);
    // The file ends with a newline, as a hand-edited one would, while the provider knows the
    // secret without it. Sign-ins therefore succeed only if the newline is not sent along.
    secretFile.write(secret.toUtf8() + "\n");
    secretFile.close();
    QFile keyFile(m_dir->filePath(QStringLiteral("AuthKey_K1.p8")));
    keyFile.open(QIODevice::WriteOnly);
    keyFile.write(m_appleKey);
    keyFile.close();
    Json all = Json::object();
    for (const QString &p : providers) {
        Json entry{{"client_id", "velmo-client"}, {"issuer", json::toStd(m_provider->issuer())}};
        // Apple has no fixed secret: team id, key id and private key take its place, and TEAM1 and
        // K1 must match the values in the Apple test. Both files are named without a directory and
        // lie beside oauth.json.
        if (p == QLatin1String("apple")) {
            entry["team_id"] = "TEAM1";
            entry["key_id"] = "K1";
            entry["private_key_file"] = "AuthKey_K1.p8";
        } else {
            entry["client_secret_file"] = "client.secret";
        }
        all[json::toStd(p)] = entry;
    }
    QFile config(m_dir->filePath(QStringLiteral("oauth.json")));
    config.open(QIODevice::WriteOnly);
    config.write(json::dump(Json{{"providers", all}}));
    // Closing flushes the text to disk; the loader opens the file by name and would otherwise find
    // it incomplete.
    config.close();
    config.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    server::OAuthConfig loaded;
    QString error;
    // QVERIFY returns without a value and so cannot stand in a function with a result. A
    // configuration that fails to load ends the whole program instead, with the loader's message.
    if (!server::loadOAuthConfigFile(config.fileName(), loaded, &error))
        qFatal("%s", qPrintable(error));
    return loaded;
}

void TestServerOAuth::startServer(const QStringList &providers, const std::function<void(server::ServerConfig &)> &more)
{
    const server::OAuthConfig oauth = configFor(providers);
    // A second call in the same test replaces the server; the new one is built before the old one
    // is destroyed. The lambda captures locals by reference, so it must run before startServer()
    // returns.
    m_server = std::make_unique<ServerFixture>([&](server::ServerConfig &config) {
        config.oauth = oauth;
        if (more)
            more(config);
    });
}

HttpResult TestServerOAuth::authorize(
    const QString &provider, const QString &state, const QString &challenge, const QString &redirect)
{
    // All four values go into a single arg() call, which replaces the markers in one pass. In a
    // chain of calls, the "%3A" and "%2F" of an encoded redirect would be taken for the markers %3
    // and %2.
    return m_server->get(QStringLiteral("/auth/oauth/%1/authorize?redirect_uri=%2&state=%3&code_challenge=%4")
                             .arg(provider, percent(redirect), percent(state), percent(challenge)));
}

// For Google and ORCID a single GET is enough: redirects lead through the provider back to the
// server's callback. For Apple the GET ends at a page whose script would submit a form, and the
// rest of the method does that by hand.
HttpResult TestServerOAuth::browse(const QUrl &address)
{
    HttpResult page = velmo::test::httpCall(m_browser, address.toString(QUrl::FullyEncoded), "GET");
    const QString html = QString::fromUtf8(page.body);
    static const QRegularExpression formRe(QStringLiteral("<form method=\"post\" action=\"([^\"]+)\">"));
    const QRegularExpressionMatch form = formRe.match(html);
    // Both signs are required; any other page, error pages included, is already the final one and
    // is returned as it is.
    if (!form.hasMatch() || !html.contains(QLatin1String("type=\"hidden\"")))
        return page;
    // Apple's page posts its answer to the callback.
    static const QRegularExpression inputRe(QStringLiteral("name=\"([^\"]+)\" value=\"([^\"]*)\""));
    // Collects the name and value pairs in page order. A value may be empty; the pattern relies on
    // `value` directly following `name`.
    QStringList fields;
    for (const QRegularExpressionMatch &m : inputRe.globalMatch(html)) {
        QString value = m.captured(2);
        // The ampersand is decoded last. "&amp;quot;" stands for the text "&quot;" and comes out
        // so; in the opposite order it would be decoded twice and end as a bare quote.
        value.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&amp;"), QLatin1String("&"));
        // Encoding name and value separately keeps an "&", "=" or "+" inside a value, such as one
        // holding JSON, from splitting the field or turning into a space.
        fields.append(percent(m.captured(1)) + u'=' + percent(value));
    }
    QString action = form.captured(1);
    action.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return velmo::test::httpCall(
        m_browser, action, "POST", fields.join(u'&').toUtf8(), {}, "application/x-www-form-urlencoded");
}

// The checks return from this helper only, not from the calling test. After a failure here the
// test goes on with an empty page and link code.
void TestServerOAuth::signIn(Flow &flow)
{
    const HttpResult asked = authorize(flow.provider, flow.pkce.state, flow.pkce.challenge);
    QCOMPARE(asked.status, 200);
    flow.signInAddress = QUrl(json::toQString(asked.json()["url"].get<std::string>()));
    flow.page = browse(flow.signInAddress);
    // The link is matched as it stands in the HTML, where the "&" before `state` is written
    // "&amp;". The first group allows "%" because the code may be percent-encoded, and is decoded
    // below.
    static const QRegularExpression linkRe(
        QStringLiteral("velmo://oauth/callback\\?code=([A-Za-z0-9_%-]+)&amp;state=([^\"]+)\""));
    const QRegularExpressionMatch link = linkRe.match(QString::fromUtf8(flow.page.body));
    flow.linkCode = link.hasMatch() ? QUrl::fromPercentEncoding(link.captured(1).toLatin1()) : QString();
    // The link must carry the application's state, not the one the server made for the provider;
    // by it the application recognises its own attempt.
    if (link.hasMatch())
        QCOMPARE(link.captured(2), flow.pkce.state);
}

HttpResult TestServerOAuth::exchange(const Flow &flow, const QString &code, const QString &verifier)
{
    // The provider is named by the path, everything else by the body. The state is sent along
    // because a code is valid only together with the attempt it came from.
    return m_server->send("POST", QStringLiteral("/auth/oauth/") + flow.provider,
        Json{{"code", json::toStd(code)}, {"redirect_uri", "velmo://oauth/callback"},
            {"code_verifier", json::toStd(verifier.isEmpty() ? flow.pkce.verifier : verifier)},
            {"state", json::toStd(flow.pkce.state)}});
}

// ---------------------------------------------------------------------------------------------

void TestServerOAuth::configurationFile_data()
{
    // Each row is a complete file with one mistake, and `complaint` is a part of the message that
    // names it. The word s3cr3t stands in the rows that have a secret, so that configurationFile()
    // can look for it in the message.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("unknown provider") << QByteArray(
        R"({"providers":{"github":{"client_id":"x","client_secret":"s3cr3t"}}})")
                                      << "provider \"github\"";
    QTest::newRow("no client id") << QByteArray(R"({"providers":{"google":{"client_secret":"s3cr3t"}}})")
                                  << "\"client_id\" is required";
    QTest::newRow("no secret") << QByteArray(R"({"providers":{"orcid":{"client_id":"APP-1"}}})")
                               << "client_secret_file";
    // A client secret is given but is no substitute for Apple's private key, so the complaint must
    // be about the key file.
    QTest::newRow("Apple without its key") << QByteArray(
        R"({"providers":{"apple":{"client_id":"a","team_id":"T","key_id":"K","client_secret":"s3cr3t"}}})")
                                           << "private_key_file";
    // The entry is otherwise complete, which leaves the plain HTTP address as the only reason for
    // refusal.
    QTest::newRow("plain HTTP endpoint") << QByteArray(
        R"({"providers":{"google":{"client_id":"a","client_secret":"s3cr3t","token_endpoint":"http://evil.example/token"}}})")
                                         << "\"token_endpoint\" must be an https address";
    // The parser stumbles over the secret's own line here. An error message that quoted the input
    // would leak it and fail the test.
    QTest::newRow("not JSON") << QByteArray("client_secret = s3cr3t") << "the file invalid JSON";
}

// A wrong file is refused with a message that names the problem and never the secret.
void TestServerOAuth::configurationFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, complaint);
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("oauth.json")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    server::OAuthConfig config;
    QString error;
    QVERIFY(!server::loadOAuthConfigFile(f.fileName(), config, &error));
    QVERIFY2(error.contains(complaint), qPrintable(error));
    QVERIFY(!error.contains(QLatin1String("s3cr3t")));
}

void TestServerOAuth::providersAndAuthorize()
{
    // ORCID is left out on purpose: it must still be listed, as false, and must answer
    // oauth_not_configured both at the start and at the exchange.
    startServer({QStringLiteral("google"), QStringLiteral("apple")});
    QCOMPARE_JSON(m_server->get(QStringLiteral("/auth/providers")).json(),
        (Json{{"google", true}, {"apple", true}, {"orcid", false}}));

    const OAuthPkce pkce = OAuthPkce::generate();
    QCOMPARE(authorize(QStringLiteral("orcid"), pkce.state, pkce.challenge).detail(),
        QStringLiteral("oauth_not_configured"));
    // The code "x" was never issued, yet the answer names the missing configuration: that check
    // comes before the code is looked up.
    QCOMPARE(exchange(Flow{pkce, QStringLiteral("orcid")}, QStringLiteral("x")).detail(),
        QStringLiteral("oauth_not_configured"));

    // Only the application's own link may receive the result; state and challenge must be of its kind.
    const struct
    {
        // Each row spoils one value and keeps the other two valid: a foreign address, a path that
        // only begins like the link, a state too short, a state with forbidden characters, a
        // padded challenge, and the verifier where the challenge belongs.
        QString redirect, state, challenge;
    } wrong[] = {{QStringLiteral("https://evil.example/callback"), pkce.state, pkce.challenge},
        {QStringLiteral("velmo://oauth/callback/../x"), pkce.state, pkce.challenge},
        {QStringLiteral("velmo://oauth/callback"), QStringLiteral("short"), pkce.challenge},
        {QStringLiteral("velmo://oauth/callback"), pkce.state + QStringLiteral("<>"), pkce.challenge},
        {QStringLiteral("velmo://oauth/callback"), pkce.state, pkce.challenge + u'='},
        {QStringLiteral("velmo://oauth/callback"), pkce.state, pkce.verifier}};
    for (const auto &w : wrong)
        QCOMPARE(authorize(QStringLiteral("google"), w.state, w.challenge, w.redirect).detail(),
            QStringLiteral("oauth_invalid"));

    // Uses the state that several refused requests above already carried. Getting 200 shows that a
    // refused request does not claim its state.
    const HttpResult asked = authorize(QStringLiteral("google"), pkce.state, pkce.challenge);
    QCOMPARE(asked.status, 200);
    const QUrl url(json::toQString(asked.json()["url"].get<std::string>()));
    QCOMPARE(url.toString(QUrl::RemoveQuery), m_provider->issuer() + QStringLiteral("/authorize"));
    const QUrlQuery q(url);
    QCOMPARE(q.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
    QCOMPARE(q.queryItemValue(QStringLiteral("client_id")), QStringLiteral("velmo-client"));
    // Fully decoded, because the address has to be compared with its plain form and not with an
    // encoded one.
    QCOMPARE(q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
        m_server->baseUrl() + QStringLiteral("/auth/oauth/google/callback"));
    QCOMPARE(q.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded), QStringLiteral("openid email profile"));
    // The provider gets the server's own state and nonce (256 bits each), not the application's.
    const QString state = q.queryItemValue(QStringLiteral("state"));
    // 32 random bytes in base64url without padding take 43 characters: 256 bits at 6 bits each is
    // 42.67, rounded up.
    QCOMPARE(state.size(), 43);
    QVERIFY(state != pkce.state);
    QCOMPARE(q.queryItemValue(QStringLiteral("nonce")).size(), 43);
    QVERIFY(!asked.body.contains(secret.toUtf8()));
    // Apple answers with a form post.
    const OAuthPkce other = OAuthPkce::generate();
    const QUrlQuery apple(QUrl(json::toQString(
        authorize(QStringLiteral("apple"), other.state, other.challenge).json()["url"].get<std::string>())));
    QCOMPARE(apple.queryItemValue(QStringLiteral("response_mode")), QStringLiteral("form_post"));
}

void TestServerOAuth::newAccountThenReturningAccount()
{
    // Drops the lines of earlier tests, so that the search at the end covers this test's traffic
    // from the server's start on.
    logLines().clear();
    startServer();
    Flow first;
    signIn(first);
    QCOMPARE(first.page.status, 200);
    QVERIFY(first.page.headers.value("content-type").contains("text/html"));
    QVERIFY(first.page.body.contains("You can return to Velmo"));
    QCOMPARE(first.page.headers.value("referrer-policy"), QByteArray("no-referrer"));
    QVERIFY(!first.linkCode.isEmpty());
    // The poll gives the same one-time code as the link.
    const HttpResult polled = result(first);
    QCOMPARE(polled.status, 200);
    QCOMPARE_JSON(polled.json(), (Json{{"code", json::toStd(first.linkCode)}, {"error", nullptr}}));

    const HttpResult tokens = exchange(first, first.linkCode);
    QCOMPARE(tokens.status, 200);
    const QString access = json::toQString(tokens.json()["access_token"].get<std::string>());
    QVERIFY(tokens.json()["refresh_token"].is_string());
    Json me = m_server->get(QStringLiteral("/me"), access).json();
    // Kept to tell "the same account" from "a new account" after the second and the third sign-in.
    const Json id = me["id"];
    QCOMPARE_JSON(me["email"], "ana@example.org");
    QCOMPARE_JSON(me["name"], "Ana Lima");
    QCOMPARE_JSON(me["has_password"], false);
    QCOMPARE_JSON(me["email_verified"], true);
    QCOMPARE_JSON(me["terms_required"], true);
    QCOMPARE_JSON(me["terms_accepted_version"], nullptr);
    // After the exchange the result is gone.
    QCOMPARE(result(first).status, 404);

    // The account has no password to sign in with.
    QCOMPARE(
        m_server
            ->send("POST", QStringLiteral("/auth/login"), Json{{"email", "ana@example.org"}, {"password", "whatever1"}})
            .detail(),
        QStringLiteral("oauth_only_account"));
    QCOMPARE(m_server->send("POST", QStringLiteral("/me/terms"), Json{{"version", "2026-11"}}, access).status, 200);

    // The same identity signs in to the same account, terms accepted.
    Flow second;
    // The provider's user is unchanged, so subject 1001 comes back under a new state and a new
    // code. Only the identity can lead to the same account.
    signIn(second);
    const HttpResult again = exchange(second, second.linkCode);
    QCOMPARE(again.status, 200);
    me = m_server->get(QStringLiteral("/me"), json::toQString(again.json()["access_token"].get<std::string>())).json();
    QCOMPARE_JSON(me["id"], id);
    QCOMPARE_JSON(me["terms_required"], false);

    // Deleting such an account needs no password; the identity goes with it.
    QCOMPARE(m_server->send("DELETE", QStringLiteral("/me"), Json::object(), access).status, 200);
    // The same subject once more. If deleting the account had left the identity behind, this
    // sign-in could not end in a fresh account with another id.
    Flow third;
    signIn(third);
    const HttpResult fresh = exchange(third, third.linkCode);
    QCOMPARE(fresh.status, 200);
    me = m_server->get(QStringLiteral("/me"), json::toQString(fresh.json()["access_token"].get<std::string>())).json();
    QVERIFY(me["id"] != id);

    // Neither the client secret, nor a state, a nonce or a code reached the log.
    const QStringList secrets{secret, first.pkce.state, first.linkCode, second.linkCode,
        QUrlQuery(first.signInAddress).queryItemValue(QStringLiteral("state")),
        QUrlQuery(first.signInAddress).queryItemValue(QStringLiteral("nonce")), QStringLiteral("provider-code-"),
        QStringLiteral("provider-access-"), access};
    // Every line is searched for every secret as a substring. The entries "provider-code-" and
    // "provider-access-" are prefixes, so one entry catches all values that begin with them,
    // whatever their number.
    for (const QString &line : logLines())
        for (const QString &s : secrets)
            QVERIFY2(!line.contains(s), qPrintable(line));
}

void TestServerOAuth::emailRules()
{
    startServer();
    // The password account must exist before the sign-in, since the conflict arises when the
    // provider reports the same verified address.
    m_server->signUp(QStringLiteral("ana@example.org"));
    // A verified address of a password account is never linked silently.
    Flow conflict;
    signIn(conflict);
    // The refusal comes only after the provider has answered, because the address is not known
    // earlier. The page and the poll both tell it, and neither gives a code.
    QCOMPARE(conflict.page.status, 400);
    QVERIFY(conflict.page.body.contains("An account with this e-mail already exists"));
    QVERIFY(conflict.linkCode.isEmpty());
    QCOMPARE_JSON(result(conflict).json(), (Json{{"code", nullptr}, {"error", "oauth_email_conflict"}}));

    // An address the provider did not verify neither conflicts nor links: the account is named by
    // the identity.
    m_provider->user.emailVerified = false;
    Flow unverified;
    signIn(unverified);
    const HttpResult tokens = exchange(unverified, unverified.linkCode);
    QCOMPARE(tokens.status, 200);
    const Json me
        = m_server->get(QStringLiteral("/me"), json::toQString(tokens.json()["access_token"].get<std::string>()))
              .json();
    // Provider name, colon and subject: with the default subject 1001 this gives "google:1001".
    // The unverified address itself is not taken over, so the password account keeps it
    // undisturbed.
    QCOMPARE_JSON(me["email"], "google:1001");

    // The e-mail only in the userinfo answer is taken from there.
    m_provider->user = {QStringLiteral("2002"), QStringLiteral("bia@example.org"), true, QStringLiteral("Bia")};
    m_provider->emailInIdToken = false;
    // The sign-ins above may have asked this endpoint too; from zero, the count below belongs to
    // this one alone.
    m_provider->userinfoRequests = 0;
    Flow userinfo;
    signIn(userinfo);
    const HttpResult second = exchange(userinfo, userinfo.linkCode);
    QCOMPARE(second.status, 200);
    QCOMPARE(m_provider->userinfoRequests, 1);
    QCOMPARE_JSON(
        m_server->get(QStringLiteral("/me"), json::toQString(second.json()["access_token"].get<std::string>()))
            .json()["email"],
        "bia@example.org");
}

void TestServerOAuth::providerRefusals()
{
    startServer();
    // Consent refused: no code is exchanged.
    m_provider->deny = true;
    Flow denied;
    // signIn() passes its own check here, because authorize still answers 200; the refusal happens
    // while the browser is at the provider.
    signIn(denied);
    QCOMPARE(denied.page.status, 403);
    QVERIFY(denied.page.body.contains("cancelled or refused"));
    QCOMPARE_JSON(result(denied).json(), (Json{{"code", nullptr}, {"error", "oauth_denied"}}));
    QCOMPARE(m_provider->tokenRequests, 0);

    // The provider refuses the code.
    m_provider->deny = false;
    m_provider->refuseCode = true;
    Flow refused;
    signIn(refused);
    // The token endpoint was asked exactly once, and the empty `lastTokenProblem` shows that the
    // client's credentials were accepted. What remains is the provider's invalid_grant, reported
    // under the same error as refused consent.
    QCOMPARE(m_provider->tokenRequests, 1);
    QCOMPARE(m_provider->lastTokenProblem, QString()); // the server sent what it must
    QCOMPARE_JSON(result(refused).json(), (Json{{"code", nullptr}, {"error", "oauth_denied"}}));
}

void TestServerOAuth::replaysAreRefused()
{
    // ORCID has to be configured for the provider case below; otherwise the answer would be
    // oauth_not_configured and would say nothing about the code's owner.
    startServer({QStringLiteral("google"), QStringLiteral("orcid")});
    Flow flow;
    // The steps of signIn() are done one by one, to look at the poll between the authorize request
    // and the provider's answer.
    const HttpResult asked = authorize(flow.provider, flow.pkce.state, flow.pkce.challenge);
    flow.signInAddress = QUrl(json::toQString(asked.json()["url"].get<std::string>()));
    // Until the provider answers, the poll hears "not ready"; a state serves one attempt.
    QCOMPARE(result(flow).status, 202);
    QCOMPARE(authorize(flow.provider, flow.pkce.state, flow.pkce.challenge).detail(), QStringLiteral("oauth_invalid"));

    // The provider's answer replayed: the second callback finds nothing and spoils nothing.
    const HttpResult toProvider
        = velmo::test::httpCall(m_browser, flow.signInAddress.toString(QUrl::FullyEncoded), "GET");
    QCOMPARE(toProvider.status, 200);
    const QString code = json::toQString(result(flow).json()["code"].get<std::string>());
    // The server's own state, read from the address sent to the provider. The callback is matched
    // by this one, while the poll uses the application's.
    const QString providerState = QUrlQuery(flow.signInAddress).queryItemValue(QStringLiteral("state"));
    const HttpResult replayed
        = m_server->get(QStringLiteral("/auth/oauth/google/callback?code=provider-code-1&state=") + providerState);
    QCOMPARE(replayed.status, 400);
    QVERIFY(replayed.body.contains("no longer valid"));
    QCOMPARE(json::toQString(result(flow).json()["code"].get<std::string>()), code);

    // A wrong verifier spends the code: it serves one exchange.
    QCOMPARE(exchange(flow, code, OAuthPkce::generate().verifier).detail(), QStringLiteral("oauth_invalid"));
    // The right verifier now, with the same code: it fails only because the attempt above already
    // spent the code.
    QCOMPARE(exchange(flow, code).detail(), QStringLiteral("oauth_invalid"));

    // The code belongs to its state, its provider and the application's link.
    for (const auto &[key, value] :
        std::initializer_list<std::pair<const char *, const char *>>{{"state", "another-state-0123456789"},
            {"redirect_uri", "https://evil.example/cb"}, {"provider", "orcid"}}) {
        // A new sign-in for each round, since a failed exchange spends its code and the next round
        // would then fail for the wrong reason.
        Flow probe;
        signIn(probe);
        Json body{{"code", json::toStd(probe.linkCode)}, {"redirect_uri", "velmo://oauth/callback"},
            {"code_verifier", json::toStd(probe.pkce.verifier)}, {"state", json::toStd(probe.pkce.state)}};
        // Comparing with a std::string compares the text and not the pointers. In the "provider"
        // round the path becomes /auth/oauth/orcid and the body stays correct; in the other two
        // the path stays google and the named body field is overwritten.
        const QString path = QStringLiteral("/auth/oauth/") + (key == std::string("provider") ? "orcid" : "google");
        if (key != std::string("provider"))
            body[key] = value;
        QCOMPARE(m_server->send("POST", path, body).detail(), QStringLiteral("oauth_invalid"));
    }

    // A good exchange works once.
    Flow next;
    signIn(next);
    QCOMPARE(exchange(next, next.linkCode).status, 200);
    QCOMPARE(exchange(next, next.linkCode).detail(), QStringLiteral("oauth_invalid"));
}

void TestServerOAuth::resultsExpire()
{
    startServer();
    Flow flow;
    signIn(flow);
    // Shows that the result was there, so the 404 after the clock moves is due to its age.
    QCOMPARE(result(flow).status, 200);
    m_server->advance(15 * minute + 1000);
    QCOMPARE(result(flow).status, 404);
    QCOMPARE(exchange(flow, flow.linkCode).detail(), QStringLiteral("oauth_invalid"));

    // A provider coming back after fifteen minutes finds the attempt gone.
    Flow late;
    const HttpResult asked = authorize(late.provider, late.pkce.state, late.pkce.challenge);
    // The clock moves between the authorize request and the visit to the provider. The provider
    // answers as usual; it is the server that no longer knows the state.
    m_server->advance(15 * minute + 1000);
    late.page = browse(QUrl(json::toQString(asked.json()["url"].get<std::string>())));
    QCOMPARE(late.page.status, 400);
    QVERIFY(late.page.body.contains("no longer valid"));
    // The late callback is refused before any code is sent to the token endpoint, so the count
    // stays at one.
    QCOMPARE(m_provider->tokenRequests, 1); // only the first sign-in's
}

void TestServerOAuth::forgedIdTokens_data()
{
    // One row for each value of Forgery except `none`; a new kind of forgery needs a row here to
    // be tested.
    QTest::addColumn<Forgery>("forgery");
    QTest::newRow("signed with another key") << Forgery::otherKey;
    QTest::newRow("unknown key id") << Forgery::unknownKid;
    QTest::newRow("unsigned (alg none)") << Forgery::algNone;
    QTest::newRow("wrong audience") << Forgery::wrongAudience;
    QTest::newRow("wrong issuer") << Forgery::wrongIssuer;
    QTest::newRow("expired") << Forgery::expired;
    QTest::newRow("wrong nonce") << Forgery::wrongNonce;
}

void TestServerOAuth::forgedIdTokens()
{
    QFETCH(Forgery, forgery);
    startServer();
    // Read when the provider makes the ID token, so it can be set on a running server. Every kind
    // must end in the same oauth_invalid, whatever check caught it.
    m_provider->forgery = forgery;
    Flow flow;
    signIn(flow);
    QCOMPARE(flow.page.status, 400);
    QVERIFY(flow.linkCode.isEmpty());
    QCOMPARE_JSON(result(flow).json(), (Json{{"code", nullptr}, {"error", "oauth_invalid"}}));
    // No account was made: the same person signs in properly afterwards as a new account.
    m_provider->forgery = Forgery::none;
    Flow proper;
    signIn(proper);
    const HttpResult tokens = exchange(proper, proper.linkCode);
    QCOMPARE(tokens.status, 200);
    QCOMPARE_JSON(
        m_server->get(QStringLiteral("/me"), json::toQString(tokens.json()["access_token"].get<std::string>()))
            .json()["terms_required"],
        true);
}

void TestServerOAuth::appleFormPostAndClientAssertion()
{
    // Replaces the secret-based client from init(). Ids and key are those configFor() writes for
    // the server; with any other the assertion would not verify.
    m_provider->setAppleClient(
        QStringLiteral("velmo-client"), QStringLiteral("TEAM1"), QStringLiteral("K1"), m_appleKey);
    // The verified flag is the text "true" and not a boolean, and the address is used only if the
    // server accepts that form. The name is empty, so the "Ana Lima" expected below can only have
    // come through the posted form.
    m_provider->user
        = {QStringLiteral("001234.abcd"), QStringLiteral("x7@privaterelay.appleid.com"), "true", QString()};
    startServer({QStringLiteral("apple")});
    Flow flow;
    flow.provider = QStringLiteral("apple");
    signIn(flow);
    QCOMPARE(m_provider->lastTokenProblem, QString()); // the ES256 assertion verified
    QCOMPARE(flow.page.status, 200);
    const HttpResult tokens = exchange(flow, flow.linkCode);
    QCOMPARE(tokens.status, 200);
    const Json me
        = m_server->get(QStringLiteral("/me"), json::toQString(tokens.json()["access_token"].get<std::string>()))
              .json();
    QCOMPARE_JSON(me["email"], "x7@privaterelay.appleid.com");
    QCOMPARE_JSON(me["name"], "Ana Lima"); // from the form, the ID token has none
}

void TestServerOAuth::orcidWithoutIdToken()
{
    m_provider->includeIdToken = false;
    m_provider->extraTokenFields = Json{{"orcid", "0000-0002-1825-0097"}, {"name", "Josiah Carberry"}};
    startServer({QStringLiteral("orcid")});
    Flow flow;
    flow.provider = QStringLiteral("orcid");
    signIn(flow);
    const HttpResult tokens = exchange(flow, flow.linkCode);
    QCOMPARE(tokens.status, 200);
    const Json me
        = m_server->get(QStringLiteral("/me"), json::toQString(tokens.json()["access_token"].get<std::string>()))
              .json();
    // The userinfo answer names another subject than the token's iD: the iD stays.
    QCOMPARE_JSON(me["email"], "orcid:0000-0002-1825-0097");
    QCOMPARE_JSON(me["name"], "Josiah Carberry");
}

void TestServerOAuth::rateLimits()
{
    startServer({QStringLiteral("google")}, [](server::ServerConfig &config) { config.oauth.requestsPerWindow = 3; });
    // Each request needs a new state, as a repeated one would be refused as invalid before the
    // limit could show.
    for (int i = 0; i < 3; ++i) {
        const OAuthPkce pkce = OAuthPkce::generate();
        QCOMPARE(authorize(QStringLiteral("google"), pkce.state, pkce.challenge).status, 200);
    }
    const OAuthPkce pkce = OAuthPkce::generate();
    const HttpResult limited = authorize(QStringLiteral("google"), pkce.state, pkce.challenge);
    QCOMPARE(limited.status, 429);
    QVERIFY(limited.detail().startsWith(QLatin1String("too_many_attempts:")));
    // The callback has its own count: the authorize limit is already used up, yet three callbacks
    // still get through to the 400 for an unknown state. Refused requests count too, so the fourth
    // gets 429.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(m_server->get(QStringLiteral("/auth/oauth/google/callback?state=x")).status, 400);
    QCOMPARE(m_server->get(QStringLiteral("/auth/oauth/google/callback?state=x")).status, 429);
    m_server->advance(10 * minute);
    // The state of the request that was limited above. It is accepted now, so being turned away
    // for the rate did not use it up.
    QCOMPARE(authorize(QStringLiteral("google"), pkce.state, pkce.challenge).status, 200);
}

void TestServerOAuth::developmentSignIn()
{
    // Outside development mode the setting does nothing.
    startServer({}, [](server::ServerConfig &config) {
        // With no provider configured and development mode off, `devSignIn` alone must neither
        // list a provider nor open the page.
        config.dev = false;
        config.oauth.devSignIn = true;
    });
    QCOMPARE_JSON(m_server->get(QStringLiteral("/auth/providers")).json(),
        (Json{{"google", false}, {"apple", false}, {"orcid", false}}));
    QCOMPARE(m_server->get(QStringLiteral("/auth/oauth/google/dev?state=x")).status, 404);

    // Replaces the first server. No provider is configured here either, so all three listed as
    // true come from the development sign-in.
    startServer({}, [](server::ServerConfig &config) { config.oauth.devSignIn = true; });
    QCOMPARE_JSON(m_server->get(QStringLiteral("/auth/providers")).json(),
        (Json{{"google", true}, {"apple", true}, {"orcid", true}}));
    Flow flow;
    flow.provider = QStringLiteral("orcid");
    const HttpResult asked = authorize(flow.provider, flow.pkce.state, flow.pkce.challenge);
    const QUrl page(json::toQString(asked.json()["url"].get<std::string>()));
    QVERIFY(page.toString().startsWith(m_server->baseUrl() + QStringLiteral("/auth/oauth/orcid/dev?state=")));
    // Called directly and not through browse(), which might submit the form by itself: the page
    // has to be inspected first and an address filled in.
    const HttpResult form = velmo::test::httpCall(m_browser, page.toString(), "GET");
    QVERIFY(form.body.contains("<title>Development sign-in (ORCID)</title>"));
    QVERIFY(form.body.contains("type=\"email\""));
    // Sends what a person would submit: the server's state from the page address and a typed
    // address, where %40 is the "@".
    const HttpResult done
        = velmo::test::httpCall(m_browser, m_server->baseUrl() + QStringLiteral("/auth/oauth/orcid/dev"), "POST",
            (QStringLiteral("state=") + QUrlQuery(page).queryItemValue(QStringLiteral("state"))
                + QStringLiteral("&email=Dev%40Example.org"))
                .toUtf8(),
            {}, "application/x-www-form-urlencoded");
    QCOMPARE(done.status, 200);
    const QString code = json::toQString(result(flow).json()["code"].get<std::string>());
    const HttpResult tokens = exchange(flow, code);
    QCOMPARE(tokens.status, 200);
    QCOMPARE_JSON(
        m_server->get(QStringLiteral("/me"), json::toQString(tokens.json()["access_token"].get<std::string>()))
            .json()["email"],
        "dev@example.org");
}

void TestServerOAuth::endToEndThroughTheCoordinator_data()
{
    QTest::addColumn<bool>("byLink");
    QTest::newRow("velmo:// link") << true;
    QTest::newRow("poll") << false;
}

// The application's OAuthCoordinator against the in-process server and the stand-in provider; the
// browser step is an HTTP client following the sign-in address.
void TestServerOAuth::endToEndThroughTheCoordinator()
{
    QFETCH(bool, byLink);
    startServer();
    // The preferences go to a file in the test's directory and the secrets to memory, so the run
    // leaves the user's own settings alone.
    const std::shared_ptr<QSettingsPreferencesStore> preferences
        = QSettingsPreferencesStore::openFile(m_dir->filePath(QStringLiteral("preferences.ini")));
    // Written before the settings are loaded, so that they start out with the address of the test
    // server.
    preferences->setString(SettingsKeys::serverUrl, m_server->baseUrl());
    const std::unique_ptr<AppSettings> settings = velmo::test::waitFor(
        AppSettings::load(preferences, std::make_shared<MemorySecureStore>(), AppSettings::defaultAuthApiFactory()));
    OAuthCoordinator coordinator(*settings);

    // The coordinator makes its own state and verifier and keeps them as the pending attempt; the
    // test sees nothing but the address to open.
    const QUrl address = velmo::test::waitFor(coordinator.startAttempt(QStringLiteral("google")));
    QVERIFY(coordinator.pending().current().has_value());
    const HttpResult page = browse(address);
    QCOMPARE(page.status, 200);
    if (byLink) {
        // Takes the whole link from the href. There "&" is written "&amp;", and left undecoded the
        // second parameter would be called "amp;state" instead of "state".
        static const QRegularExpression linkRe(QStringLiteral("href=\"(velmo://oauth/callback[^\"]+)\""));
        QString link = linkRe.match(QString::fromUtf8(page.body)).captured(1);
        link.replace(QLatin1String("&amp;"), QLatin1String("&"));
        coordinator.handleDeepLink(QUrl(link));
    } else {
        // Set before start(), so that polling runs at the short interval from the beginning and
        // the test need not wait long.
        coordinator.setPollInterval(std::chrono::milliseconds(50));
        coordinator.start();
    }
    // Both ways end with an exchange over the network. The macro keeps the event loop running, for
    // at most ten seconds, until the session's token is there.
    QTRY_VERIFY_WITH_TIMEOUT(settings->accessToken().has_value(), 10000);
    QVERIFY(!coordinator.pending().current().has_value());
    const Json me = m_server->get(QStringLiteral("/me"), *settings->accessToken()).json();
    QCOMPARE_JSON(me["email"], "ana@example.org");
    QCOMPARE_JSON(me["terms_required"], true);
    coordinator.stop();
}

// Runs on a QCoreApplication: network and event loop are needed, but no display. The .moc file is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestServerOAuth)
#include "tst_server_oauth.moc"
