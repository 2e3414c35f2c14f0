#include "http/http_server.h"

#include "http/request_log.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <exception>
#include <limits>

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
    case 421:
        return "Misdirected Request";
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

QCoro::Task<HttpResponse> runHandler(HttpHandler handler, HttpRequest request)
{
    try {
        auto answer = handler(request);
        co_return co_await answer;
    } catch (const std::exception &e) {
        qWarning("velmo-server: request failed: %s", e.what());
    } catch (...) {
        qWarning("velmo-server: request failed with an unknown error");
    }
    co_return HttpResponse::error(500, QStringLiteral("internal_error"));
}

// IPv4 clients on a dual-stack socket appear as ::ffff:a.b.c.d; both forms are one address.
QString addressKey(const QHostAddress &address)
{
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4).toString() : address.toString();
}

void refuseConnection(QTcpSocket *socket, const QByteArray &detail)
{
    const QByteArray body = "{\"detail\":\"" + detail + "\"}";
    socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

bool isDecimal(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

// Every open connection with what it is doing, shared by the accepting thread and the connection
// threads. Connections that are idle or still sending their head ("waiting") are the ones that count
// against their address's share and make room for newcomers, oldest first.
class ConnectionTable
{
public:
    enum class State { fresh, waiting, busy };

    explicit ConnectionTable(const HttpLimits &limits)
        : m_limits(limits)
    {
    }

    // At accept: true when the newcomer may be taken, after closing the oldest waiting connection
    // when the server is full.
    bool reserve()
    {
        QMutexLocker lock(&m_mutex);
        if (m_open >= m_limits.maxConnections) {
            Entry *oldest = nullptr;
            for (Entry &e : m_entries)
                if (!e.evicted && e.state != State::busy && (!oldest || e.since < oldest->since))
                    oldest = &e;
            if (!oldest)
                return false;
            evictLocked(*oldest);
        }
        ++m_open;
        return true;
    }

    void cancelReservation()
    {
        QMutexLocker lock(&m_mutex);
        --m_open;
    }

    void add(HttpConnection *connection, const QString &key)
    {
        QMutexLocker lock(&m_mutex);
        m_entries.insert(connection, Entry{connection, key, State::fresh, m_clock.nsecsElapsed(), false});
    }

    void remove(HttpConnection *connection)
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_entries.find(connection);
        if (it == m_entries.end())
            return;
        if (!it->evicted) {
            --m_open;
            if (it->state == State::waiting)
                uncount(it->key);
        }
        m_entries.erase(it);
    }

    void setState(HttpConnection *connection, State state)
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_entries.find(connection);
        if (it == m_entries.end() || it->evicted || it->state == state)
            return;
        if (it->state == State::waiting)
            uncount(it->key);
        it->state = state;
        it->since = m_clock.nsecsElapsed();
        if (state != State::waiting)
            return;
        const QString key = it->key;
        if (++m_waiting[key] <= m_limits.maxConnectionsPerAddress)
            return;
        // The address holds more than its share: its oldest waiting connection goes.
        Entry *oldest = nullptr;
        for (Entry &e : m_entries)
            if (!e.evicted && e.state == State::waiting && e.key == key && (!oldest || e.since < oldest->since))
                oldest = &e;
        if (oldest)
            evictLocked(*oldest);
    }

    [[nodiscard]] int open() const
    {
        QMutexLocker lock(&m_mutex);
        return m_open;
    }

    void sawHandlerThread()
    {
        QMutexLocker lock(&m_mutex);
        m_handlerThreads.insert(QThread::currentThread());
    }

    int takeHandlerThreads()
    {
        QMutexLocker lock(&m_mutex);
        return int(std::exchange(m_handlerThreads, {}).size());
    }

private:
    struct Entry
    {
        HttpConnection *connection;
        QString key;
        State state;
        qint64 since;
        bool evicted;
    };

    void uncount(const QString &key)
    {
        const auto it = m_waiting.find(key);
        if (it != m_waiting.end() && --it.value() <= 0)
            m_waiting.erase(it);
    }

    // The connection no longer counts; it closes on its own thread. Posted under the lock: the
    // connection cannot be gone yet, and deleting it drops the posted call.
    void evictLocked(Entry &e)
    {
        e.evicted = true;
        --m_open;
        if (e.state == State::waiting)
            uncount(e.key);
        HttpConnection *connection = e.connection;
        QMetaObject::invokeMethod(connection, [connection] { connection->evict(); }, Qt::QueuedConnection);
    }

    const HttpLimits &m_limits;
    mutable QMutex m_mutex;
    QElapsedTimer m_clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    QHash<HttpConnection *, Entry> m_entries;
    QHash<QString, int> m_waiting; // per address
    QSet<QThread *> m_handlerThreads;
    int m_open = 0;
};

// One event-loop thread and the object its connections hang from.
class IoThread
{
public:
    explicit IoThread(int index)
    {
        m_thread.setObjectName(QStringLiteral("velmo-http-%1").arg(index));
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }
    ~IoThread()
    {
        // Connections tell the table when they close: they go while it still exists.
        QMetaObject::invokeMethod(
            &m_context, [this] { qDeleteAll(m_context.findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly)); },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QObject *context() { return &m_context; }

private:
    QThread m_thread;
    QObject m_context;
};

namespace {

class Acceptor final : public QTcpServer
{
public:
    explicit Acceptor(std::function<void(qintptr)> accept)
        : m_accept(std::move(accept))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { m_accept(descriptor); }

private:
    std::function<void(qintptr)> m_accept;
};

} // namespace

qint64 parseChunkSize(const QByteArray &line, qint64 budget)
{
    QByteArray digits = line;
    const qsizetype semi = digits.indexOf(';');
    if (semi >= 0)
        digits.truncate(semi); // chunk extensions are ignored
    digits = digits.trimmed();
    if (digits.isEmpty())
        return -1;
    qint64 size = 0;
    for (const char c : std::as_const(digits)) {
        int value = 0;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            return -1;
        // Stop before the size could pass the budget: no digit string overflows.
        if (size > (budget - value) / 16)
            return budget + 1;
        size = size * 16 + value;
    }
    return size;
}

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
    r.filePath = path;
    r.contentType = contentType;
    return r;
}

HttpServer::HttpServer(HttpHandler handler, HttpLimits limits, QObject *parent)
    : QObject(parent)
    , m_server(std::make_unique<Acceptor>([this](qintptr descriptor) { accept(descriptor); }))
    , m_handler(std::move(handler))
    , m_limits(std::move(limits))
    , m_table(std::make_unique<ConnectionTable>(m_limits))
{
}

HttpServer::~HttpServer()
{
    m_server->close();
    m_threads.clear();
    qDeleteAll(findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly));
}

qint64 raiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? std::numeric_limits<qint64>::max() : qint64(limit.rlim_cur);
}

bool HttpServer::listen(const QHostAddress &address, quint16 port)
{
    // A burst of clients waits in the kernel's queue rather than being turned away there.
    m_server->setListenBacklogSize(std::min(4096, std::max(128, m_limits.maxConnections / 4)));
    if (!m_server->listen(address, port))
        return false;
    for (int i = int(m_threads.size()); i < m_limits.threads; ++i)
        m_threads.push_back(std::make_unique<IoThread>(i));
    return true;
}

quint16 HttpServer::port() const
{
    return m_server->serverPort();
}

QString HttpServer::errorString() const
{
    return m_server->errorString();
}

void HttpServer::close()
{
    m_server->close();
}

int HttpServer::openConnections() const
{
    return m_table->open();
}

int HttpServer::handlerThreadsSeen()
{
    return m_table->takeHandlerThreads();
}

BodyPolicy HttpServer::admit(const HttpRequest &head) const
{
    if (m_admission) {
        // Runs inside the socket's signal: nothing may escape into the event loop.
        try {
            return m_admission(head);
        } catch (const std::exception &e) {
            qWarning("velmo-server: cannot judge a request: %s", e.what());
        }
        BodyPolicy refused;
        refused.refusal = HttpResponse::error(503, QStringLiteral("database_unavailable"));
        return refused;
    }
    BodyPolicy policy;
    policy.maxBytes = m_limits.maxBodyBytes;
    policy.tooLargeDetail = m_limits.bodyTooLargeDetail;
    return policy;
}

void HttpServer::accept(qintptr descriptor)
{
    if (!m_table->reserve()) {
        // Every connection is busy: this one is told so.
        auto *socket = new QTcpSocket(this);
        if (socket->setSocketDescriptor(descriptor))
            refuseConnection(socket, "too_many_connections");
        else
            delete socket;
        return;
    }
    QObject *context = this;
    if (!m_threads.empty())
        context = m_threads[m_nextThread++ % m_threads.size()]->context();
    // The socket is made on the thread that will own it.
    QMetaObject::invokeMethod(context, [this, context, descriptor] {
        auto *socket = new QTcpSocket(context);
        if (!socket->setSocketDescriptor(descriptor)) {
            ::close(int(descriptor));
            delete socket;
            m_table->cancelReservation();
            return;
        }
        new HttpConnection(socket, this, addressKey(socket->peerAddress()));
    }, Qt::AutoConnection);
}

// On the connection's thread, or on the server's when the request must take its turn there; the answer
// is sent on the connection's thread, unless the connection is gone by then.
void HttpServer::run(HttpConnection *connection, HttpRequest request)
{
    const bool here = connection->thread() == thread() || (m_concurrency && m_concurrency(request));
    if (here) {
        m_table->sawHandlerThread();
        QCoro::connect(runHandler(m_handler, std::move(request)), connection,
                       [connection](HttpResponse response) { connection->send(std::move(response)); });
        return;
    }
    QPointer<HttpConnection> target(connection);
    QObject *home = connection->parent();
    QMetaObject::invokeMethod(this, [this, target, home, request = std::move(request)]() mutable {
        m_table->sawHandlerThread();
        QCoro::connect(runHandler(m_handler, std::move(request)), this,
                       [target, home](HttpResponse response) {
                           QMetaObject::invokeMethod(home, [target, response = std::move(response)]() mutable {
                               if (target)
                                   target->send(std::move(response));
                           });
                       });
    });
}

HttpConnection::HttpConnection(QTcpSocket *socket, HttpServer *server, QString addressKey)
    : QObject(socket->parent())
    , m_socket(socket)
    , m_server(server)
    , m_addressKey(std::move(addressKey))
    , m_idle(new QTimer(this))
    , m_deadline(new QTimer(this))
{
    m_socket->setParent(this);
    server->m_table->add(this, m_addressKey);
    // A client that says nothing counts as one still sending its head after a short grace.
    QTimer::singleShot(server->limits().firstBytesGraceMs, this, [this] {
        m_heard = true;
        reportState();
    });
    // Answers go out as soon as they are written: a head and body sent apart must not wait for the
    // peer's delayed acknowledgement (about 40 ms a request).
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_idle->setSingleShot(true);
    m_idle->setInterval(server->limits().idleTimeoutMs);
    connect(m_idle, &QTimer::timeout, this, [this] {
        if (m_phase == Phase::handling || m_file)
            return; // the handler or a file transfer is still working
        m_socket->abort();
    });
    // Not restarted by arriving bytes: a head or body trickled a byte at a time still ends in time.
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        if (m_draining || m_phase == Phase::discarding) {
            m_socket->abort();
            return;
        }
        if (m_phase == Phase::handling || m_file)
            return;
        failAndClose(408, QStringLiteral("request_timeout"));
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readAvailable);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        m_idle->start();
        if (m_file)
            writeMoreFile();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    m_idle->start();
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &HttpConnection::readAvailable);
}

HttpConnection::~HttpConnection()
{
    delete m_file;
    m_server->m_table->remove(this);
}

void HttpConnection::reportState()
{
    using State = ConnectionTable::State;
    const State state = m_phase != Phase::head ? State::busy : m_heard ? State::waiting : State::fresh;
    m_server->m_table->setState(this, state);
}

void HttpConnection::evict()
{
    if (m_phase == Phase::head && m_socket->state() == QAbstractSocket::ConnectedState) {
        if (m_served && m_buffer.isEmpty())
            m_socket->disconnectFromHost(); // idle between requests: nothing to answer; the last answer still goes out
        else
            failAndClose(503, QStringLiteral("too_many_connections"));
        return;
    }
    m_keepAlive = false; // busy meanwhile: it ends after this answer
}

void HttpConnection::readAvailable()
{
    m_idle->start();
    if (m_phase == Phase::head && !m_deadline->isActive() && (!m_buffer.isEmpty() || m_socket->bytesAvailable() > 0))
        m_deadline->start(m_server->limits().headerTimeoutMs);
    if (m_phase == Phase::handling) {
        // The next request of a keep-alive client waits until this answer is out.
        if (m_buffer.size() + m_socket->bytesAvailable() > m_server->limits().maxHeaderBytes)
            m_socket->setReadBufferSize(m_server->limits().maxHeaderBytes);
        return;
    }
    m_buffer.append(m_socket->readAll());
    acknowledgeNow();
    m_heard = true;
    while (parse()) {
    }
    reportState();
}

// Linux delays acknowledging what arrived, hoping to send it along with an answer; a client that
// waits for that acknowledgement before sending the rest of a request (Nagle's rule, which Qt's
// network access keeps on) then stalls about 40 ms on every upload. Quick acknowledgement is not
// sticky, so it is asked again after each read.
void HttpConnection::acknowledgeNow()
{
#ifdef TCP_QUICKACK
    const int on = 1;
    ::setsockopt(int(m_socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
}

// Consumes as much of the buffer as the current phase allows; true when another step can run.
bool HttpConnection::parse()
{
    const HttpLimits &limits = m_server->limits();
    switch (m_phase) {
    case Phase::head: {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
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
        const qint64 take = qMin<qint64>(m_remaining, m_buffer.size());
        if (!appendBody(m_buffer.constData(), take))
            return false;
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
        m_buffer.remove(0, take);
        m_remaining -= take;
        if (m_remaining == 0) {
            m_draining = false;
            m_socket->disconnectFromHost(); // after the refusal still queued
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
        const QByteArray line = m_buffer.left(eol);
        m_buffer.remove(0, eol + 2);
        // The size is compared with what the body may still take before anything is added.
        const qint64 budget = m_policy.maxBytes - m_request.bodySize;
        const qint64 size = parseChunkSize(line, budget);
        if (size < 0) {
            failAndClose(400, QStringLiteral("bad_request"));
            return false;
        }
        if (size > budget) {
            failAndClose(413, m_policy.tooLargeDetail);
            return false;
        }
        m_remaining = size;
        m_phase = size == 0 ? Phase::chunkTrailer : Phase::chunkData;
        return true;
    }
    case Phase::chunkData: {
        if (m_remaining > 0) {
            const qint64 take = qMin<qint64>(m_remaining, m_buffer.size());
            if (!appendBody(m_buffer.constData(), take))
                return false;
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
        if (m_request.headers.contains(name))
            m_request.headers[name] += ", " + value;
        else
            m_request.headers.insert(name, value);
    }

    const QByteArray connection = m_request.header("connection").toLower();
    m_keepAlive = http10 ? connection.contains("keep-alive") : !connection.contains("close");
    m_request.http10 = http10;

    // RFC 9112: only "chunked" is understood, and a length beside it would let two parsers disagree
    // where the body ends.
    const bool hasTransfer = m_request.headers.contains("transfer-encoding");
    const QByteArray transfer = m_request.header("transfer-encoding").toLower();
    m_chunked = hasTransfer;
    if (hasTransfer && m_request.headers.contains("content-length")) {
        failAndClose(400, QStringLiteral("bad_request"));
        return false;
    }
    if (hasTransfer && transfer != "chunked") {
        failAndClose(501, QStringLiteral("unsupported_transfer_encoding"));
        return false;
    }
    qint64 length = 0;
    if (!m_chunked && m_request.headers.contains("content-length")) {
        const QByteArray text = m_request.header("content-length");
        if (!isDecimal(text)) {
            failAndClose(400, QStringLiteral("bad_request"));
            return false;
        }
        length = text.toLongLong();
    }
    if (length > 0 || m_chunked)
        return startBody(m_chunked ? -1 : length);
    m_deadline->stop();
    m_policy = m_server->admit(m_request);
    if (m_policy.refusal) {
        refuseAndDrain(std::move(*m_policy.refusal), 0);
        return false;
    }
    dispatch();
    return false;
}

// Decides from the head what the body may be, then reads it (length -1: chunked).
bool HttpConnection::startBody(qint64 length)
{
    const HttpLimits &limits = m_server->limits();
    m_policy = m_server->admit(m_request);
    const bool expectsContinue = m_request.header("expect").toLower() == "100-continue";
    // After a refusal, bytes of the body already here are discarded at once.
    if (m_policy.refusal) {
        refuseAndDrain(std::move(*m_policy.refusal), expectsContinue ? -1 : length);
        return m_phase == Phase::discarding;
    }
    if (length > m_policy.maxBytes) {
        refuseAndDrain(HttpResponse::error(413, m_policy.tooLargeDetail), expectsContinue ? -1 : length);
        return m_phase == Phase::discarding;
    }
    if (m_policy.toFile) {
        const QString dir = limits.spoolDir.isEmpty() ? QDir::tempPath() : limits.spoolDir;
        auto file = std::make_shared<QTemporaryFile>(dir + QStringLiteral("/body-XXXXXX"));
        if (!file->open()) {
            qWarning("velmo-server: cannot create a temporary file in %s", qPrintable(dir));
            refuseAndDrain(HttpResponse::error(503, QStringLiteral("database_unavailable")), length);
            return false;
        }
        m_request.bodyFile = std::move(file);
    } else if (length > 0) {
        // Grown as bytes arrive: a large announced length alone does not claim memory.
        m_request.body.reserve(qMin<qint64>(length, 1024 * 1024));
    }
    if (expectsContinue)
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    m_deadline->start(limits.bodyTimeoutMs);
    if (m_chunked) {
        m_phase = Phase::chunkSize;
        return true;
    }
    m_remaining = length;
    m_phase = Phase::body;
    return true;
}

bool HttpConnection::appendBody(const char *data, qint64 size)
{
    m_request.bodySize += size;
    if (!m_request.bodyFile) {
        m_request.body.append(data, size);
        return true;
    }
    if (m_request.bodyFile->write(data, size) == size)
        return true;
    qWarning("velmo-server: cannot write a request body: %s", qPrintable(m_request.bodyFile->errorString()));
    m_request.bodyFile.reset();
    failAndClose(503, QStringLiteral("database_unavailable"));
    return false;
}

// The answer goes out before the body is read; a body of known length (up to the discard limit) is
// then read and dropped so that the client is not cut off while it sends, and the connection closes.
void HttpConnection::refuseAndDrain(HttpResponse response, qint64 length)
{
    m_request = HttpRequest{};
    if (length <= 0 || length > m_server->limits().maxDiscardBytes) {
        closeWith(std::move(response));
        return;
    }
    m_draining = true;
    m_closeAfter = true;
    m_remaining = length;
    m_phase = Phase::discarding;
    m_deadline->start(m_server->limits().bodyTimeoutMs);
    send(std::move(response));
}

void HttpConnection::dispatch()
{
    m_deadline->stop();
    m_phase = Phase::handling;
    reportState();
    if (m_server->m_log) {
        m_logMethod = m_request.method;
        m_logPath = m_request.path;
        m_started.start();
    }
    m_server->run(this, std::move(m_request));
    m_request = HttpRequest{};
}

void HttpConnection::send(HttpResponse response)
{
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
    if (m_server->m_log && !m_logMethod.isEmpty()) {
        m_server->m_log->write(m_logMethod, m_logPath, response.status,
                               double(m_started.nsecsElapsed()) / 1e6);
        m_logMethod.clear();
    }
    m_served = true;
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
    if (m_file) {
        m_socket->write(head);
        writeMoreFile();
        return;
    }
    // One write, so that the head and a small body leave in one segment.
    head += response.body;
    m_socket->write(head);
    finishResponse();
}

void HttpConnection::writeMoreFile()
{
    // Keep about 1 MB queued in the socket; bytesWritten brings us back for more.
    constexpr qint64 chunk = 256 * 1024;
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
    if (m_draining)
        return; // closed once the refused body is read
    if (m_closeAfter) {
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
    m_policy = BodyPolicy{};
    m_deadline->stop();
    m_socket->setReadBufferSize(0);
    m_idle->start();
    reportState();
    if (!m_buffer.isEmpty() || m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &HttpConnection::readAvailable);
}

void HttpConnection::failAndClose(int status, const QString &detail)
{
    closeWith(HttpResponse::error(status, detail));
}

void HttpConnection::closeWith(HttpResponse response)
{
    m_deadline->stop();
    m_draining = false;
    m_closeAfter = true;
    m_phase = Phase::handling;
    send(std::move(response));
}

} // namespace velmo::server
