#pragma once

// A small HTTP/1.1 server on QTcpServer: keep-alive, Content-Length and chunked request bodies,
// size limits and idle time-outs. Each complete request is handed to one asynchronous handler;
// responses are written when the handler's task finishes, large files are streamed from disk.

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

class QTcpSocket;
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
    QByteArray body;
    QHostAddress peer;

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
    qint64 maxBodyBytes = 100 * 1024 * 1024 + 256 * 1024;
    // A body above maxBodyBytes is read and discarded up to this size so that the client can read the
    // refusal; beyond it the connection is closed.
    qint64 maxDiscardBytes = 2LL * 1024 * 1024 * 1024;
    int idleTimeoutMs = 60'000;
    int maxConnections = 256; // further clients are refused until others close
    QString bodyTooLargeDetail = QStringLiteral("file_too_large");
};

using HttpHandler = std::function<QCoro::Task<HttpResponse>(const HttpRequest &)>;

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

private:
    void acceptConnections();

    QTcpServer m_server;
    HttpHandler m_handler;
    HttpLimits m_limits;
};

// One client connection; requests are answered one after another.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    HttpConnection(QTcpSocket *socket, HttpServer *server);
    ~HttpConnection() override;

private:
    enum class Phase { head, body, chunkSize, chunkData, chunkTrailer, handling, discarding };

    void readAvailable();
    bool parse();
    bool parseHead(const QByteArray &head);
    void dispatch();
    void send(HttpResponse response);
    void failAndClose(int status, const QString &detail);
    void writeMoreFile();
    void finishResponse();
    void resetForNextRequest();

    QTcpSocket *m_socket;
    HttpServer *m_server;
    QTimer *m_idle;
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
