/*
 * Carries out the calls to the article server over HTTP. Each public method hands a copy of the
 * shared state to a free coroutine, so a running call reads that state and not the client object.
 * The call passes through send(), which adds the token and repeats the request once after a
 * renewed 401, and then exchange(), which runs one request under time limits. Statuses of 400 and
 * above become an ApiException with the server's code, transport failures become
 * ApiException::offline(), and local file trouble becomes std::runtime_error. Once close() is
 * called, no new request starts.
 */
#include "data/api_client.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace velmo {

// ---------------------------------------------------------------------------------------------
// ApiException

ApiException::ApiException(std::optional<int> status, QString detail)
    : m_status(status)
    , m_detail(std::move(detail))
    , m_what(toString().toStdString())
{
}

// The constructor fills m_what from this text, so it may read only m_status and m_detail, and both
// must be initialised before m_what. Status 404 with detail gone gives "ApiException(404, gone)";
// without a status the first part reads "none".
QString ApiException::toString() const
{
    // Both values go into one arg() call, so a "%1" inside the detail stays as text instead of
    // being taken for a placeholder.
    return QStringLiteral("ApiException(%1, %2)")
        .arg(m_status ? QString::number(*m_status) : QStringLiteral("none"), m_detail);
}

// ---------------------------------------------------------------------------------------------
// HTTP plumbing

namespace net {
namespace {

// Deleter for objects that may be released while one of their own signals is still being
// delivered. The coroutine in exchange() resumes from a reply's signal, and deleting the reply on
// the spot would destroy the sender under its own emit.
struct DeleteLater
{
    void operator()(QObject *object) const
    {
        if (object)
            object->deleteLater();
    }
};

// Errors QNetworkReply reports although an answer with an HTTP status arrived: every status of
// 400 or above maps to one of these, and the status then tells the story. The rest (connection,
// DNS, TLS, time-out, proxy, redirect, a body cut short, a malformed answer) are transport failures.
bool isStatusError(QNetworkReply::NetworkError error)
{
    // The test relies on the numeric order of Qt's enum: connection and proxy errors lie below
    // ContentAccessDenied (201), content and server errors at or above it. The three cases listed
    // first are above 201 too but do not stand for a status, so they must be taken out before the
    // comparison.
    switch (error) {
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolFailure:
        return false;
    default:
        return int(error) >= QNetworkReply::ContentAccessDenied;
    }
}

} // namespace

// Appends `path`, which must start with a slash and already be percent-encoded, to the path of the
// base. A base path of /api/ and a path of /articles give /api/articles; without the chop there
// would be a double slash.
QUrl joinUrl(const QUrl &base, const QString &path, const std::optional<Query> &query)
{
    QUrl url = base;
    QString prefix = base.path(QUrl::FullyEncoded);
    if (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    // Strict mode keeps existing escapes as they are. Decoded mode would encode the percent sign
    // again, turning %2F from segment() into %252F.
    url.setPath(prefix + path, QUrl::StrictMode);
    if (query) {
        QByteArray encoded;
        for (const auto &[name, value] : *query) {
            if (!encoded.isEmpty())
                encoded += '&';
            // Name and value are encoded apart, so an ampersand or equals sign inside a value
            // cannot be read as a separator: the value a&b travels as a%26b.
            encoded += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    return url;
}

// Encodes one path segment. A slash is encoded too, so the id a/b becomes a%2Fb and does not add a
// level to the path.
QString segment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Line breaks and NUL are dropped because a header value cannot hold them: a token with a trailing
// newline, as read from a file, still gives a well-formed header.
QByteArray bearer(const QString &token)
{
    QByteArray value = "Bearer " + token.toUtf8();
    value.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return value;
}

QString lenientUtf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes); // malformed sequences become U+FFFD
}

std::shared_ptr<QNetworkAccessManager> makeManager()
{
    auto *manager = new QNetworkAccessManager;
    // Follow redirects only within the same server: the bearer token must never travel elsewhere.
    manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    // Deleted later: the last holder may be a coroutine resumed from inside one of its replies' signals.
    return std::shared_ptr<QNetworkAccessManager>(manager, DeleteLater{});
}

// Runs one request to its end and returns status, content type and body. `manager` is taken by
// value so that it outlives the await. limits.head bounds the wait for the headers and then each
// silence between pieces of the body; limits.total, if set, bounds the whole exchange. With a
// sink, the body of a status below 400 goes there and answer.body stays empty.
QCoro::Task<Answer> exchange(std::shared_ptr<QNetworkAccessManager> manager, Starter start, Limits limits,
                             BodySink sink)
{
    // The time limits are our own timers, so every exchange ends: an abandoned reply is aborted,
    // which finishes it and resumes this coroutine.
    std::unique_ptr<QNetworkReply, DeleteLater> reply(start(*manager));
    // The queued abort may run after this frame has ended, so it holds this guarded pointer by
    // value and no reference to a local. It becomes null once the reply is deleted.
    QPointer<QNetworkReply> watched(reply.get());

    Answer answer;
    bool timedOut = false;
    bool sinkRefused = false;
    bool headSeen = false;
    qint64 received = 0;

    // Aborting from inside a timer or a reply signal would finish the reply (and this frame) in
    // the middle of that signal; aborting through the event loop avoids that.
    const auto abortLater = [watched] {
        QMetaObject::invokeMethod(
            watched.data(),
            [watched] {
                if (watched && watched->isRunning())
                    watched->abort();
            },
            Qt::QueuedConnection);
    };

    // Receiver of all connections below. It dies with the frame, which cuts the lambdas off from
    // the reply; the reply itself lives on until the event loop deletes it, and the lambdas refer
    // to locals of this frame.
    QObject context;
    QTimer headTimer;
    headTimer.setSingleShot(true);
    QTimer idleTimer;
    idleTimer.setSingleShot(true);
    QTimer totalTimer;
    totalTimer.setSingleShot(true);
    const auto expire = [&] {
        timedOut = true;
        abortLater();
    };
    QObject::connect(&headTimer, &QTimer::timeout, &context, expire);
    QObject::connect(&idleTimer, &QTimer::timeout, &context, expire);
    QObject::connect(&totalTimer, &QTimer::timeout, &context, expire);

    // Answers 0 while no HTTP status has arrived, which the code below takes as a transport
    // failure.
    const auto statusNow = [&] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return status.isValid() ? status.toInt() : 0;
    };
    // Switches from the header limit to the silence limit, once. It is also called from readyRead,
    // so the switch does not depend on which of the two signals comes first.
    const auto onHead = [&] {
        if (headSeen)
            return;
        headSeen = true;
        headTimer.stop();
        idleTimer.start(limits.head);
    };
    // Counts and stores one piece of the body. Error bodies go to answer.body even when there is a
    // sink: errorFor() needs them, and the text of a 401 must not end up in a downloaded file.
    // After a refusal, further pieces are dropped while the queued abort is still on its way.
    const auto take = [&](const QByteArray &piece) {
        if (piece.isEmpty() || sinkRefused)
            return;
        received += piece.size();
        const int status = statusNow();
        if (sink && status > 0 && status < 400) {
            if (!sink(piece)) {
                sinkRefused = true;
                abortLater();
            }
        } else {
            answer.body += piece;
        }
    };

    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &context, onHead);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &context, [&] {
        onHead();
        // Restarting on every piece makes this a limit on silence and not on duration. With a
        // limit of 30 s, a body that sends something every 10 s can run for minutes unless
        // limits.total is set.
        idleTimer.start(limits.head);
        take(reply->readAll());
    });

    // Runs from the start of the request until the headers arrive, so the time spent sending a
    // request body counts against it.
    headTimer.start(limits.head);
    if (limits.total)
        totalTimer.start(*limits.total);

    QNetworkReply *const pending = reply.get();
    co_await pending;

    // The timers stop before anything else is examined, so that no expiry can be reported for a
    // reply that has already finished.
    headTimer.stop();
    idleTimer.stop();
    totalTimer.stop();
    // Bytes that came in after the last readyRead are still in the reply. They have to be taken
    // before the length check below, or a complete body would look short.
    if (!sinkRefused && !timedOut && reply->isOpen()) // an aborted reply is closed
        take(reply->readAll());

    // Comes first because the refusal also aborts the reply, which would otherwise be reported as
    // offline although the network was fine.
    if (sinkRefused)
        throw std::runtime_error("the transfer was stopped because its body could not be stored");
    const QNetworkReply::NetworkError error = reply->error();
    const int status = statusNow();
    // A 404 passes here although Qt sets an error for it, since isStatusError() accepts it; the
    // caller then judges the status. A reply aborted by close() carries a cancellation error and
    // ends as offline.
    if (timedOut || status == 0 || (error != QNetworkReply::NoError && !isStatusError(error)))
        throw ApiException::offline();

    // Qt 6.4 reports a connection closed in the middle of a body as a complete answer; a body
    // shorter than its announced length is a transport failure. (A compressed body is checked by
    // its decompressor instead: its length counts compressed bytes.)
    const QByteArray encoding = reply->rawHeader("content-encoding").trimmed().toLower();
    bool lengthKnown = false;
    const qint64 announced = reply->rawHeader("content-length").trimmed().toLongLong(&lengthKnown);
    // An announced 1000 with 600 received is a failure. 204 and 304 are left out because they have
    // no body, whatever length their headers give.
    if (lengthKnown && (encoding.isEmpty() || encoding == "identity") && status != 204 && status != 304
        && received != announced)
        throw ApiException::offline();

    answer.status = status;
    answer.contentType = reply->rawHeader("content-type");
    co_return answer;
}

} // namespace net

// ---------------------------------------------------------------------------------------------
// ApiClient

struct ApiClient::State
{
    // Shared by the client and its running calls. Calls copy the shared pointer into their
    // coroutine frames, so the state stays valid when the client is destroyed in the middle of a
    // call.
    QUrl baseUrl;
    QString token;
    UnauthorizedHandler onUnauthorized;
    ApiTimeouts timeouts;
    std::shared_ptr<QNetworkAccessManager> manager = net::makeManager();
    // Set by close(): the session this client belongs to has ended.
    bool closed = false;
};

namespace {

using StatePtr = std::shared_ptr<ApiClient::State>;
using std::chrono::milliseconds;

// Builds the request for one attempt with the given token.
using RequestFactory = std::function<QNetworkReply *(QNetworkAccessManager &, const QString &token)>;

// One outgoing request whose body (if any) can be sent again byte for byte.
struct Outgoing
{
    QByteArray method;
    QUrl url;
    std::optional<QByteArray> body;
    QByteArray contentType;
};

// The returned function owns the whole request and leaves it unchanged, so send() can call it a
// second time with another token. A request without a body, such as the POST of reconvert(), goes
// out with empty data and no content type.
RequestFactory factoryFor(Outgoing out)
{
    return [out = std::move(out)](QNetworkAccessManager &manager, const QString &token) -> QNetworkReply * {
        QNetworkRequest request(out.url);
        request.setRawHeader("authorization", net::bearer(token));
        if (!out.body) {
            if (out.method == "GET")
                return manager.get(request);
            if (out.method == "DELETE")
                return manager.deleteResource(request);
            return manager.sendCustomRequest(request, out.method, QByteArray());
        }
        request.setRawHeader("content-type",
                             out.contentType.isEmpty() ? QByteArrayLiteral("application/json") : out.contentType);
        return manager.sendCustomRequest(request, out.method, *out.body);
    };
}

// Sends a request; on 401 with a handler that renews the session, sends it once more with the new
// token and answers that second answer, whatever its status.
QCoro::Task<net::Answer> send(StatePtr state, RequestFactory build, net::Limits limits,
                              std::function<net::BodySink()> makeSink = {})
{
    // Checked before the token is read or a request is built, so a closed client fails at once
    // without touching the network.
    if (state->closed)
        throw ApiException::offline();
    const QString firstToken = state->token;
    // (No temporaries inside co_await expressions: GCC 12 may destroy them twice.)
    net::Starter first = [build, firstToken](QNetworkAccessManager &m) { return build(m, firstToken); };
    // Each attempt gets a sink of its own from makeSink; an empty makeSink gives an empty sink,
    // and the body is then collected in the answer.
    net::BodySink firstSink = makeSink ? makeSink() : net::BodySink{};
    auto firstExchange = net::exchange(state->manager, std::move(first), limits, std::move(firstSink));
    net::Answer answer = co_await firstExchange;
    // A closed client never asks for a refresh: the session it could renew is no longer its own.
    if (answer.status != 401 || !state->onUnauthorized || state->closed)
        co_return answer;

    // Copied before the await so that the callable stays alive in this frame while its task runs.
    // Two calls that both meet a 401 each call the handler, so it must cope with overlapping
    // requests for renewal.
    const ApiClient::UnauthorizedHandler handler = state->onUnauthorized;
    auto renewal = handler();
    const std::optional<QString> renewed = co_await renewal;
    // Without a new token the first 401 is returned as the answer, and the caller turns it into an
    // ApiException with status 401.
    if (!renewed || state->closed)
        co_return answer;
    // Stored in the shared state, so calls that start later use the new token straight away and
    // need no renewal of their own.
    state->token = *renewed;
    const QString secondToken = *renewed;
    net::Starter second = [build, secondToken](QNetworkAccessManager &m) { return build(m, secondToken); };
    net::BodySink secondSink = makeSink ? makeSink() : net::BodySink{};
    auto secondExchange = net::exchange(state->manager, std::move(second), limits, std::move(secondSink));
    co_return co_await secondExchange;
}

// The server's error code from an error body, else "server_error_" and the status.
ApiException errorFor(int status, const QByteArray &body)
{
    // The body is converted leniently first, so a stray invalid byte does not lose the code. A 404
    // with {"detail": "gone"} gives the detail gone; a 502 with an HTML page fails to parse and
    // gives server_error_502.
    try {
        const Json parsed = json::parse(net::lenientUtf8(body).toUtf8());
        if (parsed.is_object()) {
            const auto it = parsed.find("detail");
            if (it != parsed.end() && it->is_string())
                return ApiException(status, json::toQString(it->get_ref<const std::string &>()));
        }
    } catch (const DecodeError &) {
    }
    return ApiException(status, QStringLiteral("server_error_%1").arg(status));
}

// A success body as JSON: empty gives null; invalid UTF-8 or JSON throws DecodeError.
Json decodeSuccess(const QByteArray &body)
{
    if (body.isEmpty())
        return Json();
    return json::parse(body);
}

// Callers fill this by position, so the order of the fields matters. An absent body sends none at
// all, which differs from a Json null: that would be sent as the text null. An absent timeout
// means the client's request limit.
struct JsonCall
{
    QByteArray method;
    QString path;
    std::optional<Json> body = std::nullopt;
    std::optional<net::Query> query = std::nullopt;
    std::optional<milliseconds> timeout = std::nullopt;
};

// The common path of the JSON calls: encodes the body, sends, and turns a status of 400 or above
// into an exception before any decoding, so callers see only success bodies. An empty success body
// reaches them as Json null.
QCoro::Task<Json> callJson(StatePtr state, JsonCall call)
{
    Outgoing out{call.method, net::joinUrl(state->baseUrl, call.path, call.query), std::nullopt, {}};
    if (call.body) {
        out.body = json::dump(*call.body);
        out.contentType = "application/json";
    }
    // The limit covers the headers and each silence; the second member is left empty, so there is
    // no limit on the total time.
    auto pending = send(state, factoryFor(std::move(out)), net::Limits{call.timeout.value_or(state->timeouts.request), {}});
    const net::Answer answer = co_await pending;
    if (answer.status >= 400)
        throw errorFor(answer.status, answer.body);
    co_return decodeSuccess(answer.body);
}

QString articlePath(const QString &id, const QString &rest = {})
{
    return QStringLiteral("/articles/") + net::segment(id) + rest;
}

QCoro::Task<Article> articleCall(StatePtr state, JsonCall call)
{
    auto pending = callJson(std::move(state), std::move(call));
    const Json answer = co_await pending;
    co_return Article::fromJson(answer);
}

// The multipart content-disposition of a file part. Quotes and line breaks in the name are
// percent-encoded as browsers do, so the name cannot end the header or add parameters.
QByteArray dispositionFor(const QString &filename)
{
    QByteArray name = filename.toUtf8();
    name.replace("\"", "%22").replace("\r", "%0D").replace("\n", "%0A");
    return "form-data; name=\"file\"; filename=\"" + name + '"';
}

// Sends a file as a multipart form. `filePath` is where the file is read and `filename` only the
// name given to the server. Both are taken by value because the coroutine outlives the call that
// started it.
QCoro::Task<UploadResult> uploadFile(StatePtr state, QString filePath, QString filename)
{
    if (!QFileInfo(filePath).isFile())
        throw std::runtime_error("cannot read " + filePath.toStdString() + ": no such file");
    const QUrl url = net::joinUrl(state->baseUrl, QStringLiteral("/articles"));
    const QByteArray disposition = dispositionFor(filename);
    // Each attempt builds the form again and streams the file from its start.
    RequestFactory build = [url, filePath, disposition](QNetworkAccessManager &manager,
                                                        const QString &token) -> QNetworkReply * {
        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        auto *file = new QFile(filePath, multipart);
        if (!file->open(QIODevice::ReadOnly)) {
            delete multipart;
            throw std::runtime_error("cannot read " + filePath.toStdString() + ": "
                                     + file->errorString().toStdString());
        }
        QHttpPart part;
        part.setRawHeader("content-disposition", disposition);
        part.setRawHeader("content-type", "application/octet-stream");
        part.setBodyDevice(file);
        multipart->append(part);
        QNetworkRequest request(url);
        request.setRawHeader("authorization", net::bearer(token));
        QNetworkReply *reply = manager.post(request, multipart);
        // The form, and the file it owns as a child, must stay alive while Qt reads from them. As
        // a child of the reply the form goes exactly when the reply does.
        multipart->setParent(reply);
        return reply;
    };
    // The limit for the headers includes the sending, so the whole file must be sent and the
    // answer begun within the transfer limit.
    auto pending = send(state, std::move(build), net::Limits{state->timeouts.transfer, {}});
    const net::Answer answer = co_await pending;
    if (answer.status > 399)
        throw errorFor(answer.status, answer.body);
    co_return UploadResult::fromJson(decodeSuccess(answer.body));
}

// Removes a file when the scope ends, whatever happened.
class RemoveOnExit
{
public:
    explicit RemoveOnExit(QString path)
        : m_path(std::move(path))
    {
    }
    // After a successful download the part file has been renamed and is no longer there, hence the
    // check.
    ~RemoveOnExit()
    {
        if (QFileInfo::exists(m_path))
            QFile::remove(m_path);
    }
    RemoveOnExit(const RemoveOnExit &) = delete;
    RemoveOnExit &operator=(const RemoveOnExit &) = delete;

private:
    QString m_path;
};

// Goes through UTF-16 so that names with any characters survive; a narrow string could be read in
// the system's own encoding.
std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Writes to file.part and renames it at the end, so `file` holds either its earlier content or the
// complete new one. A failed transfer leaves the target untouched.
QCoro::Task<> download(StatePtr state, QString path, QString file)
{
    const QString partPath = file + QStringLiteral(".part");
    // Declared before `part`, hence destroyed after it: the file is closed by the time it is
    // removed.
    RemoveOnExit cleanup(partPath);
    QFile part(partPath);
    QString writeError;

    // Opens the part file, with its folder, on the first piece of a success body, so an error
    // answer creates nothing on disk. Later calls find it open and must not open it again, since
    // that would truncate it.
    const auto openPart = [&]() -> bool {
        if (part.isOpen())
            return true;
        QDir().mkpath(QFileInfo(partPath).absolutePath());
        if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            writeError = part.errorString();
            return false;
        }
        return true;
    };
    const auto makeSink = [&]() -> net::BodySink {
        return [&](const QByteArray &piece) {
            if (!openPart())
                return false;
            if (part.write(piece) != piece.size()) {
                writeError = part.errorString();
                return false;
            }
            return true;
        };
    };

    const milliseconds limit = state->timeouts.transfer;
    Outgoing out{"GET", net::joinUrl(state->baseUrl, path), std::nullopt, {}};
    net::Answer answer;
    try {
        // The same limit serves for headers, silence and total. It applies to each attempt, so a
        // repeat after a 401 starts with fresh timers.
        auto pending = send(state, factoryFor(std::move(out)), net::Limits{limit, limit}, makeSink);
        answer = co_await pending;
    } catch (const std::runtime_error &) {
        // writeError is set only by openPart and the sink. If it is filled, the general message
        // from exchange() is replaced by the actual cause; other errors pass through unchanged.
        if (!writeError.isEmpty())
            throw std::runtime_error("cannot write " + partPath.toStdString() + ": " + writeError.toStdString());
        throw;
    }
    if (answer.status > 399)
        throw errorFor(answer.status, answer.body);

    // An empty body still makes an (empty) file.
    if (!openPart() || !part.flush())
        throw std::runtime_error("cannot write " + partPath.toStdString() + ": " + writeError.toStdString());
    // Closed before the rename, and the error read afterwards, because closing can still fail to
    // write out data.
    part.close();
    if (part.error() != QFileDevice::NoError)
        throw std::runtime_error("cannot write " + partPath.toStdString() + ": " + part.errorString().toStdString());

    std::error_code ec;
    // QFile::rename refuses when the target exists, so the standard function is used to replace an
    // earlier download.
    std::filesystem::rename(fsPath(partPath), fsPath(file), ec); // replaces the target in one step
    if (ec)
        throw std::runtime_error("cannot move " + partPath.toStdString() + " to " + file.toStdString() + ": "
                                 + ec.message());
}

QCoro::Task<QByteArray> getBytes(StatePtr state, QString path, net::Query query)
{
    Outgoing out{"GET", net::joinUrl(state->baseUrl, path, query), std::nullopt, {}};
    auto pending = send(state, factoryFor(std::move(out)), net::Limits{state->timeouts.transfer, {}});
    const net::Answer answer = co_await pending;
    if (answer.status >= 400)
        throw errorFor(answer.status, answer.body);
    co_return answer.body;
}

QCoro::Task<QList<Article>> articleList(StatePtr state)
{
    JsonCall call{"GET", QStringLiteral("/articles")};
    auto pending = callJson(std::move(state), std::move(call));
    const Json answer = co_await pending;
    if (!answer.is_array())
        throw DecodeError("article list: expected a list");
    QList<Article> articles;
    articles.reserve(qsizetype(answer.size()));
    for (const Json &item : answer)
        articles.append(Article::fromJson(item));
    co_return articles;
}

QCoro::Task<QString> accountIdCall(StatePtr state)
{
    JsonCall call{"GET", QStringLiteral("/me")};
    auto pending = callJson(std::move(state), std::move(call));
    const Json answer = co_await pending;
    json::requireObject(answer, "profile");
    co_return json::requiredString(answer, "id");
}

QCoro::Task<Json> objectCall(StatePtr state, JsonCall call, std::string what)
{
    auto pending = callJson(std::move(state), std::move(call));
    Json answer = co_await pending;
    json::requireObject(answer, what);
    co_return answer;
}

QCoro::Task<UploadResult> importCall(StatePtr state, JsonCall call)
{
    auto pending = callJson(std::move(state), std::move(call));
    const Json answer = co_await pending;
    co_return UploadResult::fromJson(answer);
}

// Fetches the changes after `since`, which is sent as a query parameter. The items stay plain Json
// objects and are not turned into records here. A missing "more" counts as false, which ends the
// paging.
QCoro::Task<AnnotationChanges> annotationChanges(StatePtr state, qint64 since)
{
    JsonCall call{"GET", QStringLiteral("/annotations"), std::nullopt,
                  net::Query{{QStringLiteral("since"), QString::number(since)}}};
    auto pending = callJson(std::move(state), std::move(call));
    const Json answer = co_await pending;
    json::requireObject(answer, "annotation changes");
    const Json *items = json::member(answer, "items");
    if (!items || !items->is_array())
        throw DecodeError("annotation changes: \"items\" must be a list");
    AnnotationChanges changes;
    changes.items.reserve(qsizetype(items->size()));
    for (const Json &item : *items)
        changes.items.append(json::requireObject(item, "annotation"));
    changes.rev = json::requiredInteger(answer, "rev");
    changes.more = json::optionalBool(answer, "more", false);
    co_return changes;
}

// Returns the progress found in the answer, which need not equal the one that was sent.
QCoro::Task<Progress> progressCall(StatePtr state, QString id, Progress progress)
{
    JsonCall call{"PUT", articlePath(id, QStringLiteral("/progress")), progress.toJson()};
    auto pending = callJson(std::move(state), std::move(call));
    const Json answer = co_await pending;
    co_return Progress::fromJson(answer);
}

QCoro::Task<ReadingMark> markCall(StatePtr state, QString id, ReadingMark mark)
{
    JsonCall call{"PUT", articlePath(id, QStringLiteral("/state")), mark.toJson()};
    auto pending = callJson(std::move(state), std::move(call));
    const Json answer = co_await pending;
    co_return ReadingMark::fromJson(answer);
}

QCoro::Task<> ignoredCall(StatePtr state, QByteArray method, QString path)
{
    Outgoing out{std::move(method), net::joinUrl(state->baseUrl, path), std::nullopt, {}};
    // The answer's body is not used, so it is not decoded either.
    auto pending = send(state, factoryFor(std::move(out)), net::Limits{state->timeouts.request, {}});
    const net::Answer answer = co_await pending;
    if (answer.status >= 400)
        throw errorFor(answer.status, answer.body);
}

} // namespace

ApiClient::ApiClient(QUrl baseUrl, QString token, UnauthorizedHandler onUnauthorized, ApiTimeouts timeouts)
    : m_state(std::make_shared<State>())
{
    m_state->baseUrl = std::move(baseUrl);
    m_state->token = std::move(token);
    m_state->onUnauthorized = std::move(onUnauthorized);
    m_state->timeouts = timeouts;
}

ApiClient::~ApiClient() = default;

QUrl ApiClient::baseUrl() const { return m_state->baseUrl; }
QString ApiClient::token() const { return m_state->token; }
// send() copies the token when it starts, so a request already under way keeps the old one.
void ApiClient::setToken(const QString &token) { m_state->token = token; }
ApiTimeouts ApiClient::timeouts() const { return m_state->timeouts; }

// Ends the client for good: nothing sets the flag back. The flag is set at once while the aborts
// are queued, so a call that resumes in between already sees it and does not ask for a renewal.
void ApiClient::close()
{
    m_state->closed = true;
    // Replies are children of their manager. Aborted through the event loop, as the time limits do,
    // so that no reply finishes inside the caller's own signal.
    // The manager is the call's context (a manager gone meanwhile drops the call) and is not owned
    // by it: a call still queued when the application ends must not hold the last reference.
    QNetworkAccessManager *const manager = m_state->manager.get();
    QMetaObject::invokeMethod(
        manager,
        [manager] {
            // Aborting finishes a reply and resumes its coroutine within this loop. Replies are
            // released with deleteLater, so the pointers in the list stay valid until the loop is
            // done.
            const QList<QNetworkReply *> replies = manager->findChildren<QNetworkReply *>();
            for (QNetworkReply *reply : replies)
                if (reply->isRunning())
                    reply->abort();
        },
        Qt::QueuedConnection);
}

bool ApiClient::isClosed() const
{
    return m_state->closed;
}
// Limits are read when a call builds its request, so calls already running keep theirs.
void ApiClient::setTimeouts(ApiTimeouts timeouts) { m_state->timeouts = timeouts; }

QCoro::Task<QList<Article>> ApiClient::listArticles()
{
    return articleList(m_state);
}

QCoro::Task<QString> ApiClient::accountId()
{
    return accountIdCall(m_state);
}

QCoro::Task<Article> ApiClient::getArticle(QString id)
{
    return articleCall(m_state, {"GET", articlePath(id)});
}

QCoro::Task<Json> ApiClient::contentJson(QString id)
{
    return objectCall(m_state, {"GET", articlePath(id, QStringLiteral("/content"))}, "content");
}

QCoro::Task<> ApiClient::deleteArticle(QString id)
{
    return ignoredCall(m_state, "DELETE", articlePath(id));
}

QCoro::Task<Article> ApiClient::reconvert(QString id)
{
    return articleCall(m_state, {"POST", articlePath(id, QStringLiteral("/reconvert"))});
}

QCoro::Task<Article> ApiClient::requestTranslation(QString id)
{
    return articleCall(m_state, {"POST", articlePath(id, QStringLiteral("/translation"))});
}

QCoro::Task<Article> ApiClient::putCsl(QString id, Json csl)
{
    return articleCall(m_state, {"PUT", articlePath(id, QStringLiteral("/csl")), std::move(csl)});
}

QCoro::Task<Progress> ApiClient::putProgress(QString id, Progress progress)
{
    return progressCall(m_state, std::move(id), progress);
}

QCoro::Task<ReadingMark> ApiClient::putReadingState(QString id, ReadingMark mark)
{
    return markCall(m_state, std::move(id), mark);
}

QCoro::Task<AnnotationChanges> ApiClient::listAnnotations(qint64 since)
{
    return annotationChanges(m_state, since);
}

// Kind and id are encoded separately, which leaves the slash between them as the only separator.
QCoro::Task<Json> ApiClient::putAnnotation(QString kind, QString id, Json object)
{
    return objectCall(m_state,
                      {"PUT", QStringLiteral("/annotations/") + net::segment(kind) + QLatin1Char('/') + net::segment(id),
                       std::move(object)},
                      "annotation");
}

QCoro::Task<QByteArray> ApiClient::exportWork(QString id, bool comments, QString format)
{
    const net::Query query{{QStringLiteral("format"), format},
                           {QStringLiteral("comments"), comments ? QStringLiteral("1") : QStringLiteral("0")}};
    return getBytes(m_state, QStringLiteral("/works/") + net::segment(id) + QStringLiteral("/export"), query);
}

QCoro::Task<QByteArray> ApiClient::exportReferences(QString format, QString scope, QString scopeValue)
{
    net::Query query{{QStringLiteral("format"), format}};
    // `scope` is the name of a query parameter, not a value: scope k with value 7 adds k=7. With
    // an empty scope, scopeValue is ignored.
    if (!scope.isEmpty())
        query.append({scope, scopeValue});
    return getBytes(m_state, QStringLiteral("/references/export"), query);
}

// The sources travel as one value joined by commas: a and b are sent as sources=a%2Cb.
QCoro::Task<Json> ApiClient::search(QString query, QStringList sources, int page)
{
    return objectCall(m_state,
                      {"GET", QStringLiteral("/search"), std::nullopt,
                       net::Query{{QStringLiteral("q"), query},
                                  {QStringLiteral("sources"), sources.join(QLatin1Char(','))},
                                  {QStringLiteral("page"), QString::number(page)}}},
                      "search page");
}

// Waits under the transfer limit instead of the request limit, as upload() does.
QCoro::Task<UploadResult> ApiClient::importFromUrl(QString pdfUrl)
{
    Json body = Json::object();
    body["pdf_url"] = json::toStd(pdfUrl);
    return importCall(m_state, {"POST", QStringLiteral("/articles/from-url"), std::move(body), std::nullopt,
                                m_state->timeouts.transfer});
}

QCoro::Task<UploadResult> ApiClient::upload(QString filePath, QString filename)
{
    return uploadFile(m_state, std::move(filePath), std::move(filename));
}

QCoro::Task<> ApiClient::downloadTo(QString path, QString file)
{
    return download(m_state, std::move(path), std::move(file));
}

// This and the three functions below give paths relative to the base address, already encoded,
// ready to be passed to downloadTo().
QString ApiClient::pdfPath(const QString &articleId)
{
    return articlePath(articleId, QStringLiteral("/pdf"));
}

QString ApiClient::coverPath(const QString &articleId)
{
    return articlePath(articleId, QStringLiteral("/cover"));
}

// The same path as in requestTranslation(); the method tells them apart, GET for the download and
// POST for the request.
QString ApiClient::translationPath(const QString &articleId)
{
    return articlePath(articleId, QStringLiteral("/translation"));
}

QString ApiClient::assetPath(const QString &articleId, const QString &fileName)
{
    return articlePath(articleId, QStringLiteral("/assets/") + net::segment(fileName));
}

} // namespace velmo
