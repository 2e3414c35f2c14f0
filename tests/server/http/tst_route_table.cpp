// The route table behind a real HTTP server: patterns and their precedence, methods, 404 and 405 with
// Allow, segments as the HTTP layer decodes them, hostile segments; and the wire answers of the
// Velmo server for unknown paths and methods.

#include "http/http_server.h"
#include "http/route_table.h"
#include "server_fixture.h"

#include <QTest>

#include <stdexcept>

using namespace velmo;
using namespace velmo::server;
using namespace velmo::test;

namespace {

// Answers "<pattern> <name>=<value>... rest=<a|b>" for the route that took the request.
RouteHandler echo(const QString &pattern)
{
    // The pattern is captured by value because the handler stays in the table long after echo()
    // has returned.
    return answerAtOnce([pattern](const RouteCall &call) {
        QStringList parts{pattern};
        QStringList names = call.params.named.keys();
        // Sorted so that the text does not depend on the container's order: the files route always
        // answers "id=... name=...".
        names.sort();
        for (const QString &name : std::as_const(names))
            parts.append(name + u'=' + call.params.value(name));
        // Added for a rest pattern even when the rest is empty, which then reads "rest=". The bar
        // keeps the segments apart: x and y.png give "x|y.png", while one segment holding a slash
        // would show the slash.
        if (pattern.endsWith(QLatin1String("*}")))
            parts.append(QStringLiteral("rest=") + call.params.rest.join(u'|'));
        HttpResponse response;
        response.contentType = "text/plain";
        response.body = parts.join(u' ').toUtf8();
        return response;
    });
}

// The pattern serves both as the route and as the label in its answer, so the body tells which
// route won. Access is open, so these routes need no caller.
void addEcho(RouteTable &table, const char *method, const char *pattern)
{
    table.add(Route{method, QString::fromLatin1(pattern), Access::open, BodyRule{}, echo(QString::fromLatin1(pattern))});
}

} // namespace

// All tests but the last share one table and one server, set up once by initTestCase. matching()
// sends requests through the HTTP layer, so splitting and decoding are tested together with the
// choice of route. malformedRoutesRefused() works on the same table and must leave it as it was,
// and its two duplicate rows count on the routes registered there. velmoServerRefusals() uses a
// fixture with a server of its own.
class TestRouteTable : public QObject
{
    Q_OBJECT

    RouteTable m_table;
    // Declared after m_table and so destroyed before it; the server's handler reads the table
    // through `this`.
    std::unique_ptr<HttpServer> m_http;

private Q_SLOTS:
    void initTestCase()
    {
        addEcho(m_table, "GET", "/health");
        addEcho(m_table, "GET", "/articles");
        addEcho(m_table, "POST", "/articles");
        addEcho(m_table, "POST", "/articles/from-url");
        addEcho(m_table, "GET", "/articles/{id}");
        addEcho(m_table, "DELETE", "/articles/{id}");
        addEcho(m_table, "GET", "/articles/{id}/files/{name}");
        addEcho(m_table, "GET", "/articles/{id}/assets/{name*}");
        // Registered after the rest pattern that also fits this path. A table that took the first
        // match would answer with the rest route, so precedence has to come from the pattern and
        // not from the order.
        addEcho(m_table, "GET", "/articles/{id}/assets/index");
        addEcho(m_table, "GET", "/auth/oauth/result");
        // Differs from the line above in both the last segment and the method, which sets up the
        // 405 for POST on "/auth/oauth/result".
        addEcho(m_table, "POST", "/auth/oauth/{provider}");
        m_http = std::make_unique<HttpServer>([this](const HttpRequest &request) {
            const RouteTable::Match match = m_table.match(request.method, request.segments);
            // The match without a route still carries what refusal() needs to tell an unknown path
            // (404) from a known path with another method (405 and its Allow header).
            if (!match.route)
                return answered(RouteTable::refusal(match));
            // The caller is left empty, as every route in this table is open. The call is a local
            // that the handler sees by reference, so it lasts only until this lambda returns.
            const RouteCall call{request, match.params, Caller{}};
            return match.route->handler(call); // answers at once: the call may end here
        });
        QVERIFY(m_http->listen(QHostAddress::LocalHost, 0));
    }

    void matching_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer"); // the echo, or the Allow header of a 405
        QTest::newRow("literal") << QByteArray("GET") << QByteArray("/articles") << 200 << QByteArray("/articles");
        // One slash at the end is ignored, while an empty segment inside the path is refused
        // further down.
        QTest::newRow("trailing slash") << QByteArray("GET") << QByteArray("/articles/") << 200 << QByteArray("/articles");
        QTest::newRow("other method of a path") << QByteArray("POST") << QByteArray("/articles") << 200 << QByteArray("/articles");
        QTest::newRow("method not taken") << QByteArray("PATCH") << QByteArray("/articles") << 405 << QByteArray("GET, POST");
        QTest::newRow("named") << QByteArray("DELETE") << QByteArray("/articles/a1") << 200 << QByteArray("/articles/{id} id=a1");
        // %C3%A9 is the UTF-8 form of one accented letter; the echo encodes it again, so the same
        // two bytes must come back.
        QTest::newRow("decoded segment") << QByteArray("GET") << QByteArray("/articles/a%20b%C3%A9") << 200
                                         << QByteArray("/articles/{id} id=a b\xC3\xA9");
        QTest::newRow("encoded slash stays in its segment")
            << QByteArray("GET") << QByteArray("/articles/a%2Fb/files/x.png") << 200
            << QByteArray("/articles/{id}/files/{name} id=a/b name=x.png");
        // GET would fit "/articles/{id}" with the id "from-url", but the literal path claims the
        // segment first. It takes only POST, so the answer is 405 and there is no second try with
        // the named route.
        QTest::newRow("literal before named") << QByteArray("GET") << QByteArray("/articles/from-url") << 405 << QByteArray("POST");
        QTest::newRow("literal before rest") << QByteArray("GET") << QByteArray("/articles/a/assets/index") << 200
                                             << QByteArray("/articles/{id}/assets/index id=a");
        // A rest may match no segments at all, so the path that stops at "assets" belongs to the
        // rest route and is not a 404.
        QTest::newRow("rest of none") << QByteArray("GET") << QByteArray("/articles/a/assets") << 200
                                      << QByteArray("/articles/{id}/assets/{name*} id=a rest=");
        QTest::newRow("rest of two") << QByteArray("GET") << QByteArray("/articles/a/assets/x/y.png") << 200
                                     << QByteArray("/articles/{id}/assets/{name*} id=a rest=x|y.png");
        QTest::newRow("literal over named, other method") << QByteArray("POST") << QByteArray("/auth/oauth/result") << 405
                                                          << QByteArray("GET");
        QTest::newRow("named next to a literal") << QByteArray("POST") << QByteArray("/auth/oauth/orcid") << 200
                                                 << QByteArray("/auth/oauth/{provider} provider=orcid");
        // The answer column stays empty for a 404, where matching() checks the error code in the
        // body instead.
        QTest::newRow("unknown path") << QByteArray("GET") << QByteArray("/nope") << 404 << QByteArray();
        QTest::newRow("root") << QByteArray("GET") << QByteArray("/") << 404 << QByteArray();
        QTest::newRow("too short") << QByteArray("GET") << QByteArray("/articles/a/files") << 404 << QByteArray();
        QTest::newRow("too long") << QByteArray("GET") << QByteArray("/articles/a/files/b/c") << 404 << QByteArray();
        QTest::newRow("case matters") << QByteArray("GET") << QByteArray("/Articles") << 404 << QByteArray();
        QTest::newRow("only path of other method") << QByteArray("DELETE") << QByteArray("/health") << 405 << QByteArray("GET");
        // Hostile segments never reach a handler as a name.
        QTest::newRow("empty segment") << QByteArray("GET") << QByteArray("/articles//files/x") << 404 << QByteArray();
        // Dot segments are refused and not resolved: the path is neither shortened to
        // "/articles/a" nor handed on with ".." as the name.
        QTest::newRow("parent") << QByteArray("GET") << QByteArray("/articles/a/files/..") << 404 << QByteArray();
        // %2E%2E turns into ".." only when decoded, so the check has to look at the decoded
        // segment.
        QTest::newRow("encoded parent") << QByteArray("GET") << QByteArray("/articles/%2E%2E/files/x") << 404 << QByteArray();
        QTest::newRow("dot") << QByteArray("GET") << QByteArray("/articles/.") << 404 << QByteArray();
        // Every segment of a rest is checked, not just the first: x is fine here, and the ".."
        // after it still turns the whole path into a 404.
        QTest::newRow("parent in a rest") << QByteArray("GET") << QByteArray("/articles/a/assets/x/../y") << 404 << QByteArray();
        QTest::newRow("empty in a rest") << QByteArray("GET") << QByteArray("/articles/a/assets/x//y") << 404 << QByteArray();
    }

    void matching()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        const QByteArray response
            = rawExchange(m_http->port(), method + ' ' + path + " HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
        QCOMPARE(statusOf(response), status);
        if (status == 200)
            QCOMPARE(bodyOf(response), answer);
        if (status == 405) {
            // Compared as exact text, so the order of the methods counts: "GET, POST" for
            // "/articles".
            QCOMPARE(headerOf(response, "allow"), answer);
            QVERIFY(bodyOf(response).contains("method_not_allowed"));
        }
        if (status == 404)
            QVERIFY(bodyOf(response).contains("not_found"));
    }

    void malformedRoutesRefused_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("relative") << QByteArray("GET") << QStringLiteral("articles");
        QTest::newRow("empty name") << QByteArray("GET") << QStringLiteral("/a/{}");
        QTest::newRow("rest not last") << QByteArray("GET") << QStringLiteral("/a/{x*}/b");
        QTest::newRow("empty segment") << QByteArray("GET") << QStringLiteral("/a//b");
        QTest::newRow("open brace") << QByteArray("GET") << QStringLiteral("/a/{x");
        QTest::newRow("no method") << QByteArray() << QStringLiteral("/a");
        // Has the shape of "/articles/{id}" with the same method. The name of a parameter does not
        // set routes apart, so a request could not tell which of the two to take.
        QTest::newRow("same shape, other name") << QByteArray("GET") << QStringLiteral("/articles/{other}");
        QTest::newRow("same route again") << QByteArray("GET") << QStringLiteral("/articles");
    }

    void malformedRoutesRefused()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, pattern);
        // A refused route must leave nothing behind. The table is the one the running server uses,
        // and a half-added route would change what other tests see.
        const qsizetype before = m_table.size();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
            m_table.add(Route{method, pattern, Access::open, BodyRule{}, echo(pattern)}));
        QCOMPARE(m_table.size(), before);
    }

    // The Velmo server's own table: unknown paths, other methods, and which of them need a token.
    void velmoServerRefusals()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("routes@example.org"));
        struct Case
        {
            QByteArray method;
            QString path;
            // Decides whether the account's token is sent, so the same path can be asked both as a
            // stranger and as a known caller.
            bool signedIn;
            int status;
            // Checked in every case, not only for a 405: an empty value demands that a 404 or 401
            // carries no Allow header, so a stranger does not learn the methods of a protected
            // path.
            QByteArray allow;
        };
        const QList<Case> cases{
            {"GET", QStringLiteral("/nowhere"), false, 404, {}},
            {"GET", QStringLiteral("/nowhere"), true, 404, {}},
            {"GET", QStringLiteral("/articles/x/y/z"), true, 404, {}},
            {"PATCH", QStringLiteral("/articles"), true, 405, "GET, POST"},
            // A path only signed-in callers use answers a stranger 401 whatever the method.
            {"PATCH", QStringLiteral("/articles"), false, 401, {}},
            {"DELETE", QStringLiteral("/health"), false, 405, "GET"},
            {"GET", QStringLiteral("/auth/login"), false, 405, "POST"},
            {"POST", QStringLiteral("/works/w1/export"), true, 405, "GET"},
        };
        for (const Case &c : cases) {
            // The header line brings its own line end and is left out altogether for a stranger,
            // so the request stays well formed either way.
            const QByteArray auth = c.signedIn ? "Authorization: Bearer " + a.access.toLatin1() + "\r\n" : QByteArray();
            const QByteArray response = rawExchange(f.server().port(),
                c.method + ' ' + c.path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + auth + "Connection: close\r\n\r\n");
            // The cases run in a loop and not as data rows, so a failure message has to say itself
            // which request it is about.
            const QByteArray what = c.method + ' ' + c.path.toLatin1() + (c.signedIn ? " signed in" : "");
            QVERIFY2(statusOf(response) == c.status, what + ": " + response.left(200));
            QVERIFY2(headerOf(response, "allow") == c.allow, what);
        }
    }
};

QTEST_MAIN(TestRouteTable)
#include "tst_route_table.moc"
