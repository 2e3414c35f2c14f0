/*
 * Accepts TCP clients and turns their bytes into requests, one at a time per connection. Input
 * collects in m_buffer while parse() moves from the head through a sized, chunked or discarded
 * body to the handling phase, in which the handler's task runs. The response goes through send(),
 * and finishResponse() then closes the socket or returns to the head phase; bytes of a following
 * request wait until then. An idle timer drops silent connections, except while a handler or file
 * transfer is at work. Connections are children of the server and delete themselves when their
 * socket disconnects.
 */
#include "http_server.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <exception>

namespace velmo::server {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Both parameters are taken by value, so the coroutine's frame owns them: the handler gets the
// request by reference and may suspend long after dispatch() has returned. Exceptions end here as
// a plain 500, with their text going to the log, so the caller gets a response either way.
QCoro::Task<HttpResponse> runHandler(HttpHandler handler, HttpRequest request)
{
    try {
        co_return co_await handler(request);
    } catch (const std::exception &e) {
        qWarning("velmo-server: request failed: %s", e.what());
    } catch (...) {
        qWarning("velmo-server: request failed with an unknown error");
    }
    co_return HttpResponse::error(500, QStringLiteral("internal_error"));
}

} // namespace

HttpResponse HttpResponse::json(int status, const Json &value)
{
    HttpResponse r;
    r.status = status;
    r.body = velmo::json::dump(value);
    return r;
}

HttpResponse HttpResponse::error(int status, const QString &detail)
{
    Json body = Json::object();
    body["detail"] = velmo::json::toStd(detail);
    return json(status, body);
}

HttpResponse HttpResponse::file(const QString &path, const QByteArray &contentType)
{
    HttpResponse r;
    // Nothing is opened here: send() opens the file and answers 404 when that fails.
    r.filePath = path;
    r.contentType = contentType;
    return r;
}

HttpServer::HttpServer(HttpHandler handler, HttpLimits limits, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_limits(std::move(limits))
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::acceptConnections);
}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server.listen(address, port);
}

quint16 HttpServer::port() const
{
    return m_server.serverPort();
}

QString HttpServer::errorString() const
{
    return m_server.errorString();
}

void HttpServer::close()
{
    // Stops new clients from connecting; connections already accepted go on.
    m_server.close();
}

void HttpServer::acceptConnections()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // An accepted connection is a direct child of this object until it is deleted, so counting
        // children needs no separate counter. With the default of 256, the 257th client gets the
        // fixed answer below, whose Content-Length of 33 must be changed along with its text.
        if (findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly).size() >= m_limits.maxConnections) {
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
                          "Content-Length: 33\r\nConnection: close\r\n\r\n{\"detail\":\"too_many_connections\"}");
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        new HttpConnection(socket, this);
    }
}

HttpConnection::HttpConnection(QTcpSocket *socket, HttpServer *server)
    : QObject(server)
    , m_socket(socket)
    , m_server(server)
    , m_idle(new QTimer(this))
{
    m_socket->setParent(this);
    m_idle->setSingleShot(true);
    m_idle->setInterval(server->limits().idleTimeoutMs);
    // Single shot: after firing during handling or a transfer, the timer stays stopped until
    // traffic or resetForNextRequest() starts it again.
    connect(m_idle, &QTimer::timeout, this, [this] {
        if (m_phase == Phase::handling || m_file)
            return; // the handler or a file transfer is still working
        m_socket->abort();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readAvailable);
    // Bytes leaving count as activity, so a slow reader is not cut off while it keeps taking data.
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        m_idle->start();
        if (m_file)
            writeMoreFile();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    m_idle->start();
    // Data may have arrived before readyRead was connected, and no signal would follow for it.
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &HttpConnection::readAvailable);
}

HttpConnection::~HttpConnection()
{
    // The file has no parent to delete it, and is still open when the client leaves in the middle
    // of a transfer.
    delete m_file;
}

void HttpConnection::readAvailable()
{
    m_idle->start();
    // New bytes stay in the socket. Once they and the buffer exceed maxHeaderBytes, the capped
    // read buffer makes TCP hold the client back.
    if (m_phase == Phase::handling) {
        // The next request of a keep-alive client waits until this answer is out.
        if (m_buffer.size() + m_socket->bytesAvailable() > m_server->limits().maxHeaderBytes)
            m_socket->setReadBufferSize(m_server->limits().maxHeaderBytes);
        return;
    }
    m_buffer.append(m_socket->readAll());
    while (parse()) {
    }
}

// Consumes as much of the buffer as the current phase allows; true when another step can run.
bool HttpConnection::parse()
{
    const HttpLimits &limits = m_server->limits();
    switch (m_phase) {
    case Phase::head: {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        // No end of the head yet: wait, unless the bytes so far already exceed the limit. The
        // check further down catches a long head whose end has arrived as well.
        if (end < 0) {
            if (m_buffer.size() > limits.maxHeaderBytes)
                failAndClose(431, QStringLiteral("headers_too_large"));
            return false;
        }
        if (end > limits.maxHeaderBytes) {
            failAndClose(431, QStringLiteral("headers_too_large"));
            return false;
        }
        const QByteArray head = m_buffer.left(end);
        m_buffer.remove(0, end + 4);
        if (!parseHead(head))
            return false;
        return true;
    }
    case Phase::body: {
        // Takes no more than the body still needs: with 10 bytes missing and 25 buffered, 15 stay
        // for the next request.
        const qint64 take = qMin<qint64>(m_remaining, m_buffer.size());
        m_request.body.append(m_buffer.constData(), take);
        m_buffer.remove(0, take);
        m_remaining -= take;
        if (m_remaining == 0) {
            dispatch();
            return false;
        }
        return false;
    }
    case Phase::discarding: {
        const qint64 take = qMin<qint64>(m_remaining, m_buffer.size());
        // The announced body is read to its end before the refusal is sent, because closing a
        // socket with unread data can reset the connection before the client sees the answer.
        m_buffer.remove(0, take);
        m_remaining -= take;
        if (m_remaining == 0) {
            m_closeAfter = true;
            send(HttpResponse::error(413, limits.bodyTooLargeDetail));
        }
        return false;
    }
    case Phase::chunkSize: {
        const qsizetype eol = m_buffer.indexOf("\r\n");
        if (eol < 0) {
            if (m_buffer.size() > 1024)
                failAndClose(400, QStringLiteral("bad_request"));
            return false;
        }
        QByteArray line = m_buffer.left(eol);
        m_buffer.remove(0, eol + 2);
        // Drops chunk extensions: "1a;name=x" leaves 1a, which is 26 bytes.
        const qsizetype semi = line.indexOf(';');
        if (semi >= 0)
            line.truncate(semi);
        bool ok = false;
        const qint64 size = line.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) {
            failAndClose(400, QStringLiteral("bad_request"));
            return false;
        }
        if (m_request.body.size() + size > limits.maxBodyBytes) {
            failAndClose(413, limits.bodyTooLargeDetail);
            return false;
        }
        m_remaining = size;
        // A size of 0 marks the last chunk, which has no data, so the trailer follows directly.
        m_phase = size == 0 ? Phase::chunkTrailer : Phase::chunkData;
        return true;
    }
    case Phase::chunkData: {
        // Skipped when an earlier call completed the data but the line break after it had not
        // arrived yet.
        if (m_remaining > 0) {
            const qint64 take = qMin<qint64>(m_remaining, m_buffer.size());
            m_request.body.append(m_buffer.constData(), take);
            m_buffer.remove(0, take);
            m_remaining -= take;
            if (m_remaining > 0)
                return false;
        }
        if (m_buffer.size() < 2)
            return false;
        if (!m_buffer.startsWith("\r\n")) {
            failAndClose(400, QStringLiteral("bad_request"));
            return false;
        }
        m_buffer.remove(0, 2);
        m_phase = Phase::chunkSize;
        return true;
    }
    case Phase::chunkTrailer: {
        // Trailer fields are ignored; the body ends at the first empty line.
        const qsizetype eol = m_buffer.indexOf("\r\n");
        if (eol < 0) {
            if (m_buffer.size() > limits.maxHeaderBytes)
                failAndClose(431, QStringLiteral("headers_too_large"));
            return false;
        }
        m_buffer.remove(0, eol + 2);
        if (eol == 0) {
            dispatch();
            return false;
        }
        return true;
    }
    case Phase::handling:
        return false;
    }
    return false;
}

bool HttpConnection::parseHead(const QByteArray &head)
{
    const HttpLimits &limits = m_server->limits();
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
        failAndClose(400, QStringLiteral("bad_request"));
        return false;
    }
    m_request = HttpRequest{};
    m_request.peer = m_socket->peerAddress();
    m_request.method = requestLine[0];
    const bool http10 = requestLine[2] == "HTTP/1.0";

    QByteArray target = requestLine[1];
    if (!target.startsWith('/')) {
        // Absolute form: keep only the path and query.
        const QUrl url = QUrl::fromEncoded(target);
        target = url.path(QUrl::FullyEncoded).toLatin1();
        if (url.hasQuery())
            target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
        if (!target.startsWith('/')) {
            failAndClose(400, QStringLiteral("bad_request"));
            return false;
        }
    }
    const qsizetype q = target.indexOf('?');
    const QByteArray rawPath = q < 0 ? target : target.left(q);
    if (q >= 0)
        m_request.query = QUrlQuery(QString::fromUtf8(target.mid(q + 1)));
    m_request.path = QUrl::fromPercentEncoding(rawPath);
    // Split before decoding, so an encoded slash stays inside its segment: /a%2Fb/c gives the
    // segments a/b and c, while path reads /a/b/c. The loop starts at 1 because nothing stands
    // before the first slash.
    const QList<QByteArray> rawSegments = rawPath.split('/');
    for (qsizetype i = 1; i < rawSegments.size(); ++i)
        m_request.segments.append(QUrl::fromPercentEncoding(rawSegments[i]));
    if (!m_request.segments.isEmpty() && m_request.segments.last().isEmpty())
        m_request.segments.removeLast(); // a trailing slash names the same resource

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            failAndClose(400, QStringLiteral("bad_request"));
            return false;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Repeated headers are joined with a comma. Two Content-Length lines of 5 become "5, 5",
        // which does not convert to a number below and so gives 400 when the body is not chunked.
        if (m_request.headers.contains(name))
            m_request.headers[name] += ", " + value;
        else
            m_request.headers.insert(name, value);
    }

    const QByteArray connection = m_request.header("connection").toLower();
    m_keepAlive = http10 ? connection.contains("keep-alive") : !connection.contains("close");

    const QByteArray transfer = m_request.header("transfer-encoding").toLower();
    m_chunked = transfer.contains("chunked");
    if (!transfer.isEmpty() && !m_chunked) {
        failAndClose(501, QStringLiteral("unsupported_transfer_encoding"));
        return false;
    }
    // Stays 0 for a chunked body, whose size is checked chunk by chunk in parse().
    qint64 length = 0;
    if (!m_chunked && m_request.headers.contains("content-length")) {
        bool ok = false;
        length = m_request.header("content-length").toLongLong(&ok);
        if (!ok || length < 0) {
            failAndClose(400, QStringLiteral("bad_request"));
            return false;
        }
    }

    const bool tooLarge = length > limits.maxBodyBytes;
    // Such a client waits for this line before it sends the body. When the body is too large the
    // line is left out and the 413 below comes instead.
    if (m_request.header("expect").toLower() == "100-continue" && !tooLarge)
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");

    if (m_chunked) {
        m_phase = Phase::chunkSize;
        return true;
    }
    if (tooLarge) {
        // By default a body of 200 MB is read and dropped before the 413, while one of 3 GB is
        // refused at once. A client waiting for 100 Continue has not sent its body yet, so it is
        // also answered directly.
        if (length > limits.maxDiscardBytes || m_request.header("expect").toLower() == "100-continue") {
            failAndClose(413, limits.bodyTooLargeDetail);
            return false;
        }
        m_phase = Phase::discarding;
        m_remaining = length;
        return true;
    }
    if (length == 0) {
        dispatch();
        return false;
    }
    // Grown as bytes arrive: a large announced length alone does not claim memory.
    m_request.body.reserve(qMin<qint64>(length, 1024 * 1024));
    m_remaining = length;
    m_phase = Phase::body;
    return true;
}

void HttpConnection::dispatch()
{
    // Set before the task starts: a handler that finishes without suspending could reach send()
    // during the next statement, and the phase that resetForNextRequest() sets must not be
    // overwritten.
    m_phase = Phase::handling;
    // With this object as context, the callback is dropped if the connection is deleted before the
    // handler finishes.
    QCoro::connect(runHandler(m_server->handler(), std::move(m_request)), this,
                   [this](HttpResponse response) { send(std::move(response)); });
    m_request = HttpRequest{};
}

void HttpConnection::send(HttpResponse response)
{
    // The client can leave while the handler runs, and then there is nobody to answer.
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        deleteLater();
        return;
    }
    qint64 length = response.body.size();
    if (!response.filePath.isEmpty()) {
        m_file = new QFile(response.filePath);
        if (!m_file->open(QIODevice::ReadOnly)) {
            delete m_file;
            m_file = nullptr;
            response = HttpResponse::error(404, QStringLiteral("file_not_found"));
            length = response.body.size();
        } else {
            length = m_file->size();
        }
    }
    // m_keepAlive is the client's wish from the head, m_closeAfter the decision of a refusal;
    // either can end the connection. The result is stored back for finishResponse(), which for a
    // file may run much later.
    const bool keepAlive = m_keepAlive && !m_closeAfter;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Cache-Control: no-store\r\n";
    head += "X-Content-Type-Options: nosniff\r\n";
    for (const auto &[name, value] : std::as_const(response.extraHeaders))
        head += name + ": " + value + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    m_closeAfter = !keepAlive;
    m_socket->write(head);
    if (m_file) {
        writeMoreFile();
        return;
    }
    m_socket->write(response.body);
    finishResponse();
}

void HttpConnection::writeMoreFile()
{
    // Keep about 1 MB queued in the socket; bytesWritten brings us back for more.
    constexpr qint64 chunk = 256 * 1024;
    // With just under 1 MB queued one more piece is still added, so the queue stays below 1.25 MB.
    while (m_file && m_socket->bytesToWrite() < 4 * chunk) {
        const QByteArray data = m_file->read(chunk);
        if (data.isEmpty()) {
            delete m_file;
            m_file = nullptr;
            finishResponse();
            return;
        }
        m_socket->write(data);
    }
}

void HttpConnection::finishResponse()
{
    if (m_closeAfter) {
        // Queued bytes are still sent before the socket closes; its disconnected signal then
        // deletes this object.
        m_socket->disconnectFromHost();
        return;
    }
    resetForNextRequest();
}

void HttpConnection::resetForNextRequest()
{
    m_phase = Phase::head;
    m_remaining = 0;
    m_chunked = false;
    // Lifts the cap that readAvailable() may have set; 0 means no limit.
    m_socket->setReadBufferSize(0);
    m_idle->start();
    // A request sent ahead may raise no new readyRead, so it is picked up here. Going through the
    // event loop keeps readAvailable() and send() from nesting deeper with each such request.
    if (!m_buffer.isEmpty() || m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &HttpConnection::readAvailable);
}

void HttpConnection::failAndClose(int status, const QString &detail)
{
    // Flag and phase are both set before send(): the flag makes it announce Connection: close, and
    // the phase stops parse() from reading the rest of a refused request.
    m_closeAfter = true;
    m_phase = Phase::handling;
    send(HttpResponse::error(status, detail));
}

} // namespace velmo::server
