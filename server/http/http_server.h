#pragma once

// A small HTTP/1.1 server on QTcpServer: keep-alive, Content-Length and chunked request bodies,
// size limits, deadlines for a request's head and body, and caps on connections in all and per address.
// An optional admission callback sees each request's head before any body byte is read and decides the
// body's size limit, whether it goes to a temporary file, or refuses the request at once. Each complete
// request is handed to one asynchronous handler; responses are written when the handler's task
// finishes, large files are streamed from disk.
//
// Threads: the server's own thread accepts; connections are spread over `HttpLimits::threads` event-loop
// threads, each owning its connections (their sockets, parsing, timers and writes). A request runs its
// handler on its connection's thread when the concurrency callback says it may, else on the server's
// thread, one at a time with every other such request; the answer goes back to the connection's thread.
// The admission callback runs on the connection's thread.

#include "data/json.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QThread>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;
class QTemporaryFile;
class QTimer;
class QFile;

namespace velmo::server {

struct HttpRequest
{
    QByteArray method;
    QString path;             // percent-decoded path
    QStringList segments;     // path split at "/", each segment percent-decoded on its own
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body; // empty when the body went to bodyFile
    std::shared_ptr<QTemporaryFile> bodyFile; // the body, when admission asked for a file
    qint64 bodySize = 0; // bytes of the body, in memory or in the file
    QHostAddress peer;
    bool http10 = false;

    [[nodiscard]] QByteArray header(const QByteArray &lowerName) const { return headers.value(lowerName); }
};

struct HttpResponse
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QString filePath; // when set, the body is this file, streamed
    QList<QPair<QByteArray, QByteArray>> extraHeaders;

    [[nodiscard]] static HttpResponse json(int status, const Json &value);
    [[nodiscard]] static HttpResponse error(int status, const QString &detail);
    [[nodiscard]] static HttpResponse file(const QString &path, const QByteArray &contentType);
};

struct HttpLimits
{
    qint64 maxHeaderBytes = 64 * 1024;
    qint64 maxBodyBytes = 100 * 1024 * 1024 + 256 * 1024; // without an admission callback
    // A refused body (too large, or refused by admission) is read and discarded after the refusal up to
    // this size so that the client can read the answer; beyond it the connection is closed.
    qint64 maxDiscardBytes = 2LL * 1024 * 1024 * 1024;
    int idleTimeoutMs = 60'000; // between requests of a connection
    int headerTimeoutMs = 15'000; // from a request's first byte to the end of its head, however it trickles
    int bodyTimeoutMs = 300'000; // from the end of the head to the end of the body
    // At capacity a new client takes the place of the oldest connection that is idle or has not sent a
    // whole head; only when every connection is busy is it refused.
    int maxConnections = 10'000;
    // Idle connections and connections still sending their head, per address; past it the address's
    // oldest such connection is closed. Busy connections do not count (many users behind one address).
    int maxConnectionsPerAddress = 32;
    // A new connection counts as one still sending its head once its first bytes arrive, or after this.
    int firstBytesGraceMs = 1000;
    int threads = 0; // event-loop threads for connections; 0: the server's own thread
    QString bodyTooLargeDetail = QStringLiteral("file_too_large");
    QString spoolDir; // where bodies sent to a file are written; empty means the system's temporary folder
};

// What happens to a request's body, decided from its head alone.
struct BodyPolicy
{
    qint64 maxBytes = 0;
    QString tooLargeDetail = QStringLiteral("request_too_large");
    bool toFile = false; // stream the body into HttpRequest::bodyFile instead of memory
    // Answered at once, before the body is read; the body is then discarded and the connection closed.
    std::optional<HttpResponse> refusal;
};

using HttpHandler = std::function<QCoro::Task<HttpResponse>(const HttpRequest &)>;
using HttpAdmission = std::function<BodyPolicy(const HttpRequest &head)>;
// Whether a complete request may run on its connection's thread, at the same time as others.
using HttpConcurrency = std::function<bool(const HttpRequest &request)>;

class RequestLog;

// A chunk-size line of a chunked body: its hexadecimal size, or -1 when it is malformed. Sizes beyond
// `budget` answer budget + 1 without overflowing.
[[nodiscard]] qint64 parseChunkSize(const QByteArray &line, qint64 budget);

// Raises the soft limit of open files to the hard one; answers the limit now in force.
qint64 raiseOpenFileLimit();

class HttpConnection;
class ConnectionTable;
class IoThread;

class HttpServer : public QObject
{
    Q_OBJECT
public:
    explicit HttpServer(HttpHandler handler, HttpLimits limits = {}, QObject *parent = nullptr);
    ~HttpServer() override;

    bool listen(const QHostAddress &address, quint16 port);
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QString errorString() const;
    void close();

    [[nodiscard]] const HttpLimits &limits() const { return m_limits; }
    [[nodiscard]] const HttpHandler &handler() const { return m_handler; }
    // Without one, every body may take limits().maxBodyBytes and is kept in memory.
    void setAdmission(HttpAdmission admission) { m_admission = std::move(admission); }
    [[nodiscard]] BodyPolicy admit(const HttpRequest &head) const;
    // Without one, every request runs on the server's thread. Set before listening.
    void setConcurrency(HttpConcurrency concurrency) { m_concurrency = std::move(concurrency); }
    // Each answered request is written there (method, path without the query, status, time). Set before
    // listening.
    void setRequestLog(std::shared_ptr<RequestLog> log) { m_log = std::move(log); }

    // Open connections, and the threads that have run a handler since the last call (tests).
    [[nodiscard]] int openConnections() const;
    [[nodiscard]] int handlerThreadsSeen();

private:
    friend class HttpConnection;
    void accept(qintptr descriptor);
    void run(HttpConnection *connection, HttpRequest request);

    std::unique_ptr<QTcpServer> m_server;
    HttpHandler m_handler;
    HttpAdmission m_admission;
    HttpConcurrency m_concurrency;
    std::shared_ptr<RequestLog> m_log;
    HttpLimits m_limits;
    std::unique_ptr<ConnectionTable> m_table;
    std::vector<std::unique_ptr<IoThread>> m_threads;
    size_t m_nextThread = 0;
};

// One client connection; requests are answered one after another.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    HttpConnection(QTcpSocket *socket, HttpServer *server, QString addressKey);
    ~HttpConnection() override;

    // Closes the connection to make room: at once when it is idle or still sending its head (which is
    // answered 503), after its answer when it has become busy meanwhile.
    void evict();

private:
    friend class HttpServer;
    enum class Phase { head, body, chunkSize, chunkData, chunkTrailer, handling, discarding };

    void reportState();

    void readAvailable();
    void acknowledgeNow();
    bool parse();
    bool parseHead(const QByteArray &head);
    bool startBody(qint64 length);
    bool appendBody(const char *data, qint64 size);
    void refuseAndDrain(HttpResponse response, qint64 length);
    void dispatch();
    void send(HttpResponse response);
    void failAndClose(int status, const QString &detail);
    void closeWith(HttpResponse response);
    void writeMoreFile();
    void finishResponse();
    void resetForNextRequest();

    QTcpSocket *m_socket;
    HttpServer *m_server;
    QString m_addressKey;
    QTimer *m_idle;
    QTimer *m_deadline; // the head's, then the body's
    BodyPolicy m_policy;
    bool m_draining = false; // a refusal is out; the rest of its body is discarded, then the connection closes
    QByteArray m_buffer;
    Phase m_phase = Phase::head;
    HttpRequest m_request;
    qint64 m_remaining = 0;
    qint64 m_discarded = 0;
    bool m_chunked = false;
    bool m_keepAlive = true;
    bool m_closeAfter = false;
    bool m_heard = false; // bytes arrived, or the first-bytes grace is over
    bool m_served = false; // at least one answer went out
    QFile *m_file = nullptr;
    QByteArray m_logMethod;
    QString m_logPath;
    QElapsedTimer m_started;
};

} // namespace velmo::server
