/*
 * Finds the handler for a request's method and path segments. add() checks a pattern, cuts it into
 * parts and refuses a second entry of the same shape and method. match() picks the most specific
 * shape that fits the path, without regard to the method, and then gathers the methods of that
 * shape. A match without a route goes to refusal(), which tells an unknown path from a wrong
 * method by whether any methods were gathered.
 */
#include "http/route_table.h"

#include <algorithm>
#include <stdexcept>

namespace velmo::server {

QCoro::Task<HttpResponse> answered(HttpResponse response)
{
    co_return response;
}

RouteHandler answerAtOnce(std::function<HttpResponse(const RouteCall &call)> answer)
{
    // The answer is worked out before the coroutine is entered, so the task holds a finished
    // response and needs neither the call nor this lambda to live on. An exception from the
    // handler leaves this call, not the task.
    return [answer = std::move(answer)](const RouteCall &call) { return answered(answer(call)); };
}

namespace {

bool takesSegment(const QString &segment)
{
    return !segment.isEmpty() && segment != QLatin1String(".") && segment != QLatin1String("..");
}

} // namespace

void RouteTable::add(Route route)
{
    if (!route.pattern.startsWith(u'/') || route.method.isEmpty() || !route.handler)
        throw std::invalid_argument("route needs a method, a handler and a pattern starting with /");
    QList<Part> parts;
    const QStringList pieces = route.pattern.mid(1).split(u'/', Qt::KeepEmptyParts);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces[i];
        // Pattern "/" leaves one empty piece and so no parts, which fits only a path without
        // segments; "/a/" leaves "a" and an empty piece and is refused.
        if (piece.isEmpty()) {
            if (pieces.size() == 1)
                break; // "/"
            throw std::invalid_argument("empty segment in route " + route.pattern.toStdString());
        }
        if (piece.startsWith(u'{') && piece.endsWith(u'}')) {
            const bool rest = piece.endsWith(QLatin1String("*}"));
            // Drops the braces and the star: "{id}" keeps 2 of its 4 characters, "{rest*}" 4 of
            // its 7.
            const QString name = piece.mid(1, piece.size() - (rest ? 3 : 2));
            if (name.isEmpty() || (rest && i != pieces.size() - 1))
                throw std::invalid_argument("malformed segment in route " + route.pattern.toStdString());
            parts.append(Part{rest ? Part::rest : Part::named, name});
        } else {
            if (piece.contains(u'{') || piece.contains(u'}'))
                throw std::invalid_argument("malformed segment in route " + route.pattern.toStdString());
            parts.append(Part{Part::literal, piece});
        }
    }
    // Names do not count: "/a/{id}" and "/a/{key}" have the same shape and clash for one method.
    for (const Entry &e : std::as_const(m_routes))
        if (e.route.method == route.method && compareSpecificity(e.parts, parts) == 0)
            throw std::invalid_argument("two routes for " + route.method.toStdString() + ' ' + route.pattern.toStdString());
    m_routes.append(Entry{std::move(parts), std::move(route)});
}

bool RouteTable::matches(const QList<Part> &parts, const QStringList &segments, RouteParams *params)
{
    RouteParams taken;
    qsizetype i = 0;
    for (const Part &part : parts) {
        if (part.kind == Part::rest) {
            taken.rest = segments.mid(i);
            for (const QString &s : std::as_const(taken.rest))
                if (!takesSegment(s))
                    return false;
            i = segments.size();
            break;
        }
        if (i >= segments.size())
            return false;
        const QString &segment = segments[i];
        if (part.kind == Part::literal) {
            if (segment != part.text)
                return false;
        } else {
            if (!takesSegment(segment))
                return false;
            taken.named.insert(part.text, segment);
        }
        ++i;
    }
    if (i != segments.size())
        return false;
    *params = std::move(taken);
    return true;
}

int RouteTable::compareSpecificity(const QList<Part> &a, const QList<Part> &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Relies on the order in which Kind lists its values: literal, named, rest.
        if (a[i].kind != b[i].kind)
            return a[i].kind < b[i].kind ? -1 : 1;
        if (a[i].kind == Part::literal && a[i].text != b[i].text)
            return a[i].text < b[i].text ? -1 : 1; // different paths: any stable order
    }
    if (a.size() == b.size())
        return 0;
    // One is the other and more: more literal or named segments are more specific, a trailing rest less.
    const bool aLonger = a.size() > b.size();
    // Path "/a" fits both "/a" and "/a/{r*}"; the longer pattern goes on with a rest, so the
    // shorter one wins.
    const bool restNext = (aLonger ? a : b)[n].kind == Part::rest;
    return aLonger != restNext ? -1 : 1;
}

RouteTable::Match RouteTable::match(const QByteArray &method, const QStringList &segments) const
{
    const Entry *best = nullptr;
    RouteParams params;
    for (const Entry &e : m_routes) {
        RouteParams p;
        if (!matches(e.parts, segments, &p))
            continue;
        // With GET on "/a/me" and DELETE on "/a/{id}", a DELETE of "/a/me" settles on the literal
        // shape and ends as 405 instead of reaching the other handler.
        if (!best || compareSpecificity(e.parts, best->parts) < 0) {
            best = &e;
            params = std::move(p);
        }
    }
    Match found;
    if (!best)
        return found;
    found.params = std::move(params);
    found.signedInOnly = true;
    for (const Entry &e : m_routes) {
        if (compareSpecificity(e.parts, best->parts) != 0)
            continue;
        found.allowed.append(e.route.method);
        found.signedInOnly = found.signedInOnly && e.route.access == Access::signedIn;
        // Points into the table, so a match must not be kept across a later add().
        if (e.route.method == method)
            found.route = &e.route;
    }
    std::sort(found.allowed.begin(), found.allowed.end());
    return found;
}

HttpResponse RouteTable::refusal(const Match &match)
{
    if (match.allowed.isEmpty())
        return HttpResponse::error(404, QStringLiteral("not_found"));
    HttpResponse response = HttpResponse::error(405, QStringLiteral("method_not_allowed"));
    response.extraHeaders.append({"Allow", match.allowed.join(", ")});
    return response;
}

} // namespace velmo::server
