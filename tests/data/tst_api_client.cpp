// ApiClient against a real HTTP server on 127.0.0.1: every endpoint's request, the session
// recovery on 401, error details, transport failures, atomic downloads and streamed uploads.

#include "data/api_client.h"
#include "task_wait.h"
#include "http_test_server.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace velmo;
using velmo::test::HttpTestServer;
using velmo::test::RecordedRequest;
using velmo::test::Reply;
using namespace std::chrono_literals;

using Call = std::function<void(ApiClient &)>;
// Makes the function type known to Qt's metatype system, which the test table needs to store a
// Call in a column and fetch it again.
Q_DECLARE_METATYPE(Call)

namespace {

Json articleJson(const QString &id = QStringLiteral("a1"))
{
    return Json{{"id", json::toStd(id)}, {"filename", "paper.pdf"}, {"status", "ready"}, {"created_at", 1700}};
}

// Short enough that a test which waits for a limit ends soon: both values lie well under the 2500
// ms that transportFailuresAreOffline allows.
const ApiTimeouts shortLimits{400ms, 800ms};

// Runs a call that must fail with an ApiException and answers it.
template <typename T>
ApiException apiFailure(QCoro::Task<T> task)
{
    // Only ApiException is caught. Another exception, such as DecodeError, passes through and
    // fails the test, so a caller also proves the type of the error.
    try {
        velmo::test::waitFor(std::move(task));
    } catch (const ApiException &e) {
        return e;
    }
    // Reached when the task ends without an error, which is a failure for these callers.
    throw std::runtime_error("expected an ApiException");
}

// A handler that renews the session once with the given token and counts its calls.
struct FakeRefresh
{
    int calls = 0;
    // What the renewal gives: a new token, or nullopt for a renewal that did not work.
    std::optional<QString> answer = QStringLiteral("fresh");

    ApiClient::UnauthorizedHandler handler()
    {
        // The handler holds a pointer to this object, so the object must outlive the client that
        // calls it. The tests declare it before the client, which makes it the last of the two to
        // be destroyed.
        return [this]() -> QCoro::Task<std::optional<QString>> {
            ++calls;
            co_return std::optional<QString>(answer); // a copy: co_return moves from lvalues
        };
    }
};

} // namespace

// Each test starts its own server and client, so routes and recorded requests do not carry over
// from one test or data row to the next. The usual course is to script the answers, run one call
// to its end with waitFor, and then compare both the result and what the server recorded. Slots
// ending in _data fill the table for the slot of the same name.
class TestApiClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addressKeepsThePathPrefix_data();
    void addressKeepsThePathPrefix();
    void endpointsSendTheirRequest_data();
    void endpointsSendTheirRequest();
    void repeatsOnceAfterASuccessfulRefresh();
    void unauthorizedWithoutRenewalFails_data();
    void unauthorizedWithoutRenewalFails();
    void errorDetail_data();
    void errorDetail();
    void transportFailuresAreOffline_data();
    void transportFailuresAreOffline();
    void slowSteadyBodiesAreNotCutOff();
    void droppingTheClientLetsRequestsFinish();
    void wrongShapeIsATypeErrorNotAnApiException_data();
    void wrongShapeIsATypeErrorNotAnApiException();
    void downloadReplacesTheTargetAtomically();
    void downloadFailureLeavesNothingBehind_data();
    void downloadFailureLeavesNothingBehind();
    void downloadRepeatsAfterRefresh();
    void uploadStreamsTheFileAndRereadsItOnRepeat();
    void uploadErrorsAndMissingFile();
    void exportAnswersRawBytes();
};

void TestApiClient::addressKeepsThePathPrefix_data()
{
    QTest::addColumn<QString>("basePath");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("no path") << QString() << QByteArray("/articles");
    QTest::newRow("root") << QStringLiteral("/") << QByteArray("/articles");
    // With or without a slash at its end, the prefix must give the same path, with no doubled
    // slash: "/api" and "/api/" both lead to "/api/articles".
    QTest::newRow("prefix") << QStringLiteral("/api") << QByteArray("/api/articles");
    QTest::newRow("prefix with slash") << QStringLiteral("/api/") << QByteArray("/api/articles");
}

void TestApiClient::addressKeepsThePathPrefix()
{
    QFETCH(QString, basePath);
    QFETCH(QByteArray, expected);
    HttpTestServer server;
    // The expected path serves twice: as the route that answers and as the value compared with the
    // recorded request below.
    server.on("GET", QString::fromLatin1(expected), Reply::json(200, Json::array()));
    ApiClient client(server.url(basePath), QStringLiteral("t"));
    QCOMPARE(velmo::test::waitFor(client.listArticles()).size(), 0);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().path, expected);

    // A query in the base address stays unless the operation brings its own.
    QCOMPARE(net::joinUrl(QUrl("http://h:1/api/?k=v"), "/me").toString(), QStringLiteral("http://h:1/api/me?k=v"));
    // Here the operation brings q, so k=v from the base address is dropped altogether and not
    // merged. The space is written as %20.
    QCOMPARE(net::joinUrl(QUrl("http://h:1/api/?k=v"), "/s", net::Query{{"q", "a b"}}).toString(QUrl::FullyEncoded),
             QStringLiteral("http://h:1/api/s?q=a%20b"));
}

void TestApiClient::endpointsSendTheirRequest_data()
{
    // Each row pairs a call with the request it must cause and the answer it gets. Where the
    // result matters, the lambda checks it itself; endpointsSendTheirRequest then checks the
    // request side, which is the same for all rows.
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body"); // expected JSON body; empty for none
    QTest::addColumn<QByteArray>("answer");

    // The same article text is the answer for the rows whose call returns an article, so their
    // lambdas can look for the id "a1".
    const QByteArray article = json::dump(articleJson());
    // The server echoes this value, so comparing the call's result with it covers writing and
    // reading at once. The mark below is used the same way.
    const Progress progress{3, 14, 0.25, 99};
    const ReadingMark mark{ReadingState::reading, 77, true};

    QTest::newRow("listArticles") << Call([](ApiClient &c) { QCOMPARE(velmo::test::waitFor(c.listArticles()).size(), 1); })
                                  << QByteArray("GET") << QByteArray("/articles") << QByteArray()
                                  << QByteArray("[" + article + "]");
    QTest::newRow("getArticle") << Call([](ApiClient &c) { QCOMPARE(velmo::test::waitFor(c.getArticle("a1")).id, "a1"); })
                                << QByteArray("GET") << QByteArray("/articles/a1") << QByteArray() << article;
    QTest::newRow("contentJson") << Call([](ApiClient &c) { QVERIFY(velmo::test::waitFor(c.contentJson("a1")).contains("blocks")); })
                                 << QByteArray("GET") << QByteArray("/articles/a1/content") << QByteArray()
                                 << QByteArray(R"({"blocks":[]})");
    // The answer is an empty body, which must not be taken for a broken one: the call has no
    // result to decode.
    QTest::newRow("deleteArticle") << Call([](ApiClient &c) { velmo::test::waitFor(c.deleteArticle("a1")); }) << QByteArray("DELETE")
                                   << QByteArray("/articles/a1") << QByteArray() << QByteArray();
    QTest::newRow("reconvert") << Call([](ApiClient &c) { QCOMPARE(velmo::test::waitFor(c.reconvert("a1")).id, "a1"); })
                               << QByteArray("POST") << QByteArray("/articles/a1/reconvert") << QByteArray() << article;
    QTest::newRow("requestTranslation")
        << Call([](ApiClient &c) { QCOMPARE(velmo::test::waitFor(c.requestTranslation("a1")).id, "a1"); }) << QByteArray("POST")
        << QByteArray("/articles/a1/translation") << QByteArray() << article;
    QTest::newRow("putCsl") << Call([](ApiClient &c) { velmo::test::waitFor(c.putCsl("a1", Json{{"title", "T"}})); })
                            << QByteArray("PUT") << QByteArray("/articles/a1/csl") << QByteArray(R"({"title":"T"})")
                            << article;
    QTest::newRow("putProgress") << Call([progress](ApiClient &c) { QCOMPARE(velmo::test::waitFor(c.putProgress("a1", progress)), progress); })
                                 << QByteArray("PUT") << QByteArray("/articles/a1/progress")
                                 << json::dump(progress.toJson()) << json::dump(progress.toJson());
    QTest::newRow("putReadingState")
        << Call([mark](ApiClient &c) { QCOMPARE(velmo::test::waitFor(c.putReadingState("a1", mark)), mark); }) << QByteArray("PUT")
        << QByteArray("/articles/a1/state") << json::dump(mark.toJson()) << json::dump(mark.toJson());
    QTest::newRow("listAnnotations") << Call([](ApiClient &c) {
        // The argument 42 must turn up as since=42 in the target, while the 43 comes from the
        // answer's rev field.
        const AnnotationChanges changes = velmo::test::waitFor(c.listAnnotations(42));
        QCOMPARE(changes.rev, 43);
        QCOMPARE(changes.items.size(), 1);
        QVERIFY(changes.items.first().at("id") == "h1");
    }) << QByteArray("GET") << QByteArray("/annotations?since=42") << QByteArray()
                                     << QByteArray(R"({"items":[{"kind":"highlight","id":"h1","deleted":false}],"rev":43})");
    // An id with "/" stays one path segment.
    QTest::newRow("putAnnotation encodes the id")
        << Call([](ApiClient &c) { QVERIFY(velmo::test::waitFor(c.putAnnotation("excerpt", "a/b c", Json{{"id", "a/b c"}})).at("rev") == 5); })
        << QByteArray("PUT") << QByteArray("/annotations/excerpt/a%2Fb%20c") << QByteArray(R"({"id":"a/b c"})")
        << QByteArray(R"({"id":"a/b c","rev":5})");
    // Covers two conversions: the slash in "w/1" becomes %2F so that it does not split the path,
    // and true becomes comments=1.
    QTest::newRow("exportWork with comments")
        << Call([](ApiClient &c) { QCOMPARE(velmo::test::waitFor(c.exportWork("w/1", true, "docx")), QByteArray("DOC")); })
        << QByteArray("GET") << QByteArray("/works/w%2F1/export?format=docx&comments=1") << QByteArray()
        << QByteArray("DOC");
    QTest::newRow("exportWork without comments")
        << Call([](ApiClient &c) { velmo::test::waitFor(c.exportWork("w1", false, "pdf")); }) << QByteArray("GET")
        << QByteArray("/works/w1/export?format=pdf&comments=0") << QByteArray() << QByteArray("%PDF");
    // "+" and "&" in the query must arrive as typed; page defaults to 1.
    QTest::newRow("search") << Call([](ApiClient &c) {
        // The two sources travel as one parameter, joined by a comma that is itself encoded as
        // %2C.
        QVERIFY(velmo::test::waitFor(c.search("C++ & more", {"openalex", "arxiv"})).at("page") == 1);
    }) << QByteArray("GET") << QByteArray("/search?q=C%2B%2B%20%26%20more&sources=openalex%2Carxiv&page=1")
                            << QByteArray() << QByteArray(R"({"page":1,"results":[]})");
    // The answer is a bare article object, which the client places in the article field of its
    // result.
    QTest::newRow("importFromUrl")
        << Call([](ApiClient &c) { QCOMPARE(velmo::test::waitFor(c.importFromUrl("https://x.org/p.pdf")).article.id, "a1"); })
        << QByteArray("POST") << QByteArray("/articles/from-url") << QByteArray(R"({"pdf_url":"https://x.org/p.pdf"})")
        << article;
}

void TestApiClient::endpointsSendTheirRequest()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, answer);

    HttpTestServer server;
    // The fallback answers whatever path is asked for, so a wrong address shows up below as a
    // difference in the target and not as an error from the call.
    server.setFallback(Reply::bytes(200, answer, "application/json"));
    ApiClient client(server.url("/api/"), QStringLiteral("tok-1"));
    call(client);
    // A failed check inside the lambda returns only from the lambda. Without this test the
    // function would go on and report further failures that hide the first one.
    if (QTest::currentTestFailed())
        return;

    // One call must cause one request: no repeat and no extra query beforehand.
    QCOMPARE(server.requests().size(), 1);
    const RecordedRequest request = server.requests().first();
    QCOMPARE(request.method, method);
    // The rows give the target without the prefix, and the base address ends in a slash, so this
    // also checks the joining for each endpoint.
    QCOMPARE(request.target, "/api" + target);
    QCOMPARE(request.header("authorization"), QByteArray("Bearer tok-1"));
    if (body.isEmpty()) {
        QVERIFY(request.body.isEmpty());
    } else {
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        // Both sides are parsed first, so a difference in spacing does not matter.
        QVERIFY2(request.json() == json::parse(body), request.body.constData());
    }
}

void TestApiClient::repeatsOnceAfterASuccessfulRefresh()
{
    HttpTestServer server;
    // The first PUT gets a 401 and the second succeeds. This 401 also carries an authentication
    // challenge in its header, unlike the others in these tests.
    server.onSequence("PUT", "/articles/a1/csl",
                      {Reply::json(401, Json{{"detail", "invalid_token"}}).withHeader("www-authenticate", "Bearer"),
                       Reply::json(200, articleJson())});
    FakeRefresh refresh;
    ApiClient client(server.url(), QStringLiteral("old"), refresh.handler());

    const Article article = velmo::test::waitFor(client.putCsl("a1", Json{{"title", "Ünïcode"}}));
    QCOMPARE(article.id, "a1");
    QCOMPARE(refresh.calls, 1);
    // The client itself must keep the renewed token; using it for the repeated request alone would
    // cause another 401 on the next call.
    QCOMPARE(client.token(), "fresh");

    const auto requests = server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].header("authorization"), QByteArray("Bearer old"));
    QCOMPARE(requests[1].header("authorization"), QByteArray("Bearer fresh"));
    // The repeat must carry the same bytes as the first attempt. The title with non-ASCII letters
    // makes a second, different encoding visible.
    QCOMPARE(requests[1].body, requests[0].body);
    QCOMPARE(requests[1].header("content-type"), requests[0].header("content-type"));
    QCOMPARE(requests[1].method, QByteArray("PUT"));

    // Later requests use the new token straight away.
    server.on("GET", "/articles/a1", Reply::json(200, articleJson()));
    QCOMPARE(velmo::test::waitFor(client.getArticle("a1")).id, "a1");
    QCOMPARE(server.requests().last().header("authorization"), QByteArray("Bearer fresh"));
}

void TestApiClient::unauthorizedWithoutRenewalFails_data()
{
    QTest::addColumn<bool>("withHandler");
    QTest::addColumn<bool>("renews");
    QTest::addColumn<int>("expectedRequests");
    QTest::addColumn<int>("expectedRefreshes");
    // Without a handler the 401 is final at once. With a handler that gives no token, it is asked
    // once, but the request is not sent again, as there is nothing new to send.
    QTest::newRow("no handler") << false << false << 1 << 0;
    QTest::newRow("refresh failed") << true << false << 1 << 1;
    // The refresh succeeded but the server still refuses: one refresh, one repeat, then the 401.
    QTest::newRow("401 twice") << true << true << 2 << 1;
}

void TestApiClient::unauthorizedWithoutRenewalFails()
{
    QFETCH(bool, withHandler);
    QFETCH(bool, renews);
    QFETCH(int, expectedRequests);
    QFETCH(int, expectedRefreshes);

    HttpTestServer server;
    // This route answers 401 to each request, so a client that kept renewing would never stop; the
    // expected counts set the bound.
    server.on("GET", "/articles", Reply::json(401, Json{{"detail", "invalid_token"}}));
    FakeRefresh refresh;
    if (!renews)
        refresh.answer = std::nullopt;
    ApiClient client(server.url(), QStringLiteral("old"), withHandler ? refresh.handler() : nullptr);

    const ApiException e = apiFailure(client.listArticles());
    // The caller sees the server's own 401 and its detail, also when the renewal was tried and
    // failed.
    QCOMPARE(e.status(), std::optional<int>(401));
    QCOMPARE(e.detail(), "invalid_token");
    QCOMPARE(server.requests().size(), expectedRequests);
    QCOMPARE(refresh.calls, expectedRefreshes);
}

void TestApiClient::errorDetail_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("detail");
    // The detail is passed on only when the body is an object with a string under "detail". In the
    // other rows the client builds a text from the status: the HTML page with 502 gives
    // "server_error_502".
    QTest::newRow("server code") << 404 << QByteArray(R"({"detail":"article_not_found"})") << "article_not_found";
    QTest::newRow("code with number") << 429 << QByteArray(R"({"detail":"too_many_attempts:45"})")
                                      << "too_many_attempts:45";
    QTest::newRow("not JSON") << 502 << QByteArray("<html>Bad gateway</html>") << "server_error_502";
    QTest::newRow("validation list") << 422 << QByteArray(R"({"detail":[{"loc":["body"],"msg":"x"}]})")
                                     << "server_error_422";
    QTest::newRow("detail null") << 400 << QByteArray(R"({"detail":null})") << "server_error_400";
    QTest::newRow("detail number") << 400 << QByteArray(R"({"detail":7})") << "server_error_400";
    QTest::newRow("not an object") << 500 << QByteArray(R"(["detail"])") << "server_error_500";
    QTest::newRow("empty body") << 503 << QByteArray() << "server_error_503";
}

void TestApiClient::errorDetail()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, detail);

    HttpTestServer server;
    server.setFallback(Reply::bytes(status, body, "application/json"));
    ApiClient client(server.url(), QStringLiteral("t"));
    // One call decodes JSON on success and the other returns raw bytes. Both must read an error
    // body in the same way.
    for (ApiException e : {apiFailure(client.getArticle("x")), apiFailure(client.exportWork("w", false, "pdf"))}) {
        QCOMPARE(e.status(), std::optional<int>(status));
        QCOMPARE(e.detail(), detail);
    }
    QCOMPARE(ApiException(404, "article_not_found").toString(), "ApiException(404, article_not_found)");
    // An offline error has no HTTP status, which the text shows as "none".
    QCOMPARE(ApiException::offline().toString(), "ApiException(none, server_offline)");
}

void TestApiClient::transportFailuresAreOffline_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("connection refused") << "refused";
    QTest::newRow("no answer in time") << "slow";
    QTest::newRow("connection cut mid-body") << "cut";
    QTest::newRow("body stalls") << "stall";
}

void TestApiClient::transportFailuresAreOffline()
{
    QFETCH(QString, situation);
    HttpTestServer server;
    QUrl base = server.url();
    const QByteArray list = "[" + json::dump(articleJson()) + "]";
    if (situation == "refused") {
        // Listening on port 0 makes the system pick a free port. Once the socket is closed nothing
        // listens there, so a connection to that number is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        base = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
        closed.close();
    } else if (situation == "slow") {
        // Three seconds is beyond both the client's limits and the 2500 ms checked at the end, so
        // waiting for this answer would fail the test.
        server.on("GET", "/articles", Reply::json(200, Json::array()).withDelay(3s));
    } else if (situation == "cut") {
        // The head with status 200 arrives, then the connection ends after 10 bytes of the body.
        server.on("GET", "/articles", Reply::bytes(200, list, "application/json").cutAfterBytes(10));
    } else {
        // Again 10 bytes arrive, but here only the limit on pauses in the body can end the wait.
        server.on("GET", "/articles", Reply::bytes(200, list, "application/json").stallAfterBytes(10));
    }
    ApiClient client(base, QStringLiteral("t"), nullptr, shortLimits);
    QElapsedTimer timer;
    timer.start();
    const ApiException e = apiFailure(client.listArticles());
    // The status must be absent even where a 200 had already arrived, because a body that is not
    // whole does not count as an answer.
    QVERIFY(!e.status());
    QCOMPARE(e.detail(), "server_offline");
    QVERIFY2(timer.elapsed() < 2500, "the time limit must end the wait");
}

void TestApiClient::slowSteadyBodiesAreNotCutOff()
{
    // The limits cover the wait for the head and any pause in the body, not a long steady body.
    const QByteArray list = "[" + json::dump(articleJson()) + "]";
    const QByteArray pdf(2000, 'p');
    HttpTestServer server;
    // Pauses of 150 ms, well inside the 600 ms limits; each body takes about a second in all.
    server.on("GET", "/articles", Reply::bytes(200, list, "application/json").trickle(list.size() / 7 + 1, 150ms));
    // 2000 bytes in pieces of 250 make eight pieces. The seven pauses between them add up to 1050
    // ms, so a 600 ms limit on the whole body would cut this one off.
    server.on("GET", "/works/w1/export", Reply::bytes(200, pdf).trickle(250, 150ms));
    ApiClient client(server.url(), QStringLiteral("t"), nullptr, ApiTimeouts{600ms, 600ms});
    QCOMPARE(velmo::test::waitFor(client.listArticles()).size(), 1);
    QCOMPARE(velmo::test::waitFor(client.exportWork("w1", false, "pdf")), pdf);
}

void TestApiClient::droppingTheClientLetsRequestsFinish()
{
    HttpTestServer server;
    server.on("GET", "/articles", Reply::json(200, Json::array({articleJson()})).withDelay(100ms));
    // Held by pointer so that the test can destroy the client while its request is still open.
    auto client = std::make_unique<ApiClient>(server.url(), QStringLiteral("t"));
    // The task starts running when it is called, before anyone waits for it. The 100 ms delay of
    // the answer keeps it unfinished when the client goes away on the next line.
    auto listing = client->listArticles();
    client.reset(); // e.g. the library closes while a sync pass is waiting
    // The request must hold on to what it needs by itself; a reference back into the destroyed
    // client would be invalid here.
    QCOMPARE(velmo::test::waitFor(std::move(listing)).size(), 1);
}

void TestApiClient::wrongShapeIsATypeErrorNotAnApiException_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty success body") << QByteArray();
    QTest::newRow("object instead of list") << QByteArray(R"({"items":[]})");
    QTest::newRow("not JSON") << QByteArray("OK");
    // The bytes FF and FE never occur in UTF-8, so the parser rejects the text although its
    // brackets and quotes are in order. That must surface as DecodeError too.
    QTest::newRow("invalid UTF-8") << QByteArray("[\"\xff\xfe\"]");
}

void TestApiClient::wrongShapeIsATypeErrorNotAnApiException()
{
    QFETCH(QByteArray, body);
    HttpTestServer server;
    server.on("GET", "/articles", Reply::bytes(200, body, "application/json"));
    ApiClient client(server.url(), QStringLiteral("t"));
    // The status was 200, so this is neither a refusal nor a lost connection, and callers can tell
    // it apart by the type.
    QVERIFY_THROWS_EXCEPTION(DecodeError, velmo::test::waitFor(client.listArticles()));

    // A command whose answer is ignored does not care about its body.
    server.on("DELETE", "/articles/a1", Reply::bytes(200, body, "application/json"));
    velmo::test::waitFor(client.deleteArticle("a1"));
}

void TestApiClient::downloadReplacesTheTargetAtomically()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("a1/original.pdf");
    test::writeBytes(target, "old copy");
    QByteArray pdf(300 * 1024, '\0');
    // As 7 and 256 share no factor, the pattern runs through all 256 byte values, zero included.
    // Any treatment of the body as text would change it.
    for (qsizetype i = 0; i < pdf.size(); ++i)
        pdf[i] = char(i * 7);

    HttpTestServer server;
    server.on("GET", "/articles/a%2F1/pdf", Reply::bytes(200, pdf));
    server.on("GET", "/articles/a1/cover", Reply::bytes(200, QByteArray(), "image/jpeg"));
    ApiClient client(server.url(), QStringLiteral("t"));
    // The id "a/1" has to reach the server as a%2F1, the spelling the route above is registered
    // under.
    velmo::test::waitFor(client.downloadTo(ApiClient::pdfPath("a/1"), target));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), pdf);
    // The temporary file beside the target must be gone after success as well, not only after a
    // failure.
    QVERIFY(!QFile::exists(target + ".part"));
    QCOMPARE(server.requests().first().header("authorization"), QByteArray("Bearer t"));

    // An empty body gives an empty file, in a folder created on the way.
    const QString cover = dir.filePath("new/dir/cover.jpg");
    velmo::test::waitFor(client.downloadTo(ApiClient::coverPath("a1"), cover));
    QVERIFY(QFile::exists(cover));
    QCOMPARE(QFileInfo(cover).size(), 0);
    // The helper returns the path already encoded, so a caller must not encode it again: the space
    // would turn from %20 into %2520.
    QCOMPARE(ApiClient::assetPath("a1", "fig 1.png"), "/articles/a1/assets/fig%201.png");
}

void TestApiClient::downloadFailureLeavesNothingBehind_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<std::optional<int>>("status");
    QTest::addColumn<QString>("detail");
    // The rows combine the kind of failure with whether an older copy exists. A refusal keeps its
    // status and detail, while a cut or stalled body has no status and counts as offline.
    QTest::newRow("404, no target") << false << "404" << std::optional<int>(404) << "asset_not_found";
    QTest::newRow("404, old target") << true << "404" << std::optional<int>(404) << "asset_not_found";
    QTest::newRow("cut halfway, old target") << true << "cut" << std::optional<int>() << "server_offline";
    QTest::newRow("cut halfway, no target") << false << "cut" << std::optional<int>() << "server_offline";
    QTest::newRow("stalls, old target") << true << "stall" << std::optional<int>() << "server_offline";
}

void TestApiClient::downloadFailureLeavesNothingBehind()
{
    QFETCH(bool, targetExists);
    QFETCH(QString, situation);
    QFETCH(std::optional<int>, status);
    QFETCH(QString, detail);

    QTemporaryDir dir;
    const QString target = dir.filePath("translation.json");
    if (targetExists)
        test::writeBytes(target, "previous");
    // Large enough to fail in the middle: "cut" ends after 131072 of the 262144 bytes, and "stall"
    // stops after 1000.
    const QByteArray big(256 * 1024, 'x');
    HttpTestServer server;
    if (situation == "404")
        server.on("GET", "/articles/a1/translation", Reply::json(404, Json{{"detail", "asset_not_found"}}));
    else if (situation == "cut")
        server.on("GET", "/articles/a1/translation", Reply::bytes(200, big).cutAfterBytes(big.size() / 2));
    else
        server.on("GET", "/articles/a1/translation", Reply::bytes(200, big).stallAfterBytes(1000));

    ApiClient client(server.url(), QStringLiteral("t"), nullptr, shortLimits);
    const ApiException e = apiFailure(client.downloadTo(ApiClient::translationPath("a1"), target));
    QCOMPARE(e.status(), status);
    QCOMPARE(e.detail(), detail);
    // The failed download must neither create the target nor remove an older copy; the next check
    // shows that the old content is untouched.
    QCOMPARE(QFile::exists(target), targetExists);
    if (targetExists)
        QCOMPARE(test::readText(target), "previous");
    QVERIFY(!QFile::exists(target + ".part"));
    // Counting the files also finds a leftover under a name other than ".part".
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), targetExists ? 1 : 0);
}

void TestApiClient::downloadRepeatsAfterRefresh()
{
    QTemporaryDir dir;
    const QString target = dir.filePath("cover.jpg");
    HttpTestServer server;
    // The first answer has a JSON error body. It must not end up in the file, which may hold only
    // the bytes of the second answer.
    server.onSequence("GET", "/articles/a1/cover",
                      {Reply::json(401, Json{{"detail", "invalid_token"}}), Reply::bytes(200, "JPEG", "image/jpeg")});
    FakeRefresh refresh;
    ApiClient client(server.url(), QStringLiteral("old"), refresh.handler());
    velmo::test::waitFor(client.downloadTo(ApiClient::coverPath("a1"), target));
    QCOMPARE(test::readText(target), "JPEG");
    QCOMPARE(refresh.calls, 1);
    QCOMPARE(server.requests().last().header("authorization"), QByteArray("Bearer fresh"));
}

void TestApiClient::uploadStreamsTheFileAndRereadsItOnRepeat()
{
    QTemporaryDir dir;
    const QString pdfPath = dir.filePath("staged-123.pdf");
    QByteArray pdf = "%PDF-1.7\n";
    pdf += QByteArray(64 * 1024, 'p');
    test::writeBytes(pdfPath, pdf);

    HttpTestServer server;
    server.onSequence("POST", "/articles",
                      {Reply::json(401, Json{{"detail", "invalid_token"}}), Reply::json(201, articleJson("new"))});
    FakeRefresh refresh;
    ApiClient client(server.url(), QStringLiteral("old"), refresh.handler());
    // The name sent to the server is separate from the local path: the file is staged-123.pdf on
    // disk, while the form carries the name given here, with its accents and quotes.
    const UploadResult result = velmo::test::waitFor(client.upload(pdfPath, QStringLiteral("Ação \"final\".pdf")));
    QCOMPARE(result.article.id, "new");
    QCOMPARE(refresh.calls, 1);

    const auto requests = server.requests();
    QCOMPARE(requests.size(), 2);
    // Both attempts are checked in full. If the repeat went on from where the first had stopped
    // reading, its part would be empty or short.
    for (const RecordedRequest &request : requests) {
        // Only the start is compared, since the boundary is free to differ between the two
        // requests.
        QVERIFY(request.header("content-type").startsWith("multipart/form-data; boundary="));
        const QList<velmo::test::FormPart> parts = request.formParts();
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts[0].name, QByteArray("file"));
        // The quotes of the name cannot close the parameter early.
        QCOMPARE(parts[0].filename, std::optional<QByteArray>(QStringLiteral("Ação %22final%22.pdf").toUtf8()));
        QCOMPARE(parts[0].contentType, QByteArray("application/octet-stream"));
        QCOMPARE(parts[0].data, pdf);
    }
    QCOMPARE(requests[1].header("authorization"), QByteArray("Bearer fresh"));
}

void TestApiClient::uploadErrorsAndMissingFile()
{
    QTemporaryDir dir;
    const QString pdfPath = dir.filePath("big.pdf");
    test::writeBytes(pdfPath, "%PDF");
    HttpTestServer server;
    server.on("POST", "/articles", Reply::json(413, Json{{"detail", "file_too_large"}}));
    ApiClient client(server.url(), QStringLiteral("t"));
    const ApiException e = apiFailure(client.upload(pdfPath, "big.pdf"));
    QCOMPARE(e.status(), std::optional<int>(413));
    QCOMPARE(e.detail(), "file_too_large");

    // A staged file that vanished is a local error, and nothing is sent.
    server.clearRequests();
    // The record was cleared just before, so the count of 0 below proves that the missing file was
    // noticed before anything was sent.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, velmo::test::waitFor(client.upload(dir.filePath("gone.pdf"), "gone.pdf")));
    QCOMPARE(server.requests().size(), 0);

    // A success answer that is not an article object is a type error.
    server.on("POST", "/articles", Reply::empty(200));
    QVERIFY_THROWS_EXCEPTION(DecodeError, velmo::test::waitFor(client.upload(pdfPath, "big.pdf")));
}

void TestApiClient::exportAnswersRawBytes()
{
    // The length is given because the text holds a zero byte, where a plain C string would end: 7
    // bytes before "binary" and 6 in it make 13. The literal is split because the "b" would
    // otherwise be read as one more hex digit of \x00.
    const QByteArray document("PK\x03\x04\xff\xfe\x00" "binary", 13);
    HttpTestServer server;
    server.onSequence("GET", "/works/w1/export",
                      {Reply::json(401, Json{{"detail", "invalid_token"}}), Reply::bytes(200, document)});
    FakeRefresh refresh;
    ApiClient client(server.url(), QStringLiteral("old"), refresh.handler());
    QCOMPARE(velmo::test::waitFor(client.exportWork("w1", false, "docx")), document);
    QCOMPARE(server.requests().size(), 2);
    // The repeated request must keep its query, not only its path; false arrives as "0".
    QCOMPARE(server.requests().last().queryValue("comments"), std::optional<QString>("0"));
}

// Runs the tests with an event loop, which the server and the client need, but without a graphical
// display.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
