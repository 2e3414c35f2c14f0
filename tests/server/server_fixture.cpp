/*
 * Runs a server on an event loop in the test process and sends it real HTTP requests, each call
 * blocking its caller on a nested loop. ServerFixture's request helpers go through httpCall() and
 * httpUpload(), and both end in finish(), which turns the reply into an HttpResult. The
 * configuration, data directory and clock offset belong to the fixture, not the server, so they
 * outlast a restart. The wait helpers alternate between reading an article over HTTP and waiting
 * for a server signal. Failed setup, sign-up or waiting throws std::runtime_error.
 */
#include "server_fixture.h"

#include <QDateTime>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace velmo::test {

// Parses the body afresh on each call, so callers that need several fields keep the result.
Json HttpResult::json() const
{
    return velmo::json::parse(body);
}

QString HttpResult::detail() const
{
    // A body that fails to parse ends in the catch and gives the same empty string as JSON without
    // a string "detail".
    try {
        const Json j = json();
        if (j.is_object() && j.contains("detail") && j["detail"].is_string())
            return velmo::json::toQString(j["detail"].get<std::string>());
    } catch (const std::exception &) {
    }
    return {};
}

ServerFixture::ServerFixture(const Configure &configure)
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary directory");
    m_config.dataDir = m_dir.path();
    m_config.address = QHostAddress::LocalHost;
    m_config.port = 0;
    m_config.dev = true;
    m_config.fastPasswordHashing = true;
    m_config.allowPrivateFetch = true;
    m_config.httpThreads = 2; // as deployed: connections on threads of their own
    // The lambda holds its own shared pointer to the offset, so advance() shows in a running
    // server at once and the clock stays advanced across restart().
    const auto offset = m_offset;
    m_config.clock = [offset] { return QDateTime::currentMSecsSinceEpoch() + *offset; };
    // Runs after the defaults are set, so a test can override each of them.
    if (configure)
        configure(m_config);
    startServer();
}

void ServerFixture::restart(const Configure &configure)
{
    // The old server must be gone before its successor opens the same data directory; the
    // assignment in startServer() alone would destroy it only after the new one was constructed.
    m_server.reset();
    if (configure)
        configure(m_config);
    startServer();
}

void ServerFixture::startServer()
{
    m_server = std::make_unique<server::VelmoServer>(m_config);
    QString error;
    if (!m_server->start(&error))
        throw std::runtime_error(error.toStdString());
}

ServerFixture::~ServerFixture()
{
    // Members are destroyed in reverse order, which would take m_network first; the reset ends the
    // server while everything else in the fixture still exists.
    m_server.reset();
}

namespace {

HttpResult finish(QNetworkReply *reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit the signal again, and the loop would then
    // never quit.
    if (!reply->isFinished())
        loop.exec();
    HttpResult r;
    // Without an HTTP response the attribute is an invalid QVariant, so the status is 0.
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    for (const auto &pair : reply->rawHeaderPairs())
        r.headers.insert(pair.first.toLower(), pair.second);
    reply->deleteLater();
    return r;
}

} // namespace

HttpResult httpCall(QNetworkAccessManager &network, const QString &url, const QByteArray &method,
                    const QByteArray &body, const QString &token, const QByteArray &contentType)
{
    QNetworkRequest req{QUrl(url)};
    // A stalled transfer is aborted after two minutes, which finishes the reply and so releases
    // the loop in finish().
    req.setTransferTimeout(120000);
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // A POST, PUT or PATCH is labelled even when its body is empty; a plain GET carries no content
    // type.
    if (!body.isEmpty() || method == "POST" || method == "PUT" || method == "PATCH")
        req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return finish(network.sendCustomRequest(req, method, body));
}

HttpResult httpUpload(QNetworkAccessManager &network, const QString &baseUrl, const QString &token,
                      const QByteArray &bytes, const QString &filename)
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(filename));
    part.setBody(bytes);
    multi->append(part);
    QNetworkRequest req(QUrl(baseUrl + QStringLiteral("/articles")));
    req.setTransferTimeout(120000);
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = network.post(req, multi);
    // The multipart must live as long as it is being sent; as a child of the reply it goes with
    // the deleteLater() in finish().
    multi->setParent(reply);
    return finish(reply);
}

HttpResult ServerFixture::request(const QByteArray &method, const QString &path, const QByteArray &body,
                                  const QString &token, const QByteArray &contentType)
{
    return httpCall(m_network, baseUrl() + path, method, body, token, contentType);
}

HttpResult ServerFixture::upload(const QString &token, const QByteArray &bytes, const QString &filename)
{
    return httpUpload(m_network, baseUrl(), token, bytes, filename);
}

Account ServerFixture::signUp(const QString &email, const QString &password)
{
    const HttpResult reg = send("POST", QStringLiteral("/auth/register"),
                                Json{{"email", json::toStd(email)},
                                     {"password", json::toStd(password)},
                                     {"name", "Test Reader"},
                                     {"locale", "pt"},
                                     {"accepted_terms", true}});
    if (reg.status != 201)
        throw std::runtime_error("registration failed: " + reg.body.toStdString());
    const HttpResult login = send("POST", QStringLiteral("/auth/login"),
                                  Json{{"email", json::toStd(email)}, {"password", json::toStd(password)}});
    if (login.status != 200)
        throw std::runtime_error("login failed: " + login.body.toStdString());
    const Json tokens = login.json();
    // The id comes from the registration answer, the two tokens from the login answer.
    return Account{json::toQString(reg.json()["id"].get<std::string>()), email, password,
                   json::toQString(tokens["access_token"].get<std::string>()),
                   json::toQString(tokens["refresh_token"].get<std::string>())};
}

namespace {

// Reads the article until `finished` accepts it, waiting for `signal` of `sender` in between.
template <typename Sender, typename Signal>
Json pollArticle(ServerFixture &fixture, const QString &token, const QString &articleId, int timeoutMs,
                 Sender *sender, Signal signal, const std::function<bool(const Json &)> &finished, const char *what)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const HttpResult r = fixture.get(QStringLiteral("/articles/") + articleId, token);
        if (r.status != 200)
            throw std::runtime_error("article lookup failed: " + r.body.toStdString());
        const Json article = r.json();
        if (finished(article))
            return article;
        // The signal may concern another article, or have fired between the read and this line. It
        // therefore only cuts the wait short: the article is read again after at most 500 ms.
        QSignalSpy spy(sender, signal);
        spy.wait(500);
    }
    throw std::runtime_error(std::string(what) + " did not finish in time");
}

} // namespace

Json ServerFixture::waitForConversion(const QString &token, const QString &articleId, int timeoutMs)
{
    return pollArticle(
        *this, token, articleId, timeoutMs, m_server.get(), &server::VelmoServer::conversionFinished,
        [](const Json &article) {
            const std::string status = article["status"].get<std::string>();
            // A failed conversion also ends the wait, so the caller checks which status it got.
            return status == "ready" || status == "error";
        },
        "conversion");
}

Json ServerFixture::waitForTranslation(const QString &token, const QString &articleId, int timeoutMs)
{
    return pollArticle(
        *this, token, articleId, timeoutMs, m_server->translations(), &server::TranslationService::translationFinished,
        [](const Json &article) {
            // A translation without a status counts as "none", which ends the wait at once.
            const std::string status = article["translation"].value("status", "none");
            return status != "queued" && status != "translating";
        },
        "translation");
}

int headsAnswered(const std::vector<std::unique_ptr<QTcpSocket>> &sockets, std::vector<QByteArray> &answers)
{
    // Keeps what earlier calls gathered, so pass the same vector each time. A head whose blank
    // line arrives in a later call counts 0 first and 1 then.
    answers.resize(sockets.size());
    int n = 0;
    for (size_t i = 0; i < sockets.size(); ++i)
        n += (answers[i] += sockets[i]->readAll()).contains("\r\n\r\n") ? 1 : 0;
    return n;
}

QByteArray rawExchange(quint16 port, const QByteArray &bytes, int timeoutMs)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // An empty result can mean a failed connection as well as a peer that sent nothing.
    if (!socket.waitForConnected(timeoutMs))
        return {};
    socket.write(bytes);
    QByteArray received;
    // The limit starts anew after connecting, so with 5000 the call can take nearly ten seconds.
    QDeadlineTimer deadline(timeoutMs);
    // The server runs in this thread: spin the event loop while waiting.
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        QTest::qWait(10);
        received += socket.readAll();
    }
    // Bytes that came in together with the close are still buffered once the loop has seen the
    // state change.
    received += socket.readAll();
    return received;
}

} // namespace velmo::test
