// The HTTP/1.1 layer on raw sockets: keep-alive, chunked bodies, size limits, malformed requests.

#include "http_server.h"
#include "server_fixture.h"

#include <QTcpSocket>
#include <QTest>

using namespace velmo;
using namespace velmo::server;
using namespace velmo::test;

namespace {

// Echoes the method, path segments and body size; sleeps for "/slow".
QCoro::Task<HttpResponse> echo(const HttpRequest &r)
{
    Json body = Json::object();
    body["method"] = r.method.toStdString();
    // The segments arrive already split and decoded, so "/a/b%2Fc" gives "a" and "b/c": the
    // escaped slash does not separate.
    Json segments = Json::array();
    for (const QString &s : r.segments)
        segments.push_back(json::toStd(s));
    // The "plain get" row compares raw JSON text and expects segments, size and q side by side in
    // the order they are set here, so moving these lines can break it.
    body["segments"] = segments;
    body["size"] = r.body.size();
    body["q"] = json::toStd(r.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded));
    co_return HttpResponse::json(200, body);
}

// The prefix is 9 bytes long, so the three digits start at index 9. Anything else, including an
// empty response, gives 0, which equals no expected status.
int statusOf(const QByteArray &response)
{
    return response.startsWith("HTTP/1.1 ") ? response.mid(9, 3).toInt() : 0;
}

// Returns everything after the first blank line, so with several responses on one connection the
// later ones would be included. Without a blank line the result is empty.
QByteArray bodyOf(const QByteArray &response)
{
    const qsizetype at = response.indexOf("\r\n\r\n");
    return at < 0 ? QByteArray() : response.mid(at + 4);
}

} // namespace

// Each test starts its own server on the loopback address with port 0, which lets the system pick
// a free port, and reads the choice back through port().
class TestHttpServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows answered with 200 end the connection themselves, through "Connection: close" or
    // HTTP/1.0. The error rows do not ask for it.
    void requests_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contains");
        QTest::newRow("plain get") << QByteArray("GET /a/b%2Fc?q=x%20y HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n") << 200
                                   << QByteArray(R"("segments":["a","b/c"],"size":0,"q":"x y")");
        QTest::newRow("content length") << QByteArray("POST /p HTTP/1.1\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello")
                                        << 200 << QByteArray(R"("size":5)");
        // Chunk sizes are hexadecimal: 5 and 6 bytes make the 11 expected. The chunk extension and
        // the trailer must be skipped without counting towards the body.
        QTest::newRow("chunked") << QByteArray("POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                                               "5;ext=1\r\nhello\r\n6\r\n world\r\n0\r\nTrailer: x\r\n\r\n")
                                 << 200 << QByteArray(R"("size":11)");
        QTest::newRow("http 1.0") << QByteArray("GET / HTTP/1.0\r\n\r\n") << 200 << QByteArray(R"("method":"GET")");
        QTest::newRow("bad request line") << QByteArray("NONSENSE\r\n\r\n") << 400 << QByteArray("bad_request");
        QTest::newRow("bad length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: -4\r\n\r\n") << 400 << QByteArray("bad_request");
        QTest::newRow("bad chunk") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << 400
                                   << QByteArray("bad_request");
        QTest::newRow("unknown coding") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n") << 501
                                        << QByteArray("unsupported_transfer_encoding");
        QTest::newRow("huge head") << QByteArray("GET / HTTP/1.1\r\nX: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n") << 431
                                   << QByteArray("headers_too_large");
        QTest::newRow("body over limit") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 2000\r\n\r\n" + QByteArray(2000, 'x'))
                                         << 413 << QByteArray("file_too_large");
        // 7d0 is 2000 in hexadecimal, above the limit of 1000. No chunk data follows, so the
        // refusal has to come from the size line alone.
        QTest::newRow("chunks over limit") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n7d0\r\n") << 413
                                           << QByteArray("file_too_large");
    }
    void requests()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, contains);
        HttpLimits limits;
        // Lies between the largest accepted body in the rows, 11 bytes, and the 2000 bytes of the
        // refused ones.
        limits.maxBodyBytes = 1000;
        HttpServer server(echo, limits);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const QByteArray response = rawExchange(server.port(), request);
        QCOMPARE(statusOf(response), status);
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
        const qsizetype one = response.indexOf(R"(["one"])");
        const qsizetype two = response.indexOf(R"(["two"])");
        const qsizetype three = response.indexOf(R"(["three"])");
        // A missing answer gives -1 and fails the comparison too, so this checks presence as well
        // as order.
        QVERIFY2(one > 0 && two > one && three > two, response.constData());
        QCOMPARE(response.count("HTTP/1.1 200"), 3);
    }

    void connectionsAreLimited()
    {
        HttpLimits limits;
        limits.maxConnections = 1;
        HttpServer server(echo, limits);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QTcpSocket first;
        first.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(first.waitForConnected(2000));
        // Counts the connections the server holds through its direct QObject children, so it
        // depends on HttpConnection objects being parented to the server.
        const auto open
            = [&server] { return int(server.findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly).size()); };
        // The client can count as connected before the server has taken the connection up. Without
        // this wait the next request could get the only slot and be answered with 200.
        QTRY_COMPARE(open(), 1); // the server holds the first connection
        const QByteArray refused = rawExchange(server.port(), "GET / HTTP/1.1\r\nConnection: close\r\n\r\n");
        QCOMPARE(statusOf(refused), 503);
        QVERIFY(bodyOf(refused).contains("too_many_connections"));
        first.disconnectFromHost();
        // Closing is just as asynchronous: until the server drops the first connection, the last
        // request would still meet the limit.
        QTRY_COMPARE(open(), 0); // and has let it go
        QCOMPARE(statusOf(rawExchange(server.port(), "GET / HTTP/1.1\r\nConnection: close\r\n\r\n")), 200);
    }

    void idleConnectionsAreClosed()
    {
        HttpLimits limits;
        limits.idleTimeoutMs = 200;
        HttpServer server(echo, limits);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(2000));
        // The blank line that ends the head is missing, so the request stays incomplete and only
        // the idle timeout can end the connection.
        socket.write("GET / HTTP/1.1\r\nHost: x\r\n"); // never finished
        // Watches from the client side, and allows 5000 ms for a 200 ms timeout so that a slow
        // machine does not fail the test.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
    }
};

QTEST_MAIN(TestHttpServer)
#include "tst_http_server.moc"
