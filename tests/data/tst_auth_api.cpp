// AuthApi against a real HTTP server on 127.0.0.1: requests, the decoding rules of its records,
// the "Erro " fallback with the charset rules, and oauthResult that never throws.

#include "data/auth_api.h"
#include "task_wait.h"
#include "http_test_server.h"

#include <QTcpServer>
#include <QTest>

#include <functional>

using namespace velmo;
using velmo::test::HttpTestServer;
using velmo::test::RecordedRequest;
using velmo::test::Reply;
using namespace std::chrono_literals;

using AuthCall = std::function<void(AuthApi &)>;
// Lets a test table hold a callable: addColumn<AuthCall> and QFETCH pass column values through
// Qt's meta-type system.
Q_DECLARE_METATYPE(AuthCall)

namespace {

// Shared answer for login, refresh and oauthLogin. The rows check "acc" and "ref", so changing a
// value here means changing those rows too.
const Json tokens{{"access_token", "acc"}, {"refresh_token", "ref"}, {"expires_in", 3600}};
// The smallest profile that decodes. profileDecoding copies it and writes each row's members over
// the copy, so a member added here changes what the "minimal" row proves.
const Json me{{"id", "u1"}, {"email", "ana@example.org"}, {"name", "Ana"}};

// Runs the task to its end and returns the ApiException it threw, by value so that it outlives the
// handler. An exception of another type passes through to the caller, and a task that succeeds
// ends in a runtime_error, so an unexpected success cannot pass for a failure.
template <typename T>
ApiException apiFailure(QCoro::Task<T> task)
{
    try {
        // The task is moved because a coroutine task has a single owner and cannot be copied.
        velmo::test::waitFor(std::move(task));
    } catch (const ApiException &e) {
        return e;
    }
    throw std::runtime_error("expected an ApiException");
}

// Gives an address where a connection is refused at once: it binds a port the system picks, notes
// the number and closes the listener again. This relies on no other process taking the port before
// the test connects.
QUrl refusedUrl()
{
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("cannot listen");
    // Must be read before close(): a server that is not listening reports port 0.
    const quint16 port = closed.serverPort();
    closed.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot with a partner named
// with _data runs once for each row the partner adds, and the strings given to QFETCH must equal
// the column names there.
class TestAuthApi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void operationsSendTheirRequest_data();
    void operationsSendTheirRequest();
    void errorDetailAndCharset_data();
    void errorDetailAndCharset();
    void providersAndAvatarKeepTheFallback();
    void profileDecoding_data();
    void profileDecoding();
    void tokensAndProvidersDecoding();
    void wrongSuccessShapeIsATypeError();
    void transportFailuresAreOffline();
    void oauthResultNeverThrows_data();
    void oauthResultNeverThrows();
    void authorizeUrlMustBeAWebAddress_data();
    void authorizeUrlMustBeAWebAddress();
};

// Each row pairs one client call with the exact request it must produce and the answer it gets.
// Targets are written without the "/api" prefix, which the test adds. Some lambdas also check the
// decoded result, so such a row covers both directions.
void TestAuthApi::operationsSendTheirRequest_data()
{
    QTest::addColumn<AuthCall>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body"); // exact bytes; empty for none
    // Empty means that the header must be absent, not merely blank.
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("answer");

    const QByteArray tokenAnswer = json::dump(tokens);
    const QByteArray meAnswer = json::dump(me);
    QTest::newRow("login") << AuthCall([](AuthApi &a) { QCOMPARE(velmo::test::waitFor(a.login("ana@x.org", "pw")).accessToken, "acc"); })
                           << QByteArray("POST") << QByteArray("/auth/login")
                           << QByteArray(R"({"email":"ana@x.org","password":"pw"})") << QByteArray() << tokenAnswer;
    // The arguments are email, name, password, but the body puts the password before the name;
    // bodies are compared byte for byte, so member order counts. The locale "pt" and
    // accepted_terms are sent without the caller passing them.
    QTest::newRow("register") << AuthCall([](AuthApi &a) { velmo::test::waitFor(a.registerAccount("ana@x.org", "Ana", "pw")); })
                              << QByteArray("POST") << QByteArray("/auth/register")
                              << QByteArray(R"({"email":"ana@x.org","password":"pw","name":"Ana","locale":"pt","accepted_terms":true})")
                              << QByteArray() << QByteArray(R"({"ok":true})");
    QTest::newRow("refresh") << AuthCall([](AuthApi &a) { QCOMPARE(velmo::test::waitFor(a.refresh("r1")).refreshToken, "ref"); })
                             << QByteArray("POST") << QByteArray("/auth/refresh") << QByteArray(R"({"refresh_token":"r1"})")
                             << QByteArray() << tokenAnswer;
    // A POST without data still sends "{}", and an empty 200 answer must count as success.
    QTest::newRow("logout") << AuthCall([](AuthApi &a) { velmo::test::waitFor(a.logout("acc")); }) << QByteArray("POST")
                            << QByteArray("/auth/logout") << QByteArray("{}") << QByteArray("Bearer acc") << QByteArray();
    QTest::newRow("me") << AuthCall([](AuthApi &a) { QCOMPARE(velmo::test::waitFor(a.me("acc")).name, "Ana"); })
                        << QByteArray("GET") << QByteArray("/me") << QByteArray() << QByteArray("Bearer acc") << meAnswer;
    // An argument left out is omitted from the body instead of being sent as null. This row
    // expects no "locale" member, the next one no "name".
    QTest::newRow("patchMe name only") << AuthCall([](AuthApi &a) { velmo::test::waitFor(a.patchMe("acc", QStringLiteral("Bia"))); })
                                       << QByteArray("PATCH") << QByteArray("/me") << QByteArray(R"({"name":"Bia"})")
                                       << QByteArray("Bearer acc") << meAnswer;
    QTest::newRow("patchMe locale only")
        << AuthCall([](AuthApi &a) { velmo::test::waitFor(a.patchMe("acc", std::nullopt, QStringLiteral("en"))); })
        << QByteArray("PATCH") << QByteArray("/me") << QByteArray(R"({"locale":"en"})") << QByteArray("Bearer acc") << meAnswer;
    // The DELETE carries a body even without a password: "{}" here, the password member in the
    // next row.
    QTest::newRow("deleteMe without password") << AuthCall([](AuthApi &a) { velmo::test::waitFor(a.deleteMe("acc")); })
                                               << QByteArray("DELETE") << QByteArray("/me") << QByteArray("{}")
                                               << QByteArray("Bearer acc") << QByteArray();
    QTest::newRow("deleteMe with password") << AuthCall([](AuthApi &a) { velmo::test::waitFor(a.deleteMe("acc", QStringLiteral("pw"))); })
                                            << QByteArray("DELETE") << QByteArray("/me") << QByteArray(R"({"password":"pw"})")
                                            << QByteArray("Bearer acc") << QByteArray();
    // The test server labels this answer application/json, yet the three bytes must come back as
    // they are, with no attempt to decode them.
    QTest::newRow("avatarBytes") << AuthCall([](AuthApi &a) { QCOMPARE(velmo::test::waitFor(a.avatarBytes("acc")), QByteArray("PNG")); })
                                 << QByteArray("GET") << QByteArray("/me/avatar") << QByteArray() << QByteArray("Bearer acc")
                                 << QByteArray("PNG");
    QTest::newRow("providers") << AuthCall([](AuthApi &a) { QVERIFY(velmo::test::waitFor(a.providers()).orcid); })
                               << QByteArray("GET") << QByteArray("/auth/providers") << QByteArray() << QByteArray()
                               << QByteArray(R"({"orcid":true})");
    QTest::newRow("acceptTerms") << AuthCall([](AuthApi &a) { velmo::test::waitFor(a.acceptTerms("acc", "2024-05")); })
                                 << QByteArray("POST") << QByteArray("/me/terms") << QByteArray(R"({"version":"2024-05"})")
                                 << QByteArray("Bearer acc") << meAnswer;
    QTest::newRow("forgotPassword") << AuthCall([](AuthApi &a) { velmo::test::waitFor(a.forgotPassword("ana@x.org")); })
                                    << QByteArray("POST") << QByteArray("/auth/forgot") << QByteArray(R"({"email":"ana@x.org"})")
                                    << QByteArray() << QByteArray(R"({"ok":true})");
    // The new password comes first and the token second. Both are strings, so swapped arguments
    // would compile; the expected body catches it.
    QTest::newRow("resetPassword") << AuthCall([](AuthApi &a) { velmo::test::waitFor(a.resetPassword("new-pw", "tk")); })
                                   << QByteArray("POST") << QByteArray("/auth/reset")
                                   << QByteArray(R"({"token":"tk","password":"new-pw"})") << QByteArray() << QByteArray("{}");
    // The arguments are challenge, provider, state. The provider goes into the path and the other
    // two into the query, after the redirect address, whose "://" must appear as %3A%2F%2F.
    QTest::newRow("oauthAuthorizeUrl")
        << AuthCall([](AuthApi &a) {
               QCOMPARE(velmo::test::waitFor(a.oauthAuthorizeUrl("ch-1", "google", "st-1")), QUrl("https://accounts.example/o?x=1"));
           })
        << QByteArray("GET")
        << QByteArray("/auth/oauth/google/authorize?redirect_uri=velmo%3A%2F%2Foauth%2Fcallback&state=st-1&code_challenge=ch-1")
        << QByteArray() << QByteArray() << QByteArray(R"({"url":"https://accounts.example/o?x=1"})");
    // The arguments are code, verifier, provider, state. The redirect_uri must equal the one in
    // the authorize request, since OAuth requires the two to match; here it is inside JSON and so
    // not percent-encoded.
    QTest::newRow("oauthLogin") << AuthCall([](AuthApi &a) { velmo::test::waitFor(a.oauthLogin("c1", "v1", "orcid", "st-1")); })
                                << QByteArray("POST") << QByteArray("/auth/oauth/orcid")
                                << QByteArray(R"({"code":"c1","redirect_uri":"velmo://oauth/callback","code_verifier":"v1","state":"st-1"})")
                                << QByteArray() << tokenAnswer;
    // A null "error" must decode to nullopt, the same as a missing one, or the comparison fails.
    QTest::newRow("oauthResult") << AuthCall([](AuthApi &a) {
        QCOMPARE(velmo::test::waitFor(a.oauthResult("st-1")), std::optional<OAuthResult>(OAuthResult{QStringLiteral("c1"), std::nullopt}));
    }) << QByteArray("GET") << QByteArray("/auth/oauth/result?state=st-1") << QByteArray() << QByteArray()
                                 << QByteArray(R"({"code":"c1","error":null})");
}

void TestAuthApi::operationsSendTheirRequest()
{
    QFETCH(AuthCall, call);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, answer);

    HttpTestServer server;
    // Every request is answered with 200, whatever its method or path, so a wrong request shows up
    // in the comparisons below instead of as a failed call.
    server.setFallback(Reply::bytes(200, answer, "application/json"));
    // The base address ends in a slash on purpose: the expected targets have one slash between
    // "/api" and the path, so joining must not double it.
    AuthApi api(server.url("/api/"));
    call(api);
    // A failing QCOMPARE or QVERIFY inside the row's lambda returns from the lambda only. Without
    // this check the test would go on and report follow-up failures.
    if (QTest::currentTestFailed())
        return;

    // One call makes one request, with no retry or extra lookup. This also guards first() against
    // an empty list.
    QCOMPARE(server.requests().size(), 1);
    const RecordedRequest request = server.requests().first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.target, "/api" + target);
    QCOMPARE(request.body, body);
    QCOMPARE(request.header("authorization"), authorization);
    // An absent header reads as an empty value, so the comparison above cannot tell absent from
    // blank; this one can.
    QCOMPARE(request.hasHeader("authorization"), !authorization.isEmpty());
    if (!body.isEmpty())
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
    QCOMPARE(api.avatarUrl(), server.url("/api/me/avatar"));
}

// The expected detail is the body's "detail" when that is a string, else "Erro " and the status.
// The rows vary the charset first, then the shapes that lead to the fallback.
void TestAuthApi::errorDetailAndCharset_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("detail");

    QTest::newRow("server code") << 401 << QByteArray("application/json") << QByteArray(R"({"detail":"invalid_credentials"})")
                                 << "invalid_credentials";
    QTest::newRow("JSON without charset is UTF-8")
        << 400 << QByteArray("application/json") << QStringLiteral(R"({"detail":"senha obrigatória"})").toUtf8()
        << "senha obrigatória";
    // The body is parsed as JSON although its type is text/plain, so the type does not decide
    // whether a detail is looked for. In Latin-1 the "ó" is a single byte that would be invalid as
    // UTF-8.
    QTest::newRow("charset named") << 400 << QByteArray("text/plain; charset=ISO-8859-1")
                                   << QStringLiteral(R"({"detail":"Nome obrigatório"})").toLatin1() << "Nome obrigatório";
    // The quotes are part of the header's syntax and must be removed before the charset is looked
    // up.
    QTest::newRow("quoted charset") << 400 << QByteArray("application/json; charset=\"utf-8\"")
                                    << QStringLiteral(R"({"detail":"ação"})").toUtf8() << "ação";
    // Without a known charset the bytes are read as Latin-1, so UTF-8 text comes out mangled.
    QTest::newRow("no charset, not JSON") << 400 << QByteArray("text/plain")
                                          << QStringLiteral(R"({"detail":"é"})").toUtf8()
                                          << QString::fromLatin1(QStringLiteral("é").toUtf8());
    // The body is plain ASCII, so the row shows that an unknown charset does not lose the detail,
    // not which charset takes its place.
    QTest::newRow("unknown charset") << 400 << QByteArray("application/json; charset=klingon")
                                     << QByteArray(R"({"detail":"x"})") << "x";
    // A list is valid JSON but no message: the status is used, giving "Erro 422".
    QTest::newRow("validation list") << 422 << QByteArray("application/json")
                                     << QByteArray(R"({"detail":[{"loc":["body","email"],"msg":"bad"}]})") << "Erro 422";
    QTest::newRow("html") << 502 << QByteArray("text/html") << QByteArray("<h1>Bad gateway</h1>") << "Erro 502";
    // The number is not turned into the text "5"; only a string counts as detail.
    QTest::newRow("detail number") << 500 << QByteArray("application/json") << QByteArray(R"({"detail":5})") << "Erro 500";
    QTest::newRow("empty") << 503 << QByteArray() << QByteArray() << "Erro 503";
}

void TestAuthApi::errorDetailAndCharset()
{
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, detail);

    HttpTestServer server;
    // Starting from an empty reply lets the "empty" row go out with neither a body nor a content
    // type set by the test.
    Reply reply = Reply::empty(status);
    reply.body = body;
    if (!contentType.isEmpty())
        reply.withHeader("content-type", contentType);
    server.setFallback(reply);
    AuthApi api(server.url());
    // The calls cover POST, GET and DELETE, so the same error rules must hold for each method. All
    // four have finished before the loop body first runs, because the list is built from their
    // results.
    for (const ApiException &e : {apiFailure(api.login("a", "b")), apiFailure(api.me("t")), apiFailure(api.deleteMe("t")),
                                  apiFailure(api.oauthAuthorizeUrl("c", "google", "s"))}) {
        QCOMPARE(e.status(), std::optional<int>(status));
        QCOMPARE(e.detail(), detail);
    }
}

void TestAuthApi::providersAndAvatarKeepTheFallback()
{
    HttpTestServer server;
    // The answer holds a usable detail, which these two calls must ignore: they report "Erro 500",
    // where login would report "database_unavailable".
    server.setFallback(Reply::json(500, Json{{"detail", "database_unavailable"}}));
    AuthApi api(server.url());
    for (const ApiException &e : {apiFailure(api.providers()), apiFailure(api.avatarBytes("t"))}) {
        QCOMPARE(e.status(), std::optional<int>(500));
        QCOMPARE(e.detail(), "Erro 500");
    }
    // No avatar is not an error.
    server.on("GET", "/me/avatar", Reply::json(404, Json{{"detail", "avatar_not_found"}}));
    QCOMPARE(velmo::test::waitFor(api.avatarBytes("t")), std::nullopt);
}

// In rows that are not valid the last three columns are placeholders: the test returns before it
// compares them.
void TestAuthApi::profileDecoding_data()
{
    QTest::addColumn<QByteArray>("extra"); // members merged over a minimal valid profile
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("hasPassword");
    QTest::addColumn<qint64>("quota");
    QTest::addColumn<bool>("termsRequired");

    QTest::newRow("minimal") << QByteArray("{}") << true << true << qint64(0) << false;
    QTest::newRow("has_password false") << QByteArray(R"({"has_password":false})") << true << false << qint64(0) << false;
    // The text "false" is not the boolean false, so the default of true stays.
    QTest::newRow("has_password text") << QByteArray(R"({"has_password":"false"})") << true << true << qint64(0) << false;
    QTest::newRow("quota null") << QByteArray(R"({"storage_quota_bytes":null})") << true << true << qint64(0) << false;
    // Ten times 2 to the 40th: a quota passed through a 32-bit integer would be cut.
    QTest::newRow("quota 64-bit") << QByteArray(R"({"storage_quota_bytes":10995116277760})") << true << true
                                  << qint64(10995116277760) << false;
    // A fraction is refused, not rounded to 1 or replaced by the default 0 that null gives.
    QTest::newRow("quota real") << QByteArray(R"({"storage_quota_bytes":1.5})") << false << true << qint64(0) << false;
    QTest::newRow("terms_required true") << QByteArray(R"({"terms_required":true})") << true << true << qint64(0) << true;
    QTest::newRow("terms_required text") << QByteArray(R"({"terms_required":"true"})") << true << true << qint64(0) << false;
    QTest::newRow("locale null") << QByteArray(R"({"locale":null,"email_verified":true})") << true << true << qint64(0) << false;
    QTest::newRow("locale number") << QByteArray(R"({"locale":5})") << false << true << qint64(0) << false;
    // Merging can replace a member but not remove it, so null stands in for the missing id.
    QTest::newRow("id missing") << QByteArray(R"({"id":null})") << false << true << qint64(0) << false;
    // 1.0 is a whole number in value but is parsed as a real, and the decoder goes by the JSON
    // type.
    QTest::newRow("accepted at real") << QByteArray(R"({"terms_accepted_at":1.0})") << false << true << qint64(0) << false;
}

void TestAuthApi::profileDecoding()
{
    QFETCH(QByteArray, extra);
    QFETCH(bool, valid);
    QFETCH(bool, hasPassword);
    QFETCH(qint64, quota);
    QFETCH(bool, termsRequired);

    Json json = me;
    // The variable json does not hide the namespace here, since a name before "::" is looked up
    // among namespaces and types only. The parsed object needs a name of its own because items()
    // refers to it throughout the loop.
    const Json overrides = json::parse(extra);
    for (const auto &[key, value] : overrides.items())
        json[key] = value;
    if (!valid) {
        QVERIFY_THROWS_EXCEPTION(DecodeError, MeProfile::fromJson(json));
        return;
    }
    const MeProfile profile = MeProfile::fromJson(json);
    QCOMPARE(profile.id, "u1");
    QCOMPARE(profile.hasPassword, hasPassword);
    QCOMPARE(profile.storageQuotaBytes, quota);
    QCOMPARE(profile.termsRequired, termsRequired);
    // Writing the profile out and reading it back must lose nothing that its equality compares.
    QCOMPARE(MeProfile::fromJson(profile.toJson()), profile);
}

void TestAuthApi::tokensAndProvidersDecoding()
{
    // The text "true" and the number 1 both count as false, so only apple is on.
    QCOMPARE(AuthProviders::fromJson(Json{{"google", "true"}, {"apple", true}, {"orcid", 1}}),
             (AuthProviders{false, true, false}));
    QCOMPARE(AuthProviders::fromJson(Json::object()), AuthProviders::none());
    // Only the literal true says the account is verified already.
    QVERIFY(Registration::fromJson(Json{{"email_verified", true}}).emailVerified);
    for (const Json &answer : {Json::object(), Json{{"email_verified", false}}, Json{{"email_verified", "true"}},
             Json{{"email_verified", 1}}, Json{{"email_verified", nullptr}}})
        QVERIFY2(!Registration::fromJson(answer).emailVerified, json::dump(answer).constData());

    // A null expires_in is accepted and equals tokens built without one, while the text "3600"
    // below is refused instead of converted.
    QCOMPARE(AuthTokens::fromJson(Json{{"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", nullptr}}),
             (AuthTokens{"a", "r"}));
    QVERIFY_THROWS_EXCEPTION(DecodeError, AuthTokens::fromJson(Json{{"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", "3600"}}));
    QVERIFY_THROWS_EXCEPTION(DecodeError, AuthTokens::fromJson(Json{{"access_token", "a"}}));
    QVERIFY_THROWS_EXCEPTION(DecodeError, AuthTokens::fromJson(Json{{"access_token", 1}, {"refresh_token", "r"}}));
}

// The status is 200 in each case, so the failure lies in the body and must surface as DecodeError:
// a missing member, an array in place of an object, and text that is not JSON.
void TestAuthApi::wrongSuccessShapeIsATypeError()
{
    HttpTestServer server;
    server.on("POST", "/auth/login", Reply::empty(200)); // empty object: "access_token" missing
    server.on("GET", "/me", Reply::json(200, Json::array()));
    server.on("GET", "/auth/providers", Reply::text(200, "yes"));
    AuthApi api(server.url());
    QVERIFY_THROWS_EXCEPTION(DecodeError, velmo::test::waitFor(api.login("a", "b")));
    QVERIFY_THROWS_EXCEPTION(DecodeError, velmo::test::waitFor(api.me("t")));
    QVERIFY_THROWS_EXCEPTION(DecodeError, velmo::test::waitFor(api.providers()));
    // An empty success answer of the shared POST is an empty object.
    server.on("POST", "/auth/forgot", Reply::empty(200));
    QVERIFY(velmo::test::waitFor(api.forgotPassword("a@b.c")).empty());
}

// A refused connection and an expired timeout look the same to the caller: no status, because no
// answer arrived, and the detail "server_offline". The slow server waits 2 s against limits of 300
// ms.
void TestAuthApi::transportFailuresAreOffline()
{
    AuthApi refused(refusedUrl());
    HttpTestServer server;
    server.setFallback(Reply::json(200, tokens).withDelay(2s));
    AuthApi slow(server.url(), AuthTimeouts{300ms, 300ms});
    for (const ApiException &e : {apiFailure(refused.login("a", "b")), apiFailure(refused.providers()),
                                  apiFailure(refused.avatarBytes("t")), apiFailure(slow.refresh("r"))}) {
        QVERIFY(!e.status());
        QCOMPARE(e.detail(), "server_offline");
    }
}

// Two outcomes must stay apart: no value means there was no usable answer, while an OAuthResult
// with both members empty means the server answered with an object that has neither code nor
// error.
void TestAuthApi::oauthResultNeverThrows_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<std::optional<OAuthResult>>("expected");
    // Typed because QTest checks each streamed value against its column's type; a bare
    // std::nullopt would not match.
    const std::optional<OAuthResult> none;
    // The 202 answer does carry a code, "early", which must be ignored because of the status.
    QTest::newRow("202 not ready") << "202" << none;
    QTest::newRow("404 unknown") << "404" << none;
    QTest::newRow("network error") << "refused" << none;
    QTest::newRow("too slow") << "slow" << none;
    QTest::newRow("not JSON") << "text" << none;
    QTest::newRow("not an object") << "list" << none;
    QTest::newRow("code of wrong type") << "badcode" << none;
    QTest::newRow("denied") << "denied" << std::optional<OAuthResult>(OAuthResult{std::nullopt, QStringLiteral("oauth_denied")});
    QTest::newRow("neither yet") << "empty" << std::optional<OAuthResult>(OAuthResult{});
}

void TestAuthApi::oauthResultNeverThrows()
{
    QFETCH(QString, situation);
    QFETCH(std::optional<OAuthResult>, expected);

    HttpTestServer server;
    const QHash<QString, Reply> replies{
        {"202", Reply::json(202, Json{{"code", "early"}})},
        {"404", Reply::json(404, Json{{"detail", "not_found"}})},
        {"slow", Reply::json(200, Json{{"code", "late"}}).withDelay(2s)},
        {"text", Reply::text(200, "code=abc")},
        {"list", Reply::json(200, Json::array({"code"}))},
        {"badcode", Reply::json(200, Json{{"code", 12}})},
        {"denied", Reply::json(200, Json{{"error", "oauth_denied"}})},
        {"empty", Reply::json(200, Json::object())},
    };
    // "refused" has no entry, so value() gives a default Reply; it is not used, as that row's
    // client points to the closed port.
    server.setFallback(replies.value(situation));
    // The second limit is the one that must apply. The slow answer comes after 2 s: past 300 ms,
    // but within 5 s, so a call that used the first limit would return "late" and fail the row.
    AuthApi api(situation == "refused" ? refusedUrl() : server.url(), AuthTimeouts{5s, 300ms});
    QCOMPARE(velmo::test::waitFor(api.oauthResult("st")), expected);
}

// The https address in the oauthAuthorizeUrl row is accepted; these schemes must raise
// DecodeError, even the client's own callback address.
void TestAuthApi::authorizeUrlMustBeAWebAddress_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::newRow("file") << QByteArray("file:///etc/passwd");
    QTest::newRow("script") << QByteArray("javascript:alert(1)");
    QTest::newRow("other scheme") << QByteArray("velmo://oauth/callback?code=x");
}

void TestAuthApi::authorizeUrlMustBeAWebAddress()
{
    QFETCH(QByteArray, url);
    HttpTestServer server;
    server.setFallback(Reply::json(200, Json{{"url", url.toStdString()}}));
    AuthApi api(server.url());
    QVERIFY_THROWS_EXCEPTION(DecodeError, velmo::test::waitFor(api.oauthAuthorizeUrl("c", "google", "s")));
}

// Runs the tests on a QCoreApplication: the network calls need an event loop but no display.
QTEST_GUILESS_MAIN(TestAuthApi)
#include "tst_auth_api.moc"
