/*
 * Runs a small HTTP/1.1 server on the loopback address for tests, answers with scripted replies
 * and records what it was asked. Bytes from a socket gather in a per-connection buffer; once a
 * whole request is there, it is parsed, recorded, matched against the routes and answered,
 * optionally held, delayed, cut, stalled or trickled. Each connection serves one request at a
 * time, and its busy flag makes pipelined requests wait until the current response ends. Qt
 * signals and timers drive all of this, so an event loop has to run for requests to be served.
 */
#include "http_test_server.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace velmo::test {

// ---------------------------------------------------------------------------------------------
// RecordedRequest

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    // Lowering the wanted name is enough, because the parser stores header names in lower case.
    // With duplicate headers the first one wins. A missing header and an empty one both give an
    // empty result; hasHeader() tells them apart.
    const QByteArray wanted = name.toLower();
    for (const auto &[key, value] : headers)
        if (key == wanted)
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    const QByteArray wanted = name.toLower();
    for (const auto &entry : headers)
        if (entry.first == wanted)
            return true;
    return false;
}

// Routes and requests() compare the raw path, not this decoded form: a request for /a%20b matches
// a route registered as "/a%20b", not one registered as "/a b".
QString RecordedRequest::decodedPath() const
{
    return QUrl::fromPercentEncoding(path);
}

QUrlQuery RecordedRequest::query() const
{
    return QUrlQuery(QString::fromLatin1(rawQuery));
}

// Splits the raw query before decoding, so an encoded & or = stays inside its value. For
// "a=1&b&c=x=y", a gives "1", b gives an empty string, c gives "x=y", and an absent name gives
// nullopt. The first of several equal names wins, and a plus sign is not turned into a space.
std::optional<QString> RecordedRequest::queryValue(const QString &name) const
{
    for (const QByteArray &pair : rawQuery.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        if (QUrl::fromPercentEncoding(key) == name)
            return QUrl::fromPercentEncoding(eq < 0 ? QByteArray() : pair.mid(eq + 1));
    }
    return std::nullopt;
}

Json RecordedRequest::json() const
{
    return velmo::json::parse(body);
}

QList<FormPart> RecordedRequest::formParts() const
{
    const QByteArray type = header("content-type");
    // The boundary is cut from the original text, not from a lowered copy, because its case must
    // match the delimiters in the body.
    const qsizetype at = type.indexOf("boundary=");
    if (!type.toLower().startsWith("multipart/form-data") || at < 0)
        return {};
    QByteArray boundary = type.mid(at + 9).trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;

    QList<FormPart> parts;
    qsizetype pos = body.indexOf(delimiter);
    // At the top of each pass pos is at the first dash of a delimiter line. A part counts only if
    // both the end of its header block and the next delimiter are found; otherwise parsing stops
    // and the parts gathered so far are returned.
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        pos += 2; // CRLF after the delimiter
        const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (headEnd < 0 || next < 0)
            break;
        FormPart part;
        // Splitting at the line feed alone leaves a carriage return on each line, which trimmed()
        // removes from the value.
        for (const QByteArray &line : body.mid(pos, headEnd - pos).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-type") {
                part.contentType = value;
            } else if (name == "content-disposition") {
                for (const QByteArray &param : value.split(';')) {
                    const QByteArray p = param.trimmed();
                    const auto unquote = [](QByteArray v) {
                        return v.startsWith('"') && v.endsWith('"') ? v.mid(1, v.size() - 2) : v;
                    };
                    if (p.startsWith("name="))
                        part.name = unquote(p.mid(5));
                    else if (p.startsWith("filename="))
                        part.filename = unquote(p.mid(9));
                }
            }
        }
        // The data runs from behind the blank line up to the CRLF before the next delimiter. With
        // headEnd 50 and next 64 it is the 10 bytes from 54 to 63. That CRLF belongs to the
        // delimiter, so the data keeps only its own line breaks.
        part.data = body.mid(headEnd + 4, next - headEnd - 4);
        parts.append(part);
        // Skips the CRLF so that pos is again at the delimiter itself.
        pos = next + 2;
    }
    return parts;
}

// ---------------------------------------------------------------------------------------------
// ReplyGate

void ReplyGate::release()
{
    // The flag is set first, so a reply that reaches the gate while the waiting ones are being
    // sent passes straight through. Swapping the list out before the loop lets callbacks touch
    // m_waiting without disturbing the iteration, and makes a second release send nothing twice.
    m_released = true;
    for (const std::function<void()> &send : std::exchange(m_waiting, {}))
        send();
}

// ---------------------------------------------------------------------------------------------
// Reply

Reply Reply::json(int status, const Json &body)
{
    return bytes(status, velmo::json::dump(body), "application/json");
}

Reply Reply::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    return bytes(status, body, contentType);
}

Reply Reply::bytes(int status, const QByteArray &body, const QByteArray &contentType)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.append({"content-type", contentType});
    return reply;
}

Reply Reply::empty(int status)
{
    Reply reply;
    reply.status = status;
    return reply;
}

Reply &Reply::withHeader(const QByteArray &name, const QByteArray &value)
{
    // Lower case is what lets send() recognise a content-length given here. Headers are appended,
    // not replaced, so setting a content-type on a reply that already has one sends both.
    headers.append({name.toLower(), value});
    return *this;
}

Reply &Reply::withDelay(std::chrono::milliseconds wait)
{
    delay = wait;
    return *this;
}

// Counts body bytes only; the head always goes out in full. When several are set, send() lets a
// cut win over a stall and a stall over a trickle.
Reply &Reply::cutAfterBytes(qsizetype bytes)
{
    cutAfter = bytes;
    return *this;
}

Reply &Reply::stallAfterBytes(qsizetype bytes)
{
    stallAfter = bytes;
    return *this;
}

Reply &Reply::heldBy(std::shared_ptr<ReplyGate> waitAt)
{
    gate = std::move(waitAt);
    return *this;
}

Reply &Reply::trickle(qsizetype pieceBytes, std::chrono::milliseconds interval)
{
    // A piece of zero bytes would never shrink the remaining body, and sendPieces() would
    // reschedule itself forever.
    tricklePiece = std::max<qsizetype>(1, pieceBytes);
    trickleInterval = interval;
    return *this;
}

// ---------------------------------------------------------------------------------------------
// HttpTestServer

struct HttpTestServer::Connection
{
    // Input not yet consumed. It may hold part of a request or several pipelined ones, and it
    // keeps growing while a response is under way.
    QByteArray buffer;
    bool busy = false;   // a response is being prepared or sent
    bool closing = false; // the connection ends after the current response
};

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

bool pathMatches(const QString &pattern, const QByteArray &path)
{
    const QString actual = QString::fromLatin1(path);
    if (pattern.endsWith(QLatin1Char('*')))
        return actual.startsWith(pattern.left(pattern.size() - 1));
    return actual == pattern;
}

// Decodes a complete chunked body starting at `from`; answers the number of bytes consumed, or -1
// when more input is needed.
qsizetype decodeChunked(const QByteArray &data, qsizetype from, QByteArray &body)
{
    // For "4\r\nWiki\r\n0\r\n\r\n" from 0, the size line ends at 1, the data starts at 3 and the
    // next size line at 9; the empty line is at 12, so 14 bytes are consumed. On -1 the body may
    // already hold some chunks, so the caller has to discard it and decode from the start again.
    qsizetype pos = from;
    for (;;) {
        const qsizetype lineEnd = data.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return -1;
        QByteArray sizeText = data.mid(pos, lineEnd - pos);
        // Chunk extensions after a semicolon are ignored.
        if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0)
            sizeText.truncate(semi);
        bool ok = false;
        const qsizetype size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok)
            throw std::runtime_error("malformed chunk size");
        pos = lineEnd + 2;
        if (size == 0) {
            // Skip trailers up to the empty line.
            const qsizetype end = data.indexOf("\r\n", pos);
            if (end < 0)
                return -1;
            if (end == pos)
                return end + 2 - from;
            const qsizetype trailersEnd = data.indexOf("\r\n\r\n", pos);
            if (trailersEnd < 0)
                return -1;
            return trailersEnd + 4 - from;
        }
        // The chunk must be present together with its closing CRLF, hence the extra 2.
        if (data.size() < pos + size + 2)
            return -1;
        body += data.mid(pos, size);
        pos += size + 2;
    }
}

} // namespace

HttpTestServer::HttpTestServer(QObject *parent)
    : QObject(parent)
    , m_fallback(Reply::json(404, Json{{"detail", "not_found"}}))
{
    // Port 0 lets the system pick a free port, so several servers can run side by side. Listening
    // starts here, which makes port() and url() usable as soon as the object exists.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("test HTTP server cannot listen: " + m_server.errorString().toStdString());
    connect(&m_server, &QTcpServer::newConnection, this, &HttpTestServer::onNewConnection);
}

HttpTestServer::~HttpTestServer()
{
    m_server.close();
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        // Disconnecting comes before abort(), since abort() would otherwise run the disconnected
        // handler, which takes the entry out of the map under this loop and deletes the same
        // Connection.
        it.key()->disconnect(this);
        it.key()->abort();
        delete it.value();
    }
    m_connections.clear();
}

quint16 HttpTestServer::port() const
{
    return m_server.serverPort();
}

QUrl HttpTestServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void HttpTestServer::addRoute(const QByteArray &method, const QString &path, Handler handler)
{
    // Registering the same method and path again replaces the old route and moves it to the end,
    // where answerFor() looks first.
    m_routes.removeIf([&](const Route &route) { return route.method == method && route.path == path; });
    m_routes.append({method, path, std::move(handler)});
}

void HttpTestServer::on(const QByteArray &method, const QString &path, Reply reply)
{
    addRoute(method, path, [reply = std::move(reply)](const RecordedRequest &) { return reply; });
}

void HttpTestServer::onSequence(const QByteArray &method, const QString &path, QList<Reply> replies)
{
    if (replies.isEmpty())
        throw std::invalid_argument("onSequence needs at least one reply");
    // The counter lives in shared memory so that copies of the handler advance the same sequence.
    // With two replies, the requests get the first, the second, and then the second again each
    // time.
    auto next = std::make_shared<qsizetype>(0);
    addRoute(method, path, [replies = std::move(replies), next](const RecordedRequest &) {
        const Reply &reply = replies.at(std::min(*next, replies.size() - 1));
        ++*next;
        return reply;
    });
}

void HttpTestServer::onRequest(const QByteArray &method, const QString &path, Handler handler)
{
    addRoute(method, path, std::move(handler));
}

void HttpTestServer::setFallback(Reply reply)
{
    m_fallback = std::move(reply);
}

void HttpTestServer::clearRoutes()
{
    m_routes.clear();
}

// The method "*" selects every method, and path follows the same wildcard rule as routes. Results
// keep the order of arrival.
QList<RecordedRequest> HttpTestServer::requests(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : m_requests)
        if ((method == "*" || request.method == method) && pathMatches(path, request.path))
            matching.append(request);
    return matching;
}

int HttpTestServer::count(const QByteArray &method, const QString &path) const
{
    return int(requests(method, path).size());
}

// Processes events while waiting, so the server can serve on the same thread. It counts all
// recorded requests, earlier ones and every path included. Requests are recorded before they are
// answered, so a held reply does not block this wait.
bool HttpTestServer::waitForRequests(int n, std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor([&] { return m_requests.size() >= n; }, int(timeout.count()));
}

int HttpTestServer::openConnections() const
{
    return int(m_connections.size());
}

void HttpTestServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_accepted;
        // The entry has to exist before readyRead is connected, because onReadable() ignores
        // sockets that are not in the map.
        m_connections.insert(socket, new Connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Taking the entry out makes later lookups return null, which the other methods check
            // for. The socket is still emitting this signal, so its own deletion is deferred.
            delete m_connections.take(socket);
            socket->deleteLater();
        });
    }
}

void HttpTestServer::onReadable(QTcpSocket *socket)
{
    Connection *connection = m_connections.value(socket);
    if (!connection)
        return;
    connection->buffer += socket->readAll();
    processBuffered(socket);
}

void HttpTestServer::processBuffered(QTcpSocket *socket)
{
    Connection *connection = m_connections.value(socket);
    // Each early return for an incomplete request leaves the buffer untouched, so the next
    // readyRead parses that request again from its first byte.
    while (connection && !connection->busy && !connection->closing) {
        QByteArray &buffer = connection->buffer;
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;

        RecordedRequest request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        // A request line needs method, target and version; with fewer the connection ends without
        // an answer or a record.
        if (requestLine.size() < 3) {
            connection->closing = true;
            socket->disconnectFromHost();
            return;
        }
        request.method = requestLine.at(0);
        request.target = requestLine.at(1);
        const qsizetype question = request.target.indexOf('?');
        request.path = question < 0 ? request.target : request.target.left(question);
        request.rawQuery = question < 0 ? QByteArray() : request.target.mid(question + 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
        }

        qsizetype consumed = headEnd + 4;
        // Chunked encoding takes precedence over content-length. With neither, the request ends at
        // its head and the body stays empty.
        if (request.header("transfer-encoding").toLower().contains("chunked")) {
            const qsizetype used = decodeChunked(buffer, consumed, request.body);
            if (used < 0)
                return;
            consumed += used;
        } else if (request.hasHeader("content-length")) {
            const qsizetype length = request.header("content-length").toLongLong();
            if (buffer.size() < consumed + length)
                return;
            request.body = buffer.mid(consumed, length);
            consumed += length;
        }
        buffer.remove(0, consumed);

        if (request.header("connection").toLower() == "close")
            connection->closing = true;
        // Both flags are set before respond(), which reads closing and may finish the whole
        // response, clearing busy, before it returns.
        connection->busy = true;
        respond(socket, request);
        // Looked up again because the connection may have closed, and its struct been deleted,
        // during respond().
        connection = m_connections.value(socket);
    }
}

Reply HttpTestServer::answerFor(const RecordedRequest &request)
{
    // The newest matching route wins, so a test can override a broad route with a narrow one.
    for (qsizetype i = m_routes.size() - 1; i >= 0; --i) {
        const Route &route = m_routes.at(i);
        if ((route.method == "*" || route.method == request.method) && pathMatches(route.path, request.path))
            return route.handler(request);
    }
    return m_fallback;
}

void HttpTestServer::respond(QTcpSocket *socket, const RecordedRequest &request)
{
    // Recorded before the handler runs, so a handler that looks at requests() already finds the
    // current one.
    m_requests.append(request);
    const Reply reply = answerFor(request);
    Q_EMIT requestReceived(request);
    const bool closeAfter = m_connections.value(socket) && m_connections.value(socket)->closing;
    Reply passed = reply;
    passed.gate.reset(); // a held reply does not keep its gate alive
    // The delay sits inside this step, so for a held reply it starts only when the gate is
    // released. Using the socket as timer context drops the send if the socket is destroyed first.
    const auto deliver = [this, socket, passed, closeAfter] {
        if (passed.delay.count() > 0)
            QTimer::singleShot(
                passed.delay, socket, [this, socket, passed, closeAfter] { send(socket, passed, closeAfter); });
        else
            send(socket, passed, closeAfter);
    };
    if (reply.gate && !reply.gate->released()) {
        // The server or the connection may be gone by the time the test releases the gate.
        reply.gate->m_waiting.push_back([self = QPointer<HttpTestServer>(this), alive = QPointer<QTcpSocket>(socket),
                                            deliver] {
            if (self && alive && self->m_connections.contains(alive))
                deliver();
        });
        return;
    }
    deliver();
}

void HttpTestServer::send(QTcpSocket *socket, const Reply &reply, bool closeAfter)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    bool hasLength = false;
    for (const auto &[name, value] : reply.headers) {
        hasLength = hasLength || name == "content-length";
        head += name + ": " + value + "\r\n";
    }
    // A content-length set on the reply is sent as it stands, so a test can announce a length that
    // differs from the body.
    if (!hasLength)
        head += "content-length: " + QByteArray::number(reply.body.size()) + "\r\n";
    const bool cut = reply.cutAfter.has_value();
    // A cut announces nothing: to the client it looks like a server that died mid-answer.
    head += closeAfter ? "connection: close\r\n" : "connection: keep-alive\r\n";
    head += "\r\n";

    // With a 10-byte body cut after 4, the client is told 10, receives 4 and sees the connection
    // end. The closing flag is set before disconnecting because the disconnect may delete the
    // struct.
    if (cut) {
        socket->write(head + reply.body.left(*reply.cutAfter));
        socket->flush();
        if (Connection *connection = m_connections.value(socket))
            connection->closing = true;
        socket->disconnectFromHost();
        return;
    }
    if (reply.stallAfter) {
        // The connection stays busy for good: nothing more is read or sent on it.
        socket->write(head + reply.body.left(*reply.stallAfter));
        socket->flush();
        return;
    }
    if (reply.tricklePiece) {
        socket->write(head);
        socket->flush();
        sendPieces(socket, reply.body, *reply.tricklePiece, reply.trickleInterval, closeAfter);
        return;
    }
    socket->write(head + reply.body);
    finishResponse(socket);
    if (closeAfter)
        socket->disconnectFromHost();
}

void HttpTestServer::sendPieces(QTcpSocket *socket, QByteArray rest, qsizetype piece,
                                std::chrono::milliseconds interval, bool closeAfter)
{
    socket->write(rest.left(piece));
    socket->flush();
    // A 10-byte body in pieces of 4 goes out as 4, 4 and 2 with two intervals between; the call
    // that empties the rest finishes at once. An empty body finishes in the first call.
    rest.remove(0, std::min(piece, rest.size()));
    if (rest.isEmpty()) {
        finishResponse(socket);
        if (closeAfter)
            socket->disconnectFromHost();
        return;
    }
    QTimer::singleShot(interval, socket, [this, socket, rest, piece, interval, closeAfter] {
        sendPieces(socket, rest, piece, interval, closeAfter);
    });
}

void HttpTestServer::finishResponse(QTcpSocket *socket)
{
    Connection *connection = m_connections.value(socket);
    if (!connection)
        return;
    connection->busy = false;
    // Requests already buffered bring no new readyRead, so they need this push. The zero timer
    // avoids re-entering processBuffered(), which may still be further up the call stack.
    if (!connection->closing && !connection->buffer.isEmpty())
        QTimer::singleShot(0, socket, [this, socket] { processBuffered(socket); });
}

} // namespace velmo::test
