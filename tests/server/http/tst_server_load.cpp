// The server under crowds: half-sent heads from many addresses, many busy clients behind one address,
// requests served on several threads, and the request log off unless asked for.

#include "http/http_server.h"
#include "server_fixture.h"

#include <QDir>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using namespace velmo;
using namespace velmo::server;
using namespace velmo::test;

namespace {

constexpr int capacity = 1500;

Json credentials(const QString &email)
{
    return Json{{"email", json::toStd(email)}, {"password", "correct horse"}};
}

} // namespace

class TestServerLoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(raiseOpenFileLimit() >= 3 * capacity); // both ends of every connection live here
        m_server = std::make_unique<ServerFixture>([](ServerConfig &c) {
            c.httpThreads = 2;
            c.maxConnections = capacity;
        });
        m_account = m_server->signUp(QStringLiteral("ana@example.org"));
    }

    // 2,000 connections from 200 addresses each hold a half-sent head: the server closes the oldest to
    // stay within its capacity, and a real client still signs in and lists its articles.
    void halfSentHeadsLockNobodyOut()
    {
        ServerFixture &f = *m_server;
        constexpr int addresses = 200;
        constexpr int perAddress = 10;
        std::vector<std::unique_ptr<QTcpSocket>> attackers;
        for (int a = 0; a < addresses; ++a) {
            const QHostAddress from(QStringLiteral("127.0.%1.%2").arg(2 + a / 250).arg(2 + a % 250));
            for (int i = 0; i < perAddress; ++i) {
                auto socket = std::make_unique<QTcpSocket>();
                QVERIFY(socket->bind(from, 0));
                socket->connectToHost(QHostAddress::LocalHost, f.server().port());
                QVERIFY(socket->waitForConnected(5000));
                socket->write("GET /articles HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: ");
                attackers.push_back(std::move(socket));
            }
            QCoreApplication::processEvents(); // the server accepts as they come
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.server().http()->openConnections() == capacity, 10000);

        // The client comes on new connections, as one that was not already connected would.
        const QByteArray login = json::dump(credentials(m_account.email));
        const QByteArray signedIn = rawExchange(f.server().port(),
            "POST /auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(login.size()) + "\r\nConnection: close\r\n\r\n" + login);
        QVERIFY2(signedIn.startsWith("HTTP/1.1 200 "), signedIn.constData());
        const Json tokens = Json::parse(signedIn.mid(signedIn.indexOf("\r\n\r\n") + 4).toStdString());
        const QByteArray listed = rawExchange(f.server().port(),
            "GET /articles HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
                + QByteArray::fromStdString(tokens["access_token"].get<std::string>()) + "\r\nConnection: close\r\n\r\n");
        QVERIFY2(listed.startsWith("HTTP/1.1 200 "), listed.constData());
        QVERIFY(listed.endsWith("[]"));

        // The oldest half-sent heads made room; each was told why.
        int closed = 0;
        for (const auto &socket : attackers)
            closed += socket->readAll().contains("too_many_connections") ? 1 : 0;
        QVERIFY2(closed >= int(attackers.size()) - capacity, qPrintable(QString::number(closed)));
        attackers.clear();
        QTRY_VERIFY_WITH_TIMEOUT(f.server().http()->openConnections() <= 2, 10000);
    }

    // 64 clients behind one address, each with a request under way, are all answered: only idle and
    // half-sent connections count against an address's share. Their listings run on both threads.
    void busyClientsBehindOneAddressAreServed()
    {
        ServerFixture &f = *m_server;
        constexpr int clients = 64;
        (void)f.server().http()->handlerThreadsSeen();
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < clients; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QHostAddress::LocalHost, f.server().port());
        }
        const QByteArray request = "GET /articles HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
            + m_account.access.toLatin1() + "\r\n\r\n";
        for (const auto &socket : sockets) {
            QVERIFY(socket->waitForConnected(5000));
            socket->write(request);
        }
        std::vector<QByteArray> answers;
        QTRY_COMPARE_WITH_TIMEOUT(headsAnswered(sockets, answers), clients, 10000);
        for (const QByteArray &a : answers)
            QVERIFY2(a.startsWith("HTTP/1.1 200 "), a.left(200).constData());
        QCOMPARE(f.server().http()->handlerThreadsSeen(), 2);
    }

    // Requests are logged only when asked for, under <data>/logs.
    void requestLogOnlyWhenAsked()
    {
        ServerFixture &f = *m_server;
        const QString log = f.dataDir() + QStringLiteral("/logs/requests.log");
        QCOMPARE(f.get(QStringLiteral("/health")).status, 200);
        QVERIFY(!QFile::exists(log));
        f.restart([](ServerConfig &c) { c.requestLogBytes = 1024 * 1024; });
        QCOMPARE(f.get(QStringLiteral("/health")).status, 200);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(" GET /health 200 "));
        f.restart([](ServerConfig &c) { c.requestLogBytes = 0; });
    }

private:
    std::unique_ptr<ServerFixture> m_server;
    Account m_account;
};

QTEST_MAIN(TestServerLoad)
#include "tst_server_load.moc"
