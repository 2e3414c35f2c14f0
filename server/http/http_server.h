#pragma once

// A small HTTP/1.1 server on QTcpServer: keep-alive, Content-Length and chunked request bodies,
// size limits, deadlines for a request's head and body, and a cap on connections per address. An
// optional admission callback sees each request's head before any body byte is read and decides the
// body's size limit, whether it goes to a temporary file, or refuses the request at once. Each complete
// request is handed to one asynchronous handler; responses are written when the handler's task
// finishes, large files are streamed from disk.

#include "data/json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>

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
    int maxConnections = 256; // further clients are refused until others close
    int maxConnectionsPerAddress = 32;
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

// A chunk-size line of a chunked body: its hexadecimal size, or -1 when it is malformed. Sizes beyond
// `budget` answer budget + 1 without overflowing.
[[nodiscard]] qint64 parseChunkSize(const QByteArray &line, qint64 budget);

class HttpConnection;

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

private:
    friend class HttpConnection;
    void acceptConnections();
    void connectionClosed(const QString &addressKey);

    QTcpServer m_server;
    HttpHandler m_handler;
    HttpAdmission m_admission;
    HttpLimits m_limits;
    QHash<QString, int> m_perAddress;
};

// One client connection; requests are answered one after another.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    HttpConnection(QTcpSocket *socket, HttpServer *server, QString addressKey);
    ~HttpConnection() override;

private:
    enum class Phase { head, body, chunkSize, chunkData, chunkTrailer, handling, discarding };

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
    QFile *m_file = nullptr;
};

} // namespace velmo::server
