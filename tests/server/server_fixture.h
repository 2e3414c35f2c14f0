#pragma once

// Runs a real velmo-server in the test process on 127.0.0.1 (port 0) with a temporary data
// directory, and talks to it over real HTTP.

#include "data/json.h"
#include "velmo_server.h"

#include <QByteArray>
#include <QHash>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

class QTcpSocket;

namespace velmo::test {

struct HttpResult
{
    int status = 0;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // lower-case names

    [[nodiscard]] Json json() const;
    // The "detail" of an error body, or "" when there is none.
    [[nodiscard]] QString detail() const;
};

struct Account
{
    QString id;
    QString email;
    QString password;
    QString access;
    QString refresh;
};

class ServerFixture
{
public:
    using Configure = std::function<void(server::ServerConfig &)>;

    // Development mode, weak password hashing (fast), private link fetches allowed.
    explicit ServerFixture(const Configure &configure = {});
    ~ServerFixture();

    [[nodiscard]] server::VelmoServer &server() { return *m_server; }
    [[nodiscard]] QString dataDir() const { return m_dir.path(); }
    [[nodiscard]] QString baseUrl() const { return m_server->baseUrl(); }
    // Stops the server and starts a new one on the same data directory (a restart of the process), with
    // the configuration of the constructor changed further by `configure`. The port changes.
    void restart(const Configure &configure = {});
    // Stops the server, as a process that died: clients find nobody until restart().
    void stop() { m_server.reset(); }
    // Moves the server's clock forward.
    void advance(qint64 ms) { *m_offset += ms; }

    HttpResult request(const QByteArray &method, const QString &path, const QByteArray &body = {},
                       const QString &token = {}, const QByteArray &contentType = "application/json");
    HttpResult get(const QString &path, const QString &token = {}) { return request("GET", path, {}, token); }
    HttpResult send(const QByteArray &method, const QString &path, const Json &body, const QString &token = {})
    {
        return request(method, path, json::dump(body), token);
    }
    // A multipart upload of one file part named "file".
    HttpResult upload(const QString &token, const QByteArray &bytes, const QString &filename = QStringLiteral("paper.pdf"));

    // Registers (verified at once in development mode) and signs in.
    Account signUp(const QString &email, const QString &password = QStringLiteral("correct horse"));
    // Waits until the article is ready or failed and answers it.
    Json waitForConversion(const QString &token, const QString &articleId, int timeoutMs = 120000);
    // Waits until the article's translation is neither queued nor translating and answers the article.
    Json waitForTranslation(const QString &token, const QString &articleId, int timeoutMs = 120000);

private:
    void startServer();

    QTemporaryDir m_dir;
    server::ServerConfig m_config;
    std::shared_ptr<qint64> m_offset = std::make_shared<qint64>(0);
    std::unique_ptr<server::VelmoServer> m_server;
    QNetworkAccessManager m_network;
};

// One HTTP request to an absolute address, waited for on a local event loop.
HttpResult httpCall(QNetworkAccessManager &network, const QString &url, const QByteArray &method,
                    const QByteArray &body = {}, const QString &token = {},
                    const QByteArray &contentType = "application/json");
// A multipart POST of one file part named "file" to <baseUrl>/articles.
HttpResult httpUpload(QNetworkAccessManager &network, const QString &baseUrl, const QString &token,
                      const QByteArray &bytes, const QString &filename);

// Sends a raw request over a TCP socket and answers the raw bytes received until the peer closes
// or `timeoutMs` passes.
QByteArray rawExchange(quint16 port, const QByteArray &bytes, int timeoutMs = 5000);

// Clients that each sent one request on a socket of their own and keep it open: adds what arrived to
// each one's answer and says how many answers have their whole head.
int headsAnswered(const std::vector<std::unique_ptr<QTcpSocket>> &sockets, std::vector<QByteArray> &answers);

} // namespace velmo::test

// Compares two JSON values by their compact text (QtTest cannot print nlohmann values).
#undef QCOMPARE_JSON
#define QCOMPARE_JSON(actual, expected)                                                                                \
    QCOMPARE(QString::fromUtf8(velmo::json::dump(velmo::Json(actual))),                                                \
             QString::fromUtf8(velmo::json::dump(velmo::Json(expected))))
