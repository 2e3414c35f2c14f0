#pragma once

// The server's routes as a table: each entry names a method, a path pattern, whether the caller must
// be signed in, what its body may be, and its handler. Patterns are literal segments and named ones:
// "/articles/{id}/files/{name}" takes any single segment for `id` and `name`, and a last "{rest*}"
// takes all remaining segments (none included). The HTTP layer matches a request against the table
// before its body is read and hands the captured segments to the handler.

#include "http/http_server.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmo::server {

// The signed-in account and session a request acts for.
struct Caller
{
    QString userId;
    QString sessionId;
};

// Segments captured by a pattern's named parts, percent-decoded.
struct RouteParams
{
    QHash<QString, QString> named;
    QStringList rest; // what a trailing "{name*}" took

    // Refers into the match, so that a coroutine may keep it while the request is handled.
    [[nodiscard]] const QString &value(const QString &name) const
    {
        static const QString none;
        const auto it = named.constFind(name);
        return it == named.cend() ? none : *it;
    }
};

// One request as its handler sees it.
struct RouteCall
{
    const HttpRequest &request;
    const RouteParams &params;
    const Caller &caller; // empty on open routes
};

using RouteHandler = std::function<QCoro::Task<HttpResponse>(const RouteCall &call)>;

// A task that has its answer already.
[[nodiscard]] QCoro::Task<HttpResponse> answered(HttpResponse response);
// Wraps a handler that answers at once.
[[nodiscard]] RouteHandler answerAtOnce(std::function<HttpResponse(const RouteCall &call)> answer);

enum class Access { open, signedIn };

// What a route's body may be, decided from the head alone.
struct BodyRule
{
    qint64 maxBytes = 64 * 1024;
    QString tooLargeDetail = QStringLiteral("request_too_large");
    bool toFile = false; // streamed into a temporary file instead of memory
    bool json = true; // a body, when sent, must be application/json
    bool anyOrigin = false; // answered whatever the Origin (an outside site posts to it)
};

struct Route
{
    QByteArray method;
    QString pattern;
    Access access = Access::signedIn;
    BodyRule body;
    RouteHandler handler;
    // The handler uses nothing but the store and the configuration: it may run on the connection's
    // thread, beside others, instead of taking its turn on the server's thread.
    bool concurrent = false;
};

class RouteTable
{
public:
    struct Match
    {
        const Route *route = nullptr; // none: no route of this path takes the method (or none has the path)
        RouteParams params;
        // The methods the matched path takes, sorted; empty when no pattern matches the path (404).
        QList<QByteArray> allowed;
        // Every route of the matched path needs a signed-in caller.
        bool signedInOnly = false;
    };

    // Throws std::invalid_argument for a malformed pattern or a second route of the same method and pattern.
    void add(Route route);
    // The most specific pattern that matches the path wins (at the first segment where two differ, a
    // literal over a named segment over a trailing rest); its route for the method, if any. A named
    // segment never takes an empty segment, "." or "..".
    [[nodiscard]] Match match(const QByteArray &method, const QStringList &segments) const;
    [[nodiscard]] qsizetype size() const { return m_routes.size(); }

    // 404 not_found or 405 method_not_allowed with its Allow header, for a match without a route.
    [[nodiscard]] static HttpResponse refusal(const Match &match);

private:
    struct Part
    {
        enum Kind { literal, named, rest } kind = literal;
        QString text; // the literal, or the name
    };
    struct Entry
    {
        QList<Part> parts;
        Route route;
    };
    [[nodiscard]] static bool matches(const QList<Part> &parts, const QStringList &segments, RouteParams *params);
    // Negative when `a` is more specific than `b`, 0 for the same shape.
    [[nodiscard]] static int compareSpecificity(const QList<Part> &a, const QList<Part> &b);

    QList<Entry> m_routes;
};

} // namespace velmo::server
