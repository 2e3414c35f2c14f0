#pragma once

// ApiClient: the client of the server's article API (library, article commands, converted content
// and files, reading data, annotations, export, search, imports). Every request carries the bearer
// token; a 401 leads to at most one session refresh and one repeat; every server failure becomes an
// ApiException, and transport failures become ApiException(none, "server_offline").
//
// The HTTP plumbing shared with AuthApi (address building, one request/answer exchange with time
// limits) lives in velmo::net below.

#include "data/json.h"
#include "data/models.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmo {

// The error of every server call. `status` is the HTTP status of the answer, none when no answer
// arrived (transport failure); `detail` is the server's error code ("article_not_found"), a fallback
// built from the status, or "server_offline".
class ApiException : public std::exception
{
public:
    ApiException(std::optional<int> status, QString detail);

    [[nodiscard]] const std::optional<int> &status() const noexcept { return m_status; }
    [[nodiscard]] const QString &detail() const noexcept { return m_detail; }
    // True for a transport failure (no status).
    [[nodiscard]] bool isOffline() const noexcept { return !m_status.has_value(); }

    // "ApiException(401, invalid_token)"; "none" stands for a missing status.
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char *what() const noexcept override { return m_what.c_str(); }

    static constexpr char offlineDetail[] = "server_offline";
    [[nodiscard]] static ApiException offline() { return ApiException(std::nullopt, QStringLiteral("server_offline")); }

private:
    std::optional<int> m_status;
    QString m_detail;
    std::string m_what;
};

namespace net {

// A query as ordered (name, value) pairs; both are percent-encoded when the address is built, so a
// value may hold any text ("C++ & more").
using Query = QList<std::pair<QString, QString>>;

// The base address with one trailing "/" removed from its path and `path` (which begins with "/",
// already percent-encoded where needed) appended; scheme, host and port are kept. A given query
// replaces the base address's query; without one the base's query stays.
[[nodiscard]] QUrl joinUrl(const QUrl &base, const QString &path, const std::optional<Query> &query = std::nullopt);

// One path segment, percent-encoded so that "/", "?", "#" and "%" stay inside it.
[[nodiscard]] QString segment(const QString &text);

// The answer of one exchange.
struct Answer
{
    int status = 0;
    QByteArray body;        // empty when the body was streamed into a sink
    QByteArray contentType; // the "content-type" header as sent
};

struct Limits
{
    // Time allowed until the answer's status and headers arrive. While the body arrives, the same
    // span is allowed between two pieces of it, so that a stalled body cannot hang the caller.
    std::chrono::milliseconds head{20000};
    // Time allowed for the whole exchange, head and body; none for no overall limit.
    std::optional<std::chrono::milliseconds> total;
};

// Starts one request on the manager and answers its reply (the exchange takes ownership).
using Starter = std::function<QNetworkReply *(QNetworkAccessManager &manager)>;
// Receives each piece of a success body (status below 400) as it arrives. Answers false to stop the
// transfer (a local write failed); the exchange then fails.
using BodySink = std::function<bool(const QByteArray &piece)>;

// An HTTP client for one API client instance. The manager is shared with every exchange in flight,
// so it outlives the replies even when its owner is dropped first.
[[nodiscard]] std::shared_ptr<QNetworkAccessManager> makeManager();

// Sends one request and waits for the whole answer. A refused or reset connection, a DNS or TLS
// failure, a time limit that expired, a cut connection or a malformed answer throw
// ApiException(none, "server_offline"). Any HTTP status is answered, not thrown.
[[nodiscard]] QCoro::Task<Answer> exchange(std::shared_ptr<QNetworkAccessManager> manager, Starter start,
                                           Limits limits, BodySink sink = {});

// The value of the "authorization" header for a token (control characters removed, so a pasted
// token cannot add header lines).
[[nodiscard]] QByteArray bearer(const QString &token);

// Body text of an error answer decoded as UTF-8, malformed sequences replaced.
[[nodiscard]] QString lenientUtf8(const QByteArray &bytes);

} // namespace net

// Time limits of one client. The defaults are the production values; tests shorten them.
struct ApiTimeouts
{
    std::chrono::milliseconds request{20000};  // JSON calls: wait for the answer's head
    std::chrono::milliseconds transfer{300000}; // uploads, link imports, exports and downloads
};

// The annotation changes after a revision and the revision to ask from next time.
struct AnnotationChanges
{
    QList<Json> items; // annotation objects, each with "kind", "id", "deleted" and the record's fields
    qint64 rev = 0;
    bool more = false; // a long list comes in pages: ask again from `rev` for the next one
};

class ApiClient
{
public:
    // Called when a request is answered 401. Answers the new access token after a successful
    // session refresh (the client then repeats the request once with it), none otherwise.
    using UnauthorizedHandler = std::function<QCoro::Task<std::optional<QString>>()>;

    ApiClient(QUrl baseUrl, QString token, UnauthorizedHandler onUnauthorized = {}, ApiTimeouts timeouts = {});
    ~ApiClient();
    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

    [[nodiscard]] QUrl baseUrl() const;
    [[nodiscard]] QString token() const;
    void setToken(const QString &token);
    [[nodiscard]] ApiTimeouts timeouts() const;
    void setTimeouts(ApiTimeouts timeouts);
    // Ends the client with its session: requests in flight are aborted and every later one fails
    // at once as offline, without asking the unauthorized-handler.
    void close();
    [[nodiscard]] bool isClosed() const;

    // The id of the account the session belongs to (GET /me).
    [[nodiscard]] QCoro::Task<QString> accountId();

    // Library and article commands.
    [[nodiscard]] QCoro::Task<QList<Article>> listArticles();
    [[nodiscard]] QCoro::Task<Article> getArticle(QString id);
    [[nodiscard]] QCoro::Task<Json> contentJson(QString id);
    QCoro::Task<> deleteArticle(QString id);
    [[nodiscard]] QCoro::Task<Article> reconvert(QString id);
    [[nodiscard]] QCoro::Task<Article> requestTranslation(QString id);
    [[nodiscard]] QCoro::Task<Article> putCsl(QString id, Json csl);

    // Reading data.
    [[nodiscard]] QCoro::Task<Progress> putProgress(QString id, Progress progress);
    [[nodiscard]] QCoro::Task<ReadingMark> putReadingState(QString id, ReadingMark mark);

    // Annotations: every change after revision `since`, and one record as the server stored it.
    [[nodiscard]] QCoro::Task<AnnotationChanges> listAnnotations(qint64 since);
    [[nodiscard]] QCoro::Task<Json> putAnnotation(QString kind, QString id, Json object);

    // The rendered document of a work, as raw bytes.
    [[nodiscard]] QCoro::Task<QByteArray> exportWork(QString id, bool comments, QString format);
    // The library's references as a file: `format` "bibtex", "biblatex", "ris" or "csljson"; `scope`
    // "ids" (comma-separated), "collection" or "work" with its value, or empty for the whole library.
    [[nodiscard]] QCoro::Task<QByteArray> exportReferences(QString format, QString scope = {}, QString scopeValue = {});
    // One page of search results (the raw page object).
    [[nodiscard]] QCoro::Task<Json> search(QString query, QStringList sources, int page = 1);

    // Imports.
    [[nodiscard]] QCoro::Task<UploadResult> importFromUrl(QString pdfUrl);
    // Streams the file at `filePath` as the multipart part "file" named `filename`.
    [[nodiscard]] QCoro::Task<UploadResult> upload(QString filePath, QString filename);

    // Writes the body of GET `path` to `file` through `file` + ".part": on any failure the target is
    // left as it was and no ".part" file remains. Local file errors throw std::runtime_error.
    QCoro::Task<> downloadTo(QString path, QString file);

    // Paths of the article files for downloadTo.
    [[nodiscard]] static QString pdfPath(const QString &articleId);
    [[nodiscard]] static QString coverPath(const QString &articleId);
    [[nodiscard]] static QString translationPath(const QString &articleId);
    [[nodiscard]] static QString assetPath(const QString &articleId, const QString &fileName);

    struct State; // shared with the requests in flight

private:
    std::shared_ptr<State> m_state;
};

} // namespace velmo
