// The HTTP/1.1 layer on raw sockets: keep-alive, chunked bodies, size limits, malformed requests.

#include "http/http_server.h"
#include "http/request_log.h"
#include "server_fixture.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QScopeGuard>

#include <QDir>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <atomic>
#include <memory>
#include <semaphore>
#include <vector>

using namespace velmo;
using namespace velmo::server;
using namespace velmo::test;

namespace {

// Echoes the method, path segments and body size; sleeps for "/slow".
QCoro::Task<HttpResponse> echo(const HttpRequest &r)
{
    // requests_data matches raw text such as "segments":["a","b/c"],"size":0,"q":"x y", so the
    // order in which the keys are inserted here is part of what its rows compare.
    Json body = Json::object();
    body["method"] = r.method.toStdString();
    Json segments = Json::array();
    for (const QString &s : r.segments)
        segments.push_back(json::toStd(s));
    body["segments"] = segments;
    body["size"] = r.body.size();
    body["q"] = json::toStd(r.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded));
    co_return HttpResponse::json(200, body);
}

// "HTTP/1.1 " is nine characters long, so mid(9, 3) takes "200" out of "HTTP/1.1 200 OK". An empty
// or foreign response gives 0, which no test expects. When several answers share one buffer, this
// is the status of the first.
int statusOf(const QByteArray &response)
{
    return response.startsWith("HTTP/1.1 ") ? response.mid(9, 3).toInt() : 0;
}

// Cuts at the first blank line and skips its four characters. The result is empty both when the
// head is incomplete and when the body has no bytes. With pipelined answers it also holds
// everything after the first head.
QByteArray bodyOf(const QByteArray &response)
{
    const qsizetype at = response.indexOf("\r\n\r\n");
    return at < 0 ? QByteArray() : response.mid(at + 4);
}

// Holds "/hold" requests until opened; answers the others at once.
class Gate : public QObject
{
    Q_OBJECT
public:
    // Counts arrivals at the gate and never goes down, so 2 means that two requests have been held
    // in all, not that two are held now.
    int waiting = 0;
Q_SIGNALS:
    // One emission resumes every request waiting at that moment; a "/hold" that arrives later
    // waits for the next one.
    void open();
};

// The gate and the request are taken by value so that the coroutine frame owns them. The caller's
// reference to the request need not last while the handler is suspended.
QCoro::Task<HttpResponse> held(std::shared_ptr<Gate> gate, HttpRequest r)
{
    if (r.path == QLatin1String("/hold")) {
        // Counted before suspending, so that a test can poll the count to learn that the request
        // has reached its handler.
        ++gate->waiting;
        co_await qCoro(gate.get(), &Gate::open);
    }
    co_return HttpResponse::json(200, Json::object());
}

// Waits (a few seconds at most) until `count` handlers are in at once; answers whether they met.
QCoro::Task<HttpResponse> meet(std::shared_ptr<std::atomic<int>> inside, int count, HttpRequest)
{
    // Nobody counts back down when leaving. Once `count` is reached it stays reached, so a handler
    // that wakes late still sees that all of them met.
    ++*inside;
    QElapsedTimer waited;
    waited.start();
    // The sleep suspends the coroutine and gives the thread back to its event loop. The time limit
    // turns a meeting that never happens into "met": false instead of a hang.
    while (*inside < count && waited.elapsed() < 5000)
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    co_return HttpResponse::json(200, Json{{"met", inside->load() >= count}});
}

} // namespace

// Each test starts its own server on a free loopback port (port 0) with its own limits, and talks
// to it through rawExchange or plain sockets. A client's waitForConnected can succeed before the
// server has accepted the connection, because the system completes the handshake. Tests that
// depend on the server's state therefore poll it with QTRY macros, which keep the event loop
// running, before they take the next step.
class TestHttpServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requests_data()
    {
        // Each row is a complete byte sequence for the wire, the status it must get, and a piece
        // of text that must occur in the body. The headers of the response are not searched.
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contains");
        // The path is split before it is decoded: "b%2Fc" stays one segment and becomes "b/c",
        // where decoding first would give three segments.
        QTest::newRow("plain get") << QByteArray("GET /a/b%2Fc?q=x%20y HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n") << 200
                                   << QByteArray(R"("segments":["a","b/c"],"size":0,"q":"x y")");
        QTest::newRow("content length") << QByteArray("POST /p HTTP/1.1\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello")
                                        << 200 << QByteArray(R"("size":5)");
        // The size is 5 + 6 = 11: the chunk extension ";ext=1" and the trailer after the last
        // chunk are read over and not counted as body.
        QTest::newRow("chunked") << QByteArray("POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                                               "5;ext=1\r\nhello\r\n6\r\n world\r\n0\r\nTrailer: x\r\n\r\n")
                                 << 200 << QByteArray(R"("size":11)");
        // statusOf accepts only "HTTP/1.1 ", so this row also requires the server to name its own
        // version in the status line when the client speaks 1.0.
        QTest::newRow("http 1.0") << QByteArray("GET / HTTP/1.0\r\n\r\n") << 200 << QByteArray(R"("method":"GET")");
        QTest::newRow("bad request line") << QByteArray("NONSENSE\r\n\r\n") << 400 << QByteArray("bad_request");
        // A negative length is an error of its own; it is not taken as an absent or empty body.
        QTest::newRow("bad length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: -4\r\n\r\n") << 400 << QByteArray("bad_request");
        QTest::newRow("bad chunk") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << 400
                                   << QByteArray("bad_request");
        QTest::newRow("unknown coding") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n") << 501
                                        << QByteArray("unsupported_transfer_encoding");
        // 70 * 1024 is 71680 bytes in one header, sent against the default head limit, since
        // requests() changes only the body limit.
        QTest::newRow("huge head") << QByteArray("GET / HTTP/1.1\r\nX: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n") << 431
                                   << QByteArray("headers_too_large");
        QTest::newRow("body over limit") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 2000\r\n\r\n" + QByteArray(2000, 'x'))
                                         << 413 << QByteArray("file_too_large");
        // 7d0 is hexadecimal for 2000, twice the limit of 1000. No chunk data follows, so the
        // refusal has to come from the announced size alone.
        QTest::newRow("chunks over limit") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n7d0\r\n") << 413
                                           << QByteArray("file_too_large");
        // A size whose sum with what came before overflows must not pass the budget.
        QTest::newRow("chunk size overflow")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n7FFFFFFFFFFFFFFF\r\n")
            << 413 << QByteArray("file_too_large");
        // Leading zeros add nothing to the size, so a number with more digits than the 16 that
        // fill 64 bits still means 3. Counting digits to detect overflow would wrongly refuse it.
        QTest::newRow("chunk size of many digits")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: "
                          "close\r\n\r\n00000000000000000000000003\r\nabc\r\n0\r\n\r\n")
            << 200 << QByteArray(R"("size":3)");
        // Generic number parsers often accept a sign; a chunk size is hexadecimal digits only.
        QTest::newRow("signed chunk size") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n-1\r\n")
                                           << 400 << QByteArray("bad_request");
        // RFC 9112: only exactly "chunked", and never beside a length (request smuggling).
        QTest::newRow("coding list") << QByteArray(
            "POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n")
                                     << 501 << QByteArray("unsupported_transfer_encoding");
        // Repeated header lines count together, as if they were the list "chunked, chunked", which
        // is not exactly "chunked". Looking at only the first or last line would let this through.
        QTest::newRow("coding twice") << QByteArray(
            "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
                                      << 501 << QByteArray("unsupported_transfer_encoding");
        QTest::newRow("length and coding")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n") << 400
            << QByteArray("bad_request");
        // "+3" would read as 3 in a lenient parser and match the three bytes sent, so only a check
        // for plain digits refuses it.
        QTest::newRow("signed length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: +3\r\n\r\nabc") << 400
                                       << QByteArray("bad_request");
        // The two values agree and fit the body, and the request is still refused: repetition
        // itself is the error, not a conflict between the values.
        QTest::newRow("two lengths") << QByteArray(
            "POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nabc")
                                     << 400 << QByteArray("bad_request");
    }
    void requests()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, contains);
        HttpLimits limits;
        // Lies between the rows that must pass, with bodies of 11 bytes at most, and those that
        // must be refused for announcing 2000 or more.
        limits.maxBodyBytes = 1000;
        HttpServer server(echo, limits);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const QByteArray response = rawExchange(server.port(), request);
        QCOMPARE(statusOf(response), status);
        // Prints the whole response on failure, since the status alone rarely tells which rule
        // answered.
        QVERIFY2(bodyOf(response).contains(contains), response.constData());
    }

    void keepAliveAnswersInOrder()
    {
        HttpServer server(echo);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // Three pipelined requests on one connection; the last one closes it.
        const QByteArray response = rawExchange(server.port(),
                                                "GET /one HTTP/1.1\r\n\r\n"
                                                "POST /two HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"
                                                "GET /three HTTP/1.1\r\nConnection: close\r\n\r\n");
        // echo writes the segments compactly, so each answer can be found by its path, as in
        // ["one"]. A missing answer gives -1 and fails the comparison below, as does one that
        // comes out of turn.
        const qsizetype one = response.indexOf(R"(["one"])");
        const qsizetype two = response.indexOf(R"(["two"])");
        const qsizetype three = response.indexOf(R"(["three"])");
        QVERIFY2(one > 0 && two > one && three > two, response.constData());
        // The positions show the order; the count shows that each request was answered exactly
        // once and with success.
        QCOMPARE(response.count("HTTP/1.1 200"), 3);
    }

    // At capacity a newcomer takes the place of the oldest connection that has sent nothing (it is
    // answered 503); when every connection is busy the newcomer is refused instead.
    void connectionsAreLimited()
    {
        auto gate = std::make_shared<Gate>();
        HttpLimits limits;
        // Two places are enough for both cases: first one silent and one busy connection, then two
        // busy ones.
        limits.maxConnections = 2;
        HttpServer server([gate](const HttpRequest &r) { return held(gate, r); }, limits);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // Must be the oldest connection and send nothing, which makes it the one to give way.
        // Waiting for openConnections() to reach 1 ensures that it is accepted before the busy one
        // connects.
        QTcpSocket silent;
        silent.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(silent.waitForConnected(2000));
        QTRY_COMPARE(server.openConnections(), 1);
        QTcpSocket busy;
        busy.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(busy.waitForConnected(2000));
        busy.write("GET /hold HTTP/1.1\r\nHost: x\r\n\r\n");
        // Once its handler is waiting, this connection counts as busy and may no longer be
        // displaced.
        QTRY_COMPARE(gate->waiting, 1);

        // The third connection at a capacity of two: the silent one gives up its place and this
        // request is served. It asks to be closed, which frees the place again for the second busy
        // connection.
        QCOMPARE(statusOf(rawExchange(server.port(), "GET /now HTTP/1.1\r\nConnection: close\r\n\r\n")), 200);
        QByteArray closed;
        // The macro evaluates its expression repeatedly and readAll() empties the socket each
        // time, so the pieces are collected in `closed` rather than tested one by one.
        QTRY_VERIFY((closed += silent.readAll()).contains("too_many_connections"));
        QCOMPARE(statusOf(closed), 503);

        QTcpSocket second;
        second.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(second.waitForConnected(2000));
        second.write("GET /hold HTTP/1.1\r\nHost: x\r\n\r\n");
        // Now both places belong to requests in progress, and nobody can be displaced for the next
        // newcomer.
        QTRY_COMPARE(gate->waiting, 2);
        const QByteArray refused = rawExchange(server.port(), "GET /now HTTP/1.1\r\nConnection: close\r\n\r\n");
        QCOMPARE(statusOf(refused), 503);
        QVERIFY(bodyOf(refused).contains("too_many_connections"));

        // Releases both held requests. The answer on the first shows that a busy connection
        // outlived the displacement and the refusal.
        Q_EMIT gate->open();
        QByteArray answer;
        QTRY_VERIFY((answer += busy.readAll()).contains("\r\n\r\n"));
        QCOMPARE(statusOf(answer), 200);
    }

    // Handlers that may run side by side do, each on its connection's thread; the rest run on the
    // server's thread.
    void requestsRunOnSeveralThreadsAtOnce()
    {
        constexpr int clients = 4;
        auto together = std::make_shared<std::atomic<int>>(0);
        HttpLimits limits;
        // One thread for each client, so that all four handlers can be on different threads at the
        // same moment.
        limits.threads = clients;
        HttpServer server([together](const HttpRequest &r) { return meet(together, clients, r); }, limits);
        // Requests for which this returns true may run on their connection's thread. "/main" is
        // the exception that has to take its turn on the server's thread.
        server.setConcurrency([](const HttpRequest &r) { return r.path != QLatin1String("/main"); });
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < clients; ++i) {
            // Sockets can be neither copied nor moved, so the vector holds pointers and may grow
            // while the connections are open.
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QHostAddress::LocalHost, server.port());
            QVERIFY(sockets.back()->waitForConnected(2000));
            sockets.back()->write("GET /meet HTTP/1.1\r\nHost: x\r\n\r\n");
        }
        std::vector<QByteArray> answers;
        // Ten seconds is longer than the five that meet() waits, so a failed meeting arrives as an
        // answer with "met":false and is reported as that, not as a timeout here.
        QTRY_COMPARE_WITH_TIMEOUT(headsAnswered(sockets, answers), clients, 10000);
        for (const QByteArray &a : answers)
            QVERIFY2(bodyOf(a).contains("\"met\":true"), a.constData()); // all four were in their handlers at once
        // Needed beside "met": handlers that sleep with co_await could also meet on a single
        // thread. Reading the number starts it afresh, which is why the "/main" requests below can
        // be expected to give 1 and not 5.
        QCOMPARE(server.handlerThreadsSeen(), clients);

        for (int i = 0; i < 3; ++i)
            QCOMPARE(statusOf(rawExchange(server.port(), "GET /main HTTP/1.1\r\nConnection: close\r\n\r\n")), 200);
        QCOMPARE(server.handlerThreadsSeen(), 1); // the server's own
    }

    // A handler that blocks its thread holds up neither the other threads' connections nor the
    // requests that take their turn on the server's thread.
    void slowHandlerDoesNotBlockOthers()
    {
        // Starts without permits, so acquire() stops the whole thread. A co_await would only
        // suspend the handler and leave the thread free for others, which is not the case under
        // test.
        auto release = std::make_shared<std::counting_semaphore<4>>(0);
        const auto unblock = qScopeGuard([release] { release->release(); }); // also when a check fails
        HttpLimits limits;
        // One thread to be blocked and one that must go on working.
        limits.threads = 2;
        HttpServer server(
            [release](const HttpRequest &r) -> QCoro::Task<HttpResponse> {
                if (r.path == QLatin1String("/block"))
                    release->acquire();
                co_return HttpResponse::json(200, Json{{"path", json::toStd(r.path)}});
            },
            limits);
        server.setConcurrency([](const HttpRequest &r) { return r.path != QLatin1String("/main"); });
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QTcpSocket blocked; // the first connection: the first thread
        blocked.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(blocked.waitForConnected(2000));
        blocked.write("GET /block HTTP/1.1\r\nHost: x\r\n\r\n");
        int seen = 0;
        // Reading the number resets it, so the readings are added up; otherwise a later evaluation
        // by the macro would see 0 again. A sum of 1 means that the blocking handler has started.
        QTRY_COMPARE(seen += server.handlerThreadsSeen(), 1);
        // The second connection goes to the second thread, the third would wait behind the block.
        QCOMPARE(statusOf(rawExchange(server.port(), "GET /other HTTP/1.1\r\nConnection: close\r\n\r\n")), 200);
        // Only connects and sends nothing. It takes the turn that falls to the blocked thread, so
        // the "/main" connection after it does not land there.
        QTcpSocket third;
        third.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(third.waitForConnected(2000));
        QCOMPARE(statusOf(rawExchange(server.port(), "GET /main HTTP/1.1\r\nConnection: close\r\n\r\n")), 200);
        // The blocked request is still unanswered at this point, so "/other" and "/main" were both
        // served during the block and not after it.
        QVERIFY(blocked.bytesAvailable() == 0);
        release->release();
        QByteArray answer;
        QTRY_VERIFY((answer += blocked.readAll()).contains("/block"));
        QCOMPARE(statusOf(answer), 200);
    }

    // Every answered request is one line (no query); past its size the log starts again, keeping the
    // full one beside it.
    void requestLogRotates()
    {
        QTemporaryDir dir;
        // The directory "logs" does not exist yet in the fresh temporary directory, so the log has
        // to create it before isOpen() can hold.
        const QString path = dir.filePath(QStringLiteral("logs/requests.log"));
        constexpr qint64 cap = 4096;
        auto log = std::make_shared<RequestLog>(path, cap);
        QVERIFY(log->isOpen());
        HttpLimits limits;
        limits.threads = 2;
        HttpServer server(echo, limits);
        server.setConcurrency([](const HttpRequest &) { return true; });
        server.setRequestLog(log);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // 120 lines of about 60 bytes make about 7200 bytes: more than one file of 4096, less than
        // two, so one change of file is expected.
        constexpr int requests = 120; // about 60 bytes a line: past the cap
        // The requests run strictly one after another, which is what lets the last one be looked
        // for in the current file.
        for (int i = 0; i < requests; ++i)
            QCOMPARE(statusOf(rawExchange(server.port(),
                         "GET /r/" + QByteArray::number(i) + "?token=secret HTTP/1.1\r\nConnection: close\r\n\r\n")),
                200);
        QFile current(path);
        QFile previous(path + QStringLiteral(".1"));
        QVERIFY(current.open(QIODevice::ReadOnly));
        QVERIFY(previous.open(QIODevice::ReadOnly));
        const QByteArray now = current.readAll();
        const QByteArray before = previous.readAll();
        QVERIFY(now.size() <= cap);
        // The full file may not exceed the cap, so the change comes before the line that would
        // cross it. More than half full shows that the change does not come far too early.
        QVERIFY(before.size() <= cap && before.size() > cap / 2);
        // The spaces on both sides pin the fields: the path is followed directly by the status, so
        // for request 119 the text is " GET /r/119 200 " with no query between.
        QVERIFY2(now.contains(" GET /r/" + QByteArray::number(requests - 1) + " 200 "), now.constData());
        QVERIFY(!now.contains("secret") && !before.contains("secret"));
        // Counts the lines of both files together; no request may leave more than one.
        QCOMPARE(int(now.count('\n') + before.count('\n')) <= requests, true);
    }

    // Half-sent heads from one address take only that address's share; another client is served
    // at once, long before any deadline.
    void halfHeadsDoNotLockOthersOut()
    {
        HttpLimits limits;
        // Small beside the 300 attempts, so that nearly all of them must be refused.
        limits.maxConnectionsPerAddress = 8;
        HttpServer server(echo, limits);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        constexpr int attempts = 300;
        // The sockets are kept until the end of the test. Destroying one would close its
        // connection and give its place in the share back.
        std::vector<std::unique_ptr<QTcpSocket>> attackers;
        // Runs parallel to `attackers`: entry i gathers what socket i has received so far, since
        // each read removes the bytes from the socket.
        std::vector<QByteArray> received(attempts);
        for (int i = 0; i < attempts; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, server.port());
            QVERIFY(socket->waitForConnected(2000));
            // Ends in the middle of a header, without the blank line, so the request is never
            // complete and no handler is called for it.
            socket->write("GET / HTTP/1.1\r\nHost: x\r\nX-Padding: ");
            attackers.push_back(std::move(socket));
            QCoreApplication::processEvents(); // the server accepts as they come
        }
        // The server has taken every connection: it holds the address's share and has refused
        // the rest.
        const auto held = [&server] { return server.openConnections(); };
        // Returns the total so far, not what is new since the last call, so it can be polled and
        // compared again at the end.
        const auto refusedSoFar = [&] {
            int n = 0;
            for (int i = 0; i < attempts; ++i) {
                received[size_t(i)] += attackers[size_t(i)]->readAll();
                n += received[size_t(i)].contains("too_many_connections") ? 1 : 0;
            }
            return n;
        };
        // 300 - 8 = 292 refusals; the eight connections left are the address's share, still
        // waiting for the rest of their heads.
        QTRY_COMPARE_WITH_TIMEOUT(refusedSoFar(), attempts - limits.maxConnectionsPerAddress, 10000);
        QCOMPARE(held(), limits.maxConnectionsPerAddress);
        QTcpSocket other;
        // Gives the client a different source address within the loopback range. Without it the
        // server would count this connection to the share that is already used up.
        QVERIFY(other.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        other.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(other.waitForConnected(2000));
        other.write("GET /other HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        QByteArray response;
        QTRY_VERIFY_WITH_TIMEOUT((response += other.readAll()).contains(R"(["other"])"), 5000);
        QCOMPARE(statusOf(response), 200);
        // Still 292: the other client was served from free capacity, and none of the eight held
        // connections was closed for it.
        QCOMPARE(refusedSoFar(), attempts - limits.maxConnectionsPerAddress);
    }

    // A head or a body trickled a byte at a time ends at its deadline, although every byte
    // would restart an idle timer.
    void tricklesMeetDeadlines_data()
    {
        // `start` is sent once and `trickle` again and again. No row can finish its request: the
        // head never gets its blank line, the body gets at most 200 * 3 = 600 of 900 bytes, and
        // the chunks never get their last one.
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("trickle");
        QTest::newRow("head") << QByteArray("GET / HTTP/1.1\r\n") << QByteArray("X-A: b\r\n");
        QTest::newRow("body") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 900\r\n\r\n") << QByteArray("abc");
        // 200 chunks of one byte stay below the limit of 1000, so the answer cannot be a 413 in
        // place of the 408.
        QTest::newRow("chunks") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
                                << QByteArray("1\r\na\r\n");
    }
    void tricklesMeetDeadlines()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, trickle);
        HttpLimits limits;
        limits.maxBodyBytes = 1000;
        // Set far beyond the length of the test, so that only the header or body deadline can end
        // the connection.
        limits.idleTimeoutMs = 60'000;
        limits.headerTimeoutMs = 400;
        limits.bodyTimeoutMs = 400;
        HttpServer server(echo, limits);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(start);
        QByteArray response;
        // Bounded: 200 pieces 50 ms apart would last 10 s; the deadline ends it well before.
        for (int i = 0; i < 200 && socket.state() == QAbstractSocket::ConnectedState; ++i) {
            socket.write(trickle);
            socket.waitForBytesWritten(100);
            // Runs the event loop between two pieces, which lets the sockets and timers on this
            // thread make progress.
            QTest::qWait(50);
            response += socket.readAll();
        }
        response += socket.readAll();
        // The loop also ends after 200 pieces with the connection still open; this check tells the
        // two endings apart.
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(statusOf(response), 408);
        QVERIFY(bodyOf(response).contains("request_timeout"));
    }

    // The admission sees the head alone: a refusal is answered before the client sends its body,
    // and the limit it sets holds for that request.
    void admissionDecidesBeforeTheBody()
    {
        HttpServer server(echo);
        server.setAdmission([](const HttpRequest &head) {
            BodyPolicy policy;
            // Applies to a single request in place of the server's own limit: 11 bytes are refused
            // below and 5 accepted. The error is then "request_too_large", whereas the rows of
            // requests_data expect "file_too_large".
            policy.maxBytes = 10;
            if (head.header("authorization").isEmpty())
                policy.refusal = HttpResponse::error(401, QStringLiteral("unauthorized"));
            return policy;
        });
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(2000));
        // The announced length is also far over the 10 bytes allowed, so the 401 shows that a
        // refusal takes precedence over the size check.
        socket.write("POST /upload HTTP/1.1\r\nContent-Length: 50000000\r\n\r\n"); // the body never comes
        QByteArray response;
        QTRY_VERIFY_WITH_TIMEOUT((response += socket.readAll()).contains("unauthorized"), 5000);
        QCOMPARE(statusOf(response), 401);

        const QByteArray tooLarge = rawExchange(server.port(),
            "POST / HTTP/1.1\r\nAuthorization: x\r\nContent-Length: 11\r\n"
            "Connection: close\r\n\r\nhello world");
        QCOMPARE(statusOf(tooLarge), 413);
        QVERIFY(bodyOf(tooLarge).contains("request_too_large"));
        const QByteArray fits = rawExchange(server.port(),
            "POST / HTTP/1.1\r\nAuthorization: x\r\nContent-Length: 5\r\n"
            "Connection: close\r\n\r\nhello");
        QCOMPARE(statusOf(fits), 200);
    }

    // Bodies the admission sends to a file arrive in the file, whole, and not in memory.
    void bodiesGoToFiles()
    {
        QTemporaryDir spool;
        HttpLimits limits;
        // A directory of the test's own, so that any file found in it at the end must come from
        // this request.
        limits.spoolDir = spool.path();
        QByteArray seen;
        // -1 cannot be a size, so the 0 expected below also proves that the handler ran.
        qint64 inMemory = -1;
        HttpServer server(
            [&](const HttpRequest &r) -> QCoro::Task<HttpResponse> {
                inMemory = r.body.size();
                // After the body has been written the file stands at its end, and bytes may still
                // be buffered. Flushing and going back to the start come before reading; without
                // the seek, readAll() would return nothing.
                if (r.bodyFile && r.bodyFile->flush() && r.bodyFile->seek(0))
                    seen = r.bodyFile->readAll();
                co_return HttpResponse::json(200, Json::object());
            },
            limits);
        server.setAdmission([](const HttpRequest &) {
            BodyPolicy policy;
            policy.maxBytes = 1 << 20;
            policy.toFile = true;
            return policy;
        });
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const QByteArray response = rawExchange(server.port(),
            "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n"
            "Connection: close\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
        QCOMPARE(statusOf(response), 200);
        QCOMPARE(seen, QByteArray("hello world"));
        QCOMPARE(inMemory, 0);
        QCOMPARE(QDir(spool.path()).entryList(QDir::Files).size(), 0); // gone with the request
    }

    void idleConnectionsAreClosed()
    {
        HttpLimits limits;
        // The head sent below lacks its blank line and nothing follows it, so the connection falls
        // silent and should be closed after 200 ms. The five seconds allowed for it leave room for
        // a slow machine.
        limits.idleTimeoutMs = 200;
        HttpServer server(echo, limits);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(2000));
        socket.write("GET / HTTP/1.1\r\nHost: x\r\n"); // never finished
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
    }
};

// Supplies main() with the application object whose event loop the sockets and timers need. The
// .moc include after it is required because classes with Q_OBJECT are defined in this source file
// and not in a header.
QTEST_MAIN(TestHttpServer)
#include "tst_http_server.moc"
