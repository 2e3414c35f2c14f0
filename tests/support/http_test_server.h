#pragma once

// A small scriptable HTTP/1.1 server for tests, on 127.0.0.1 with a port chosen by the system.
// Each route answers as the test says (status, headers, body, a delay, held until the test releases
// it, a body cut or stalled part way), routes can answer a sequence (401 then 200) or compute the answer from the request, and
// every request received is recorded with its method, path, query, headers and body.
//
//     velmo::test::HttpTestServer server;
//     server.on("GET", "/articles", Reply::json(200, Json::array()));
//     server.onSequence("GET", "/me", {Reply::json(401, {{"detail", "invalid_token"}}), Reply::json(200, me)});
//     ApiClient client(server.url(), "token");
//     ...
//     QCOMPARE(server.requests().size(), 2);
//     QCOMPARE(server.requests().first().header("authorization"), "Bearer token");
//
// It runs on the test's event loop, so it answers while the code under test waits (velmo::waitFor,
// QTRY_*, QSignalSpy::wait).

#include "data/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTcpSocket;

namespace velmo::test {

// One part of a multipart/form-data body.
struct FormPart
{
    QByteArray name;
    std::optional<QByteArray> filename; // as sent, not decoded
    QByteArray contentType;
    QByteArray data;
};

// One request as the server received it.
struct RecordedRequest
{
    QByteArray method;
    QByteArray target; // the request target as sent: encoded path and query
    QByteArray path;   // the encoded path, without the query ("/annotations/excerpt/a%2Fb")
    QByteArray rawQuery;
    QList<std::pair<QByteArray, QByteArray>> headers; // names in lower case, in the order received
    QByteArray body;

    // The value of a header (name in any case); empty when absent.
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    [[nodiscard]] bool hasHeader(const QByteArray &name) const;
    // The path with percent-encoding removed.
    [[nodiscard]] QString decodedPath() const;
    [[nodiscard]] QUrlQuery query() const;
    // A query value, decoded ("+" is a plus sign, not a blank); none when absent.
    [[nodiscard]] std::optional<QString> queryValue(const QString &name) const;
    // The body parsed as JSON; throws DecodeError when it is not JSON.
    [[nodiscard]] Json json() const;
    // The parts of a multipart/form-data body; empty for any other body.
    [[nodiscard]] QList<FormPart> formParts() const;
};

// Holds back the replies given to it until the test releases it, so that an answer arrives exactly
// when the test says (after another request, after a sign-out) instead of after a guessed delay.
//
//     auto gate = std::make_shared<ReplyGate>();
//     server.on("GET", "/slow", Reply::json(200, body).heldBy(gate));
//     ...                      // the request is in flight; gate->held() == 1
//     gate->release();         // now it is answered
class ReplyGate
{
public:
    // Sends every reply held so far; later ones pass at once.
    void release();
    [[nodiscard]] bool released() const { return m_released; }
    // Replies waiting at the gate now.
    [[nodiscard]] int held() const { return int(m_waiting.size()); }

private:
    friend class HttpTestServer;
    bool m_released = false;
    std::vector<std::function<void()>> m_waiting;
};

// What to answer to one request.
struct Reply
{
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Wait this long before sending anything.
    std::chrono::milliseconds delay{0};
    // Send the head (with the full "content-length") and only this many body bytes, then close
    // the connection: a transfer cut halfway.
    std::optional<qsizetype> cutAfter;
    // Send the head and only this many body bytes, then keep the connection open without sending
    // more: a stalled transfer.
    std::optional<qsizetype> stallAfter;
    // Send the body in pieces of this many bytes with `trickleInterval` between them: a slow but
    // steady transfer.
    std::optional<qsizetype> tricklePiece;
    std::chrono::milliseconds trickleInterval{0};
    // Wait at this gate before anything else (the delay runs after it).
    std::shared_ptr<ReplyGate> gate;

    [[nodiscard]] static Reply json(int status, const Json &body);
    [[nodiscard]] static Reply text(int status, const QByteArray &body,
                                    const QByteArray &contentType = "text/plain; charset=utf-8");
    [[nodiscard]] static Reply bytes(int status, const QByteArray &body,
                                     const QByteArray &contentType = "application/octet-stream");
    // A status with an empty body.
    [[nodiscard]] static Reply empty(int status);

    Reply &withHeader(const QByteArray &name, const QByteArray &value);
    Reply &withDelay(std::chrono::milliseconds wait);
    Reply &cutAfterBytes(qsizetype bytes);
    Reply &stallAfterBytes(qsizetype bytes);
    Reply &trickle(qsizetype pieceBytes, std::chrono::milliseconds interval);
    Reply &heldBy(std::shared_ptr<ReplyGate> waitAt);
};

using Handler = std::function<Reply(const RecordedRequest &request)>;

class HttpTestServer : public QObject
{
    Q_OBJECT

public:
    // Starts listening on 127.0.0.1 at once; throws std::runtime_error when it cannot.
    explicit HttpTestServer(QObject *parent = nullptr);
    ~HttpTestServer() override;

    [[nodiscard]] quint16 port() const;
    // "http://127.0.0.1:<port>" followed by `path`.
    [[nodiscard]] QUrl url(const QString &path = QString()) const;

    // Routes. `path` is matched against the encoded path of the request (without the query); a
    // path ending in "*" matches every path that begins with the part before it. `method` "*"
    // matches any method. A later route for the same method and path replaces the earlier one.
    void on(const QByteArray &method, const QString &path, Reply reply);
    // Answers the replies one after the other; the last one repeats.
    void onSequence(const QByteArray &method, const QString &path, QList<Reply> replies);
    void onRequest(const QByteArray &method, const QString &path, Handler handler);
    // The answer to requests no route matches: 404 {"detail": "not_found"} unless set.
    void setFallback(Reply reply);
    void clearRoutes();

    // Requests received so far, in order of arrival.
    [[nodiscard]] QList<RecordedRequest> requests() const { return m_requests; }
    [[nodiscard]] QList<RecordedRequest> requests(const QByteArray &method, const QString &path) const;
    [[nodiscard]] int count(const QByteArray &method, const QString &path) const;
    void clearRequests() { m_requests.clear(); }
    // Runs the event loop until `n` requests have arrived in total or the time is up.
    bool waitForRequests(int n, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Connections accepted so far, and those still open.
    [[nodiscard]] int connectionsAccepted() const { return m_accepted; }
    [[nodiscard]] int openConnections() const;

Q_SIGNALS:
    void requestReceived(const velmo::test::RecordedRequest &request);

private:
    struct Route
    {
        QByteArray method;
        QString path;
        Handler handler;
    };
    struct Connection;

    void onNewConnection();
    void onReadable(QTcpSocket *socket);
    void processBuffered(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const RecordedRequest &request);
    void send(QTcpSocket *socket, const Reply &reply, bool closeAfter);
    void sendPieces(QTcpSocket *socket, QByteArray rest, qsizetype piece, std::chrono::milliseconds interval,
                    bool closeAfter);
    void finishResponse(QTcpSocket *socket);
    Reply answerFor(const RecordedRequest &request);
    void addRoute(const QByteArray &method, const QString &path, Handler handler);

    QTcpServer m_server;
    QList<Route> m_routes;
    Reply m_fallback;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket *, Connection *> m_connections;
    int m_accepted = 0;
};

} // namespace velmo::test
