// Hostile requests against the whole server on 127.0.0.1: bodies beyond a route's size or shape,
// foreign Host and Origin headers, bodies of strangers, uploads on their way to disk, and link
// imports that try to reach private addresses.

#include "http_test_server.h"
#include "articles/link_safety.h"
#include "pdf_samples.h"
#include "server_fixture.h"

#include <QDir>
#include <QTcpSocket>
#include <QTest>

using namespace velmo;
using namespace velmo::server;
using namespace velmo::test;

namespace {

// An object of `count` members "k0": 0, "k1": 0, ...
QByteArray wideObject(int count)
{
    // The comma goes in front of each member but the first, so a count of 0 gives {} and a count
    // of 2 gives {"k0":0,"k1":0}.
    QByteArray text = "{";
    for (int i = 0; i < count; ++i)
        text += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":0";
    return text + "}";
}

QByteArray multipartBody(const QByteArray &boundary, const QByteArray &pdf)
{
    // One part named "file". The line break before the closing delimiter belongs to the delimiter,
    // so the server receives the PDF bytes unchanged. The boundary must not occur in the PDF, or
    // the part would end early.
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.pdf\"\r\n"
        + "Content-Type: application/octet-stream\r\n\r\n" + pdf + "\r\n--" + boundary + "--\r\n";
}

} // namespace

// Runs requests against servers started for each test, so accounts, uploads and settings do not
// carry over between them. The slots ending in _data fill tables, and Qt Test calls the slot of
// the same name once per row. The address and redirect tables need no server: they call the link
// checks directly.
class TestServerHardening : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each route takes bodies of its own size and shape, and JSON routes take JSON only.
    void bodiesBeyondTheirRoute_data()
    {
        // These names and types must match the QFETCH lines of the test. A bare string literal in
        // a row is stored as a QString, so the byte columns need an explicit QByteArray. "{id}" in
        // a path stands for the article that the test uploads first.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        const QByteArray json = "application/json";
        // 60,000 keys (0.65 MB): parsed into an ordered object this took seconds.
        QTest::newRow("wide login") << QByteArray("POST") << "/auth/login" << wideObject(60'000) << json << 413
                                    << "request_too_large";
        // The same body as in the login row, with another answer expected: here its size passes,
        // and the refusal is for its content.
        QTest::newRow("wide annotation") << QByteArray("PUT") << "/annotations/highlight/h1" << wideObject(60'000)
                                         << json << 400 << "invalid_json";
        // The JSON is well formed: 100 opening brackets are met by 100 closing ones, inside a
        // record that has its usual members. So the expected invalid_json is not about syntax.
        QTest::newRow("deep progress") << QByteArray("PUT") << "/articles/{id}/progress"
                                       << R"({"block_index":0,"char_offset":0,"percent":0.1,"updated_at":1,"x":)"
                                              + QByteArray(100, '[') + QByteArray(100, ']') + "}"
                                       << json << 400 << "invalid_json";
        // One member with 1,126,400 letters, so only the size can be at fault: 1,126,412 bytes in
        // all, a little above 1 MiB (1,048,576).
        QTest::newRow("large record") << QByteArray("PUT") << "/articles/{id}/csl"
                                      << "{\"title\":\"" + QByteArray(1100 * 1024, 'a') + "\"}" << json << 413
                                      << "request_too_large";
        QTest::newRow("form login") << QByteArray("POST") << "/auth/login" << QByteArray("email=a&password=b")
                                    << QByteArray("application/x-www-form-urlencoded") << 415
                                    << "unsupported_media_type";
        // "{}" is valid JSON, so 415 can only come from the content type.
        QTest::newRow("text progress") << QByteArray("PUT") << "/articles/{id}/progress" << QByteArray("{}")
                                       << QByteArray("text/plain") << 415 << "unsupported_media_type";
        // A parameter after the media type must not make the body count as something else. The 401
        // shows that it was read as JSON and the password compared, since the test has signed up
        // this address.
        QTest::newRow("json with charset")
            << QByteArray("POST") << "/auth/login"
            << QByteArray(R"({"email":"ana@example.org","password":"wrong one"})")
            << QByteArray("application/json; charset=utf-8") << 401 << "invalid_credentials";
    }
    void bodiesBeyondTheirRoute()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        QFETCH(QString, detail);
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const QString id = f.upload(a.access, makeArticlePdf({.pages = 1})).json()["id"].get<std::string>().c_str();
        // The account's token goes along in each row, so no refusal here comes from a missing
        // sign-in. A path without "{id}" passes through the replacement unchanged.
        const HttpResult r
            = f.request(method, QString(path).replace(QLatin1String("{id}"), id), body, a.access, contentType);
        QCOMPARE(r.status, status);
        QCOMPARE(r.detail(), detail);
    }

    // Only the server's own names in Host (a rebound DNS name is refused), and no foreign Origin.
    void hostAndOrigin_data()
    {
        // "{port}" is filled in by the test, because the port is known only once the server
        // listens.
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        QTest::newRow("loopback") << QByteArray("Host: 127.0.0.1:{port}\r\n") << 200;
        // Host names compare without regard to case.
        QTest::newRow("localhost") << QByteArray("Host: LocalHost:{port}\r\n") << 200;
        QTest::newRow("ipv6 loopback") << QByteArray("Host: [::1]:{port}\r\n") << 200;
        // This name passes because the test puts it into allowedHosts; it needs no port.
        QTest::newRow("deployment name") << QByteArray("Host: velmo.example\r\n") << 200;
        QTest::newRow("rebound name") << QByteArray("Host: attacker.example:{port}\r\n") << 421;
        // The whole name has to match. A check of the beginning alone would take this one for
        // 127.0.0.1.
        QTest::newRow("name with loopback inside") << QByteArray("Host: 127.0.0.1.attacker.example\r\n") << 421;
        // HTTP/1.1 requires a Host header, so its absence is a malformed request (400) and not a
        // wrongly addressed one (421).
        QTest::newRow("no host") << QByteArray() << 400;
        QTest::newRow("own origin") << QByteArray("Host: 127.0.0.1:{port}\r\nOrigin: http://127.0.0.1:{port}\r\n")
                                    << 200;
        QTest::newRow("deployment origin")
            << QByteArray("Host: velmo.example\r\nOrigin: https://velmo.example\r\n") << 200;
        QTest::newRow("web page origin") << QByteArray("Host: 127.0.0.1:{port}\r\nOrigin: https://attacker.example\r\n")
                                         << 403;
        // A page served from another port of the same machine is a foreign origin, although
        // localhost is accepted as a Host.
        QTest::newRow("other local port")
            << QByteArray("Host: 127.0.0.1:{port}\r\nOrigin: http://localhost:3000\r\n") << 403;
        // Browsers send the word null for pages without an origin of their own, such as sandboxed
        // frames. It must not be treated like a missing header.
        QTest::newRow("opaque origin") << QByteArray("Host: 127.0.0.1:{port}\r\nOrigin: null\r\n") << 403;
    }
    void hostAndOrigin()
    {
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        ServerFixture f([](ServerConfig &c) { c.allowedHosts = {QStringLiteral("velmo.example")}; });
        headers.replace("{port}", QByteArray::number(f.server().port()));
        // The request is written by hand so that the headers go out exactly as the row has them,
        // including none at all.
        const QByteArray response
            = rawExchange(f.server().port(), "GET /health HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n");
        QCOMPARE(statusOf(response), status);
    }

    // A provider's return comes from its own site, and Apple posts it as a form: neither the Origin
    // nor the JSON rule may refuse it (the attempt's state does).
    void providerReturnsAreNotRefusedAsForeign()
    {
        ServerFixture f([](ServerConfig &c) {
            server::OAuthProviderConfig apple = server::defaultProviderConfig(QStringLiteral("apple"));
            apple.clientId = QStringLiteral("velmo-client");
            c.oauth.providers.insert(QStringLiteral("apple"), apple);
        });
        const QByteArray body = "state=unknown&code=abc";
        // The request has both a foreign Origin and a form body, which elsewhere give 403 and 415.
        // A 400 with the sign-in page therefore shows that it got past both rules and failed on
        // its state.
        const QByteArray response = rawExchange(f.server().port(),
            "POST /auth/oauth/apple/callback HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: https://appleid.apple.com\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // The sign-in page that tells of an unknown state, in both languages.
        QCOMPARE(statusOf(response), 400);
        QVERIFY2(response.contains("This sign-in link is no longer valid. Return to Velmo and start again."),
            response.constData());
        QVERIFY2(response.contains("Este link de login não vale mais. Volte ao Velmo e comece de novo."),
            response.constData());
    }

    // A stranger's upload is refused from its head: the answer comes while the body is still to
    // be sent, and the desktop client's upload reads it too.
    void strangersAreRefusedBeforeTheirBody()
    {
        ServerFixture f;
        const quint16 port = f.server().port();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(socket.waitForConnected(2000));
        // The head promises 90,000,000 bytes and none follow. A server that waited for the body
        // would not answer, and the wait below would run out.
        socket.write("POST /articles HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer forged\r\n"
                     "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 90000000\r\n\r\n");
        QByteArray response;
        // The macro evaluates its expression repeatedly, so each round appends what has arrived
        // since, and an answer that comes in pieces is still found.
        QTRY_VERIFY_WITH_TIMEOUT((response += socket.readAll()).contains("unauthorized"), 5000);
        QCOMPARE(statusOf(response), 401);

        // The 3 MiB of padding gives the client a long body to send, so it has to cope with an
        // answer that does not wait for the end of it.
        const HttpResult viaClient
            = f.upload(QStringLiteral("forged"), makeArticlePdf({.pages = 1}) + QByteArray(3 << 20, ' '));
        QCOMPARE(viaClient.status, 401);
        QCOMPARE(viaClient.detail(), QStringLiteral("unauthorized"));
    }

    // An upload goes to a file as it arrives, and the file goes once the article is stored.
    void uploadsStreamToDisk()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const QByteArray pdf = makeArticlePdf({.pages = 2});
        // The extra 1 MiB of line breaks makes the body large enough to send in two halves. It is
        // part of the file, so the download must return it too.
        const QByteArray body = multipartBody("XyZ", pdf + QByteArray(1 << 20, '\n'));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, f.server().port());
        QVERIFY(socket.waitForConnected(2000));
        // Content-Length names the whole body but only the first half is sent, which holds the
        // server in the middle of the upload.
        socket.write("POST /articles HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + a.access.toUtf8()
            + "\r\nContent-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body.left(body.size() / 2));
        // The spool file may have no name (O_TMPFILE): it is found among this process's open files.
        const QString spool = QDir(f.dataDir() + QStringLiteral("/spool")).canonicalPath();
        // Adds up the sizes of this process's open files below the spool directory; this works
        // because the server runs inside the test. The size is read through the descriptor's own
        // path, which also works for a file without a name. The slash added to the directory keeps
        // a neighbour with a longer name from matching.
        auto spooled = [&] {
            qint64 bytes = 0;
            const QDir fds(QStringLiteral("/proc/self/fd"));
            for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System))
                if (fd.symLinkTarget().startsWith(spool + u'/'))
                    bytes += QFileInfo(fd.filePath()).size();
            return bytes;
        };
        // Bytes are on disk while half of the body is still unsent, so the server cannot be
        // collecting it all in memory first.
        QTRY_VERIFY_WITH_TIMEOUT(spooled() > 0, 5000);
        socket.write(body.mid(body.size() / 2));
        QByteArray response;
        // Ends when the server has closed the connection or a closing brace has arrived. If the
        // first condition holds, the second is not evaluated, so the read after this picks up what
        // is left.
        QTRY_VERIFY_WITH_TIMEOUT(
            socket.state() == QAbstractSocket::UnconnectedState || (response += socket.readAll()).contains("}"), 10000);
        response += socket.readAll();
        QCOMPARE(statusOf(response), 201);
        const Json article = json::parse(response.mid(response.indexOf("\r\n\r\n") + 4));
        QCOMPARE(f.get(QStringLiteral("/articles/%1/pdf").arg(article["id"].get<std::string>().c_str()), a.access).body,
            pdf + QByteArray(1 << 20, '\n'));
        // The spool file may be released shortly after the answer has gone out, so this waits for
        // it and does not check just once.
        QTRY_COMPARE_WITH_TIMEOUT(spooled(), 0, 5000);
    }

    void publicAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isPublic");
        QTest::newRow("public v4") << "93.184.216.34" << true;
        QTest::newRow("private v4") << "192.168.1.1" << false;
        // Not a private range, but reserved for documentation, so no real host is reached there.
        QTest::newRow("documentation v4") << "203.0.113.7" << false;
        // IPv4 written as IPv6 has to be judged by the address inside, here 10.0.0.1.
        QTest::newRow("mapped private") << "::ffff:10.0.0.1" << false;
        QTest::newRow("nat64 of loopback") << "64:ff9b::7f00:1" << false;
        QTest::newRow("nat64 of private") << "64:ff9b::c0a8:101" << false;
        QTest::newRow("nat64 of public") << "64:ff9b::5db8:d822" << true;
        // The inner address is the public one of the row above, but this prefix is for NAT64
        // within a local network, so it is refused as a whole.
        QTest::newRow("local nat64") << "64:ff9b:1::5db8:d822" << false;
        QTest::newRow("6to4 of private") << "2002:a00:1::1" << false;
        QTest::newRow("6to4 of loopback") << "2002:7f00:1::" << false;
        QTest::newRow("6to4 of public") << "2002:5db8:d822::1" << true;
        QTest::newRow("teredo") << "2001:0:4136:e378::1" << false;
        // The old form with only zeros before the IPv4 address, here 127.0.0.1.
        QTest::newRow("v4 compatible") << "::7f00:1" << false;
        QTest::newRow("public v6") << "2606:2800:220:1:248:1893:25c8:1946" << true;
        QTest::newRow("unique local v6") << "fd00::1" << false;
    }
    void publicAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, isPublic);
        QCOMPARE(isPublicAddress(QHostAddress(address)), isPublic);
    }

    void redirects_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");
        // The host stays the same, so the loss of encryption alone decides.
        QTest::newRow("https down to http") << "https://a.example/p"
                                            << "http://a.example/p.pdf" << false;
        QTest::newRow("http up to https") << "http://a.example/p"
                                          << "https://b.example/p.pdf" << true;
        QTest::newRow("https to https") << "https://a.example/p"
                                        << "https://b.example/p.pdf" << true;
        QTest::newRow("to ftp") << "http://a.example/p"
                                << "ftp://a.example/p.pdf" << false;
        // Scheme and host are unchanged; the user and password in the target are what refuses it.
        QTest::newRow("with user") << "http://a.example/p"
                                   << "http://u:p@a.example/p.pdf" << false;
    }
    void redirects()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        QCOMPARE(redirectAllowed(QUrl(from), QUrl(to)), allowed);
    }

    // The fetch connects to the address that was checked, not to what a second lookup of the name
    // answers; the name still goes in Host. (papers.invalid resolves only through the server's resolver.)
    void linkImportsConnectToTheCheckedAddress()
    {
        HttpTestServer host;
        const QByteArray pdf = makeArticlePdf({.pages = 1});
        host.on("GET", QStringLiteral("/paper.pdf"), Reply::bytes(200, pdf, "application/pdf"));
        // Declared before the server because the resolver keeps a reference to it; locals are
        // destroyed in reverse order, so the list outlives the server.
        QStringList asked;
        ServerFixture f([&asked](ServerConfig &c) {
            c.resolveHost = [&asked](const QString &name) {
                asked.append(name);
                return name == QLatin1String("papers.invalid") ? QList<QHostAddress>{QHostAddress::LocalHost}
                                                               : QList<QHostAddress>{};
            };
        });
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const QString link = QStringLiteral("http://papers.invalid:%1/paper.pdf").arg(host.port());
        const HttpResult r
            = f.send("POST", QStringLiteral("/articles/from-url"), Json{{"pdf_url", json::toStd(link)}}, a.access);
        QCOMPARE(r.status, 201);
        // Exactly one lookup: a fetch that resolved the name again when connecting would leave a
        // second entry.
        QCOMPARE(asked, QStringList{QStringLiteral("papers.invalid")});
        QCOMPARE(host.requests().size(), 1);
        QCOMPARE(host.requests().first().header("host"), "papers.invalid:" + QByteArray::number(host.port()));

        ServerFixture strict([](ServerConfig &c) {
            c.allowPrivateFetch = false;
            c.resolveHost
                = [](const QString &) { return QList<QHostAddress>{QHostAddress(QStringLiteral("64:ff9b::7f00:1"))}; };
        });
        const Account b = strict.signUp(QStringLiteral("bia@example.org"));
        const HttpResult refused
            = strict.send("POST", QStringLiteral("/articles/from-url"), Json{{"pdf_url", json::toStd(link)}}, b.access);
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.detail(), QStringLiteral("invalid_link"));
    }
};

// The include after this line is needed because a Q_OBJECT class is declared in a .cpp file;
// without it the class's meta-object would be missing at link time.
QTEST_MAIN(TestServerHardening)
#include "tst_server_hardening.moc"
