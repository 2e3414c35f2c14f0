// Account endpoints over real HTTP: registration rules, verification, sign-in with lock-out,
// rotating refresh tokens, expiry, the profile, deletion, the avatar and password recovery.

#include "accounts/crypto.h"
#include "server_fixture.h"
#include "velmo_version.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <memory>

#include <sodium.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// A body that passes every registration rule, so a test can spoil one field and put the refusal
// down to that field alone. The default password is also the one the sign-in tests send as the
// right one.
Json registration(const QString &email, const QString &password = QStringLiteral("correct horse"))
{
    return Json{{"email", json::toStd(email)},
                {"password", json::toStd(password)},
                {"name", "Ana Silva"},
                {"locale", "pt"},
                {"accepted_terms", true}};
}

// The token of the newest mail in the outbox that carries one after `marker`.
QStringList mailsIn(const QString &dataDir)
{
    // QDir::Time puts the newest file first, the order tokenFromOutbox relies on. The entries are
    // bare file names without the folder, and a folder that does not exist gives an empty list.
    return QDir(dataDir + QStringLiteral("/outbox")).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Time);
}

// The token of the newest mail carrying `marker`, leaving out the mails in `seen` (file times may be
// equal, so "newest" alone cannot tell a mail from the one just before it).
QString tokenFromOutbox(const QString &dataDir, const QString &marker, const QStringList &seen = {})
{
    // Walks the mails from newest to oldest and stops at the first unseen one with a token after
    // the marker. Mails that cannot be opened or lack the marker are passed over. With no match
    // the result is an empty string, which callers must check or let the server refuse.
    QDir outbox(dataDir + QStringLiteral("/outbox"));
    for (const QString &name : mailsIn(dataDir)) {
        if (seen.contains(name))
            continue;
        QFile f(outbox.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        // The marker has to be escaped because the links contain a question mark: unescaped,
        // "verify?token=" would make the "y" optional and never match the real "?". The captured
        // characters are the URL-safe base64 alphabet, so the token ends at the first space, quote
        // or line break, and runs under 20 characters do not count.
        const auto m = QRegularExpression(QRegularExpression::escape(marker) + QStringLiteral("([A-Za-z0-9_-]{20,})")).match(text);
        if (m.hasMatch())
            return m.captured(1);
    }
    return {};
}

// With dev off, an account cannot sign in until its mailed link has been followed. Tests that use
// this must fetch that link from the outbox before they sign in.
ServerFixture::Configure production()
{
    return [](server::ServerConfig &c) { c.dev = false; };
}

Json credentials(const char *email, const char *password)
{
    return Json{{"email", email}, {"password", password}};
}

// A sign-in sent from another loopback address (all of 127/8 reaches the server), so that the server
// sees a different client. Answers the status and the detail.
std::pair<int, QString> loginFrom(const QString &source, quint16 port, const Json &body)
{
    // Sends the request by hand over a plain socket, because the source address must be bound
    // before connecting. Failures on this side come back as status 0, which no HTTP answer uses,
    // with the reason in place of the detail.
    QTcpSocket socket;
    if (!socket.bind(QHostAddress(source)))
        return {0, QStringLiteral("cannot bind")};
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Blocking is possible here although the server shares the thread: the operating system
    // completes the TCP handshake for a listening socket before the server accepts the connection.
    // Waiting for the answer in the same blocking way would hang, as the server would never get to
    // run.
    if (!socket.waitForConnected(5000))
        return {0, QStringLiteral("cannot connect")};
    const QByteArray payload = json::dump(body);
    // Content-Length counts the bytes of the dumped JSON and has to match them exactly, or the
    // server would wait for more or cut the body short. The write mostly fills a buffer; the bytes
    // go out while the loop below runs events.
    socket.write("POST /auth/login HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(payload.size()) + "\r\n\r\n" + payload);
    // The server runs in this thread: spin the event loop until the whole answer is in.
    QByteArray answer;
    QDeadlineTimer deadline(10000);
    qsizetype split = -1;
    qsizetype length = -1;
    while (!deadline.hasExpired()) {
        // One wait serves both ends: the server handles the request and the socket receives the
        // answer during it.
        QTest::qWait(5);
        answer += socket.readAll();
        split = answer.indexOf("\r\n\r\n");
        if (split >= 0 && length < 0) {
            // Header names are case-insensitive, hence the (?i). The length is read once, as soon
            // as the blank line has arrived; without the header it becomes 0, and the answer then
            // counts as complete at the blank line.
            const auto m = QRegularExpression(QStringLiteral("(?i)content-length: *(\\d+)"))
                               .match(QString::fromLatin1(answer.left(split)));
            length = m.hasMatch() ? m.captured(1).toLongLong() : 0;
        }
        // The 4 is the blank line itself: with the headers ending at byte 120 and a length of 30,
        // the answer is complete at 154 bytes. A closed connection also ends the wait, and since
        // the read comes before this check, bytes that arrived with the close are kept.
        if ((split >= 0 && answer.size() >= split + 4 + length) || socket.state() != QAbstractSocket::ConnectedState)
            break;
    }
    // "HTTP/1.1 " is nine characters long, so the three digits of the status start at index 9. An
    // empty answer gives 0.
    const int status = answer.mid(9, 3).toInt();
    // The result object is borrowed for its detail() parser, so errors read here compare directly
    // with those from the fixture's own requests.
    HttpResult r;
    r.body = split < 0 ? QByteArray() : answer.mid(split + 4);
    return {status, r.detail()};
}

// Registers outside development mode and follows the confirmation link from the outbox.
bool registerAndConfirm(ServerFixture &f, const QString &email)
{
    // The order matters: the token is looked up only after a 201, when the mail has been written.
    // A failed registration ends the expression at once, and a missing mail yields an empty token
    // that does not get a 200.
    return f.send("POST", QStringLiteral("/auth/register"), registration(email)).status == 201
        && f.get(QStringLiteral("/auth/verify?token=") + tokenFromOutbox(f.dataDir(), QStringLiteral("token="))).status
        == 200;
}

// The number of rows of a table of the server's database.
int rows(const QString &dataDir, const char *table)
{
    // Qt keeps database connections in a process-wide table by name. A fresh UUID keeps this one
    // apart from connections the server opens in the same process and from earlier calls.
    const QString name = QUuid::createUuid().toString();
    // Stays -1 when the file does not open or the query fails, so a comparison with 0 cannot pass
    // just because the table could not be read.
    int count = -1;
    {
        // The inner scope destroys the query and the handle before removeDatabase is called. Qt
        // complains about a connection still in use, and leaves its queries unusable, if either is
        // alive at that point.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dataDir + QStringLiteral("/velmo.sqlite"));
        if (db.open()) {
            QSqlQuery q(db);
            // SQL placeholders cannot stand for a table name, so it is put into the text; callers
            // pass fixed literals.
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))) && q.next())
                count = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

// The argon2 parameters of a hash string ("$argon2id$v=19$m=...,t=...,p=...").
QByteArray hashParameters(const QByteArray &hash)
{
    // The string starts with '$', so the first part of the split is empty and the next three are
    // the algorithm, the version and the costs. Keeping four parts drops the salt and the digest,
    // which differ between two hashes of equal cost.
    return hash.split('$').mid(0, 4).join('$');
}

} // namespace

// Each private slot is a test, and one with a _data partner runs once per row. Tests that talk to
// a server build their own ServerFixture, so accounts, limits and the clock do not carry over
// between them. Time passes through advance(), in milliseconds, which lets limits of days be
// crossed without waiting.
class TestServerAccounts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The health check answers without a session and names the version of the whole product.
    void healthCarriesTheVersion()
    {
        velmo::test::ServerFixture server;
        const auto health = server.get(QStringLiteral("/health"));
        QCOMPARE(health.status, 200);
        QCOMPARE(health.json().at("status").get<std::string>(), std::string("ok"));
        QCOMPARE(health.json().at("version").get<std::string>(), std::string(velmo::velmoVersionText));
    }

    void registrationRules_data()
    {
        QTest::addColumn<QByteArray>("patch"); // JSON merged over a valid registration
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        QTest::newRow("valid") << QByteArray("{}") << 201 << QString();
        QTest::newRow("invalid email") << QByteArray(R"({"email":"not-an-email"})") << 400 << "invalid_email";
        QTest::newRow("email without domain dot") << QByteArray(R"({"email":"a@b"})") << 400 << "invalid_email";
        QTest::newRow("blank name") << QByteArray(R"({"name":"   "})") << 400 << "name_required";
        // Seven characters, one below the minimum. The limit travels in the detail after the
        // colon, so a client can show it without knowing it beforehand.
        QTest::newRow("short password") << QByteArray(R"({"password":"1234567"})") << 400 << "password_too_short:8";
        // 129 characters, one above the maximum; the repeated bytes are spliced into the JSON text
        // between its quotes.
        QTest::newRow("long password") << QByteArray(R"({"password":")" + QByteArray(129, 'x') + R"("})") << 400
                                       << "password_too_long:128";
        QTest::newRow("8 emoji are 8 characters") << QByteArray(R"({"password":"😀😀😀😀😀😀😀😀"})") << 201 << QString();
        QTest::newRow("disposable") << QByteArray(R"({"email":"x@mailinator.com"})") << 400 << "disposable_email";
        // The blocklist has to match parent domains as well: "mx.yopmail.com" is refused because
        // it lies under a listed domain.
        QTest::newRow("disposable subdomain") << QByteArray(R"({"email":"x@mx.yopmail.com"})") << 400 << "disposable_email";
        QTest::newRow("terms refused") << QByteArray(R"({"accepted_terms":false})") << 400 << "terms_not_accepted";
        QTest::newRow("unknown locale") << QByteArray(R"({"locale":"fr"})") << 400 << "invalid_locale";
        QTest::newRow("taken, other case") << QByteArray(R"({"email":"  Taken@Example.org "})") << 409 << "email_taken";
    }
    void registrationRules()
    {
        QFETCH(QByteArray, patch);
        QFETCH(int, status);
        QFETCH(QString, detail);
        ServerFixture f;
        f.signUp(QStringLiteral("taken@example.org"));
        Json body = registration(QStringLiteral("new@example.org"));
        // update() replaces top-level keys and leaves the others alone, so "{}" keeps the valid
        // body and any other patch changes just the field it names.
        body.update(json::parse(patch));
        const HttpResult r = f.send("POST", QStringLiteral("/auth/register"), body);
        QCOMPARE(r.status, status);
        // Successful rows expect an empty detail; QString compares a null and an empty string as
        // equal.
        QCOMPARE(r.detail(), detail);
    }

    // Signs in with the right password before and after following the link, so the confirmation is
    // the only thing that changes between the refusal and the 200.
    void verificationBeforeSignIn()
    {
        ServerFixture f(production());
        const HttpResult reg = f.send("POST", QStringLiteral("/auth/register"), registration(QStringLiteral("ana@example.org")));
        QCOMPARE(reg.status, 201);
        QCOMPARE_JSON(reg.json()["email_verified"], false);
        const Json login{{"email", "ana@example.org"}, {"password", "correct horse"}};
        QCOMPARE(f.send("POST", QStringLiteral("/auth/login"), login).detail(), QStringLiteral("email_not_verified"));

        const QString token = tokenFromOutbox(f.dataDir(), QStringLiteral("/auth/verify?token="));
        QVERIFY(!token.isEmpty());
        QCOMPARE(f.get(QStringLiteral("/auth/verify?token=") + token).status, 200);
        // The token works once. A second visit to the link gets the same answer as a token that
        // does not exist, and the account stays confirmed, as the sign-in below shows.
        const HttpResult again = f.get(QStringLiteral("/auth/verify?token=") + token);
        QCOMPARE(again.status, 400);
        QCOMPARE(again.detail(), QStringLiteral("invalid_token"));
        QCOMPARE(f.send("POST", QStringLiteral("/auth/login"), login).status, 200);
    }

    // Five wrong passwords in a row are each checked and answered 401; the next attempt is turned
    // away whatever its password is.
    void repeatedFailuresLockSignIn()
    {
        ServerFixture f;
        f.signUp(QStringLiteral("ana@example.org"));
        const Json wrong{{"email", "ana@example.org"}, {"password", "wrong password"}};
        const Json right{{"email", "ana@example.org"}, {"password", "correct horse"}};
        // An unknown address gets the same detail as a wrong password, so the answer does not
        // reveal which addresses have accounts. This failure also does not use up one of the five
        // tries below, as it names another account.
        QCOMPARE(f.send("POST", QStringLiteral("/auth/login"), Json{{"email", "nobody@example.org"}, {"password", "x"}}).detail(),
                 QStringLiteral("invalid_credentials"));
        for (int i = 0; i < 5; ++i) {
            const HttpResult r = f.send("POST", QStringLiteral("/auth/login"), wrong);
            QCOMPARE(r.status, 401);
            QCOMPARE(r.detail(), QStringLiteral("invalid_credentials"));
        }
        // The right password is refused too. A lock that let it through would still tell a guesser
        // when a guess was right.
        const HttpResult locked = f.send("POST", QStringLiteral("/auth/login"), right);
        QCOMPARE(locked.status, 429);
        // The detail has the form "too_many_attempts:900", with the seconds left to wait. value()
        // gives an empty string for a missing part, which reads as 0 and fails the range check
        // instead of going out of bounds.
        const QStringList parts = locked.detail().split(u':');
        QCOMPARE(parts.value(0), QStringLiteral("too_many_attempts"));
        QVERIFY(parts.value(1).toInt() > 0 && parts.value(1).toInt() <= 15 * 60);
        // 901 seconds, one more than the longest wait the lock may announce.
        f.advance(15 * 60 * 1000 + 1000);
        QCOMPARE(f.send("POST", QStringLiteral("/auth/login"), right).status, 200);
    }

    void refreshRotatesAndAccessExpires()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const HttpResult r = f.send("POST", QStringLiteral("/auth/refresh"), Json{{"refresh_token", json::toStd(a.refresh)}});
        QCOMPARE(r.status, 200);
        const QString access = json::toQString(r.json()["access_token"].get<std::string>());
        const QString refresh = json::toQString(r.json()["refresh_token"].get<std::string>());
        // Both halves of the pair must change: a refresh that kept either one would leave an old
        // token in use.
        QVERIFY(access != a.access && refresh != a.refresh);
        QVERIFY(r.json()["expires_in"].is_number_integer());

        // The old access token stops working; the new one works.
        QCOMPARE(f.get(QStringLiteral("/me"), a.access).status, 401);
        QCOMPARE(f.get(QStringLiteral("/me"), access).status, 200);
        // A body without a token is told apart from one with a wrong token, which gets
        // "invalid_token".
        QCOMPARE(f.send("POST", QStringLiteral("/auth/refresh"), Json::object()).detail(), QStringLiteral("token_required"));

        // Access tokens expire after an hour; the refresh token still gives a new pair.
        f.advance(60 * 60 * 1000 + 1000);
        const HttpResult expired = f.get(QStringLiteral("/me"), access);
        QCOMPARE(expired.status, 401);
        QCOMPARE(expired.detail(), QStringLiteral("unauthorized"));
        // Uses the refresh token from the first renewal, not the one from sign-up, which has
        // already been replaced and would end the session.
        const HttpResult renewed = f.send("POST", QStringLiteral("/auth/refresh"), Json{{"refresh_token", json::toStd(refresh)}});
        QCOMPARE(renewed.status, 200);
        QCOMPARE(f.get(QStringLiteral("/me"), json::toQString(renewed.json()["access_token"].get<std::string>())).status, 200);
    }

    // A refresh token used a second time was copied: the whole session ends, including the pair that
    // replaced it, while the account's other sessions go on.
    void reusedRefreshTokenEndsTheSession()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        // A second session of the same account, opened before the misuse, to show where its effect
        // stops.
        const HttpResult other
            = f.send("POST", QStringLiteral("/auth/login"), credentials("ana@example.org", "correct horse"));
        QCOMPARE(other.status, 200);
        const HttpResult renewed
            = f.send("POST", QStringLiteral("/auth/refresh"), Json{{"refresh_token", json::toStd(a.refresh)}});
        QCOMPARE(renewed.status, 200);
        const QString access = json::toQString(renewed.json()["access_token"].get<std::string>());
        const std::string refresh = renewed.json()["refresh_token"].get<std::string>();

        // The same refresh token as in the request before. The first use replaced it, so this one
        // is recognised as a repeat and takes down the session it once belonged to.
        const HttpResult reused
            = f.send("POST", QStringLiteral("/auth/refresh"), Json{{"refresh_token", json::toStd(a.refresh)}});
        QCOMPARE(reused.status, 401);
        QCOMPARE(reused.detail(), QStringLiteral("invalid_token"));
        // The pair from the renewal was valid a moment ago; both of its halves are now refused, so
        // neither the copy nor the rightful holder can go on without signing in again.
        QCOMPARE(f.get(QStringLiteral("/me"), access).status, 401);
        QCOMPARE(f.send("POST", QStringLiteral("/auth/refresh"), Json{{"refresh_token", refresh}}).status, 401);
        QCOMPARE(
            f.get(QStringLiteral("/me"), json::toQString(other.json()["access_token"].get<std::string>())).status, 200);
    }

    // Refreshing keeps a session alive for at most its absolute lifetime (90 days by default), and
    // the last tokens are cut to it.
    void sessionsEndAbsolutely()
    {
        constexpr qint64 day = 24LL * 60 * 60 * 1000;
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        std::string refresh = json::toStd(a.refresh);
        // Keeps the newest refresh token for the next call, since presenting an old one would end
        // the session early and spoil the test. After a refusal the stored token stays as it was.
        auto renew = [&] {
            const HttpResult r = f.send("POST", QStringLiteral("/auth/refresh"), Json{{"refresh_token", refresh}});
            if (r.status == 200)
                refresh = r.json()["refresh_token"].get<std::string>();
            return r;
        };
        // Forty days of the ninety are left at this point, so the access token gets its full hour.
        // The step must also stay below the time an unused session is kept:
        // expiredSessionsAndTokensArePurged finds one gone after about 61 days.
        f.advance(50 * day);
        QCOMPARE(renew().json()["expires_in"].get<qint64>(), 3600);
        // 50 days plus 40 days less 30 minutes puts the clock half an hour before day 90. A normal
        // access token would outlive the session by another half hour, so its lifetime is cut to
        // at most 1800 seconds.
        f.advance(40 * day - 30 * 60 * 1000); // half an hour before the end
        const HttpResult last = renew();
        QCOMPARE(last.status, 200);
        QVERIFY(last.json()["expires_in"].get<qint64>() <= 30 * 60);
        const QString access = json::toQString(last.json()["access_token"].get<std::string>());
        QCOMPARE(f.get(QStringLiteral("/me"), access).status, 200);
        // One minute past day 90. The access token has run out, and the refresh token, although
        // issued just 31 minutes ago, cannot extend the session any further.
        f.advance(31 * 60 * 1000);
        QCOMPARE(f.get(QStringLiteral("/me"), access).status, 401);
        QCOMPARE(renew().status, 401);
    }

    // Guesses sent all at once are counted before their password checks finish: no more pass than the
    // limit allows.
    void parallelGuessesAllCount()
    {
        ServerFixture f;
        f.signUp(QStringLiteral("ana@example.org"));
        const QByteArray wrong = json::dump(credentials("ana@example.org", "wrong password"));
        // A QNetworkAccessManager opens at most six connections to one host at a time, so eight
        // requests through a single one would partly queue. Split over two, each sends four, and
        // all are under way together.
        QNetworkAccessManager first, second;
        QList<QNetworkReply *> replies;
        for (int i = 0; i < 8; ++i) {
            QNetworkRequest request(QUrl(f.baseUrl() + QStringLiteral("/auth/login")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
            // A request that gets stuck finishes with an error instead of hanging; it then has
            // neither a 401 nor a 429 and the counts below do not add up.
            request.setTransferTimeout(20000);
            replies.append((i % 2 ? first : second).post(request, wrong));
        }
        // The macro runs the event loop while it polls. The server lives in this thread, so a
        // plain blocking wait would keep it from answering.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(replies.begin(), replies.end(), [](QNetworkReply *r) { return r->isFinished(); }), 20000);
        int refused = 0, checked = 0;
        for (QNetworkReply *r : replies) {
            const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // The comparison adds 1 or 0, so each reply lands in at most one of the two counters.
            checked += status == 401;
            refused += status == 429;
            r->deleteLater();
        }
        // Of eight guesses five reach the password check and three are refused. Were a failure
        // counted only once its hash was done, all eight could pass the limit while the count
        // still stood at zero.
        QCOMPARE(checked, 5);
        QCOMPARE(refused, 3);
    }

    // Limits apply per address first: a stranger's guesses lock out the stranger, while the owner,
    // from an address without failures, still signs in. A typo of the owner meanwhile only delays them.
    void strangerCannotLockOutTheOwner()
    {
        ServerFixture f;
        f.signUp(QStringLiteral("ana@example.org"));
        f.signUp(QStringLiteral("bruno@example.org"));
        const quint16 port = f.server().port();
        QList<int> strangerStatuses;
        // The limit of five applies to this address and account together: the first five guesses
        // get 401 and the remaining seven 429.
        for (int i = 0; i < 12; ++i)
            strangerStatuses.append(
                loginFrom(QStringLiteral("127.0.0.2"), port, credentials("ana@example.org", "guess")).first);
        QCOMPARE(strangerStatuses.count(401), 5);
        QCOMPARE(strangerStatuses.count(429), 7);
        QCOMPARE(
            f.send("POST", QStringLiteral("/auth/login"), credentials("ana@example.org", "correct horse")).status, 200);

        // One typo alone causes no delay, as repeatedFailuresLockSignIn shows with five 401
        // answers in a row. It does here because the stranger's failures on the same account count
        // as well once the owner's address has one of its own.
        QCOMPARE(f.send("POST", QStringLiteral("/auth/login"), credentials("ana@example.org", "typo")).status, 401);
        const HttpResult delayed
            = f.send("POST", QStringLiteral("/auth/login"), credentials("ana@example.org", "correct horse"));
        QCOMPARE(delayed.status, 429);
        // section(':', 1) is what follows the first colon, the seconds to wait. They are at most a
        // minute, where the lock of the address that made the guesses may last up to fifteen.
        QVERIFY(delayed.detail().section(u':', 1).toInt() <= 60);
        f.advance(61 * 1000);
        QCOMPARE(
            f.send("POST", QStringLiteral("/auth/login"), credentials("ana@example.org", "correct horse")).status, 200);

        // Ten failures over many accounts lock that address out of every account, even with a right password.
        for (int i = 0; i < 10; ++i) {
            const Json guess{
                {"email", json::toStd(QStringLiteral("user%1@example.org").arg(i))}, {"password", "guess"}};
            QCOMPARE(loginFrom(QStringLiteral("127.0.0.3"), port, guess).first, 401);
        }
        // The eleventh attempt from that address. Bruno's account has no failures of its own, so
        // the refusal can come only from the address.
        const auto locked
            = loginFrom(QStringLiteral("127.0.0.3"), port, credentials("bruno@example.org", "correct horse"));
        QCOMPARE(locked.first, 429);
        QVERIFY(locked.second.startsWith(QLatin1String("too_many_attempts:")));
        QCOMPARE(
            f.send("POST", QStringLiteral("/auth/login"), credentials("bruno@example.org", "correct horse")).status,
            200);
    }

    // An unknown e-mail is checked against a hash of the same cost as a real account's, so both answers
    // take the same work.
    void unknownEmailCostsWhatARealOneCosts()
    {
        // Shared ownership keeps the list alive for the callback stored in the server's
        // configuration, whichever of the two goes first.
        const auto seen = std::make_shared<QList<QByteArray>>();
        ServerFixture f([seen](server::ServerConfig &c) {
            c.fastPasswordHashing = false; // the real cost: the test's weak hashes would match the weak dummy
            c.passwordHashed = [seen](const QByteArray &hash) { seen->append(hash); };
        });
        f.signUp(QStringLiteral("ana@example.org"));
        QVERIFY(!seen->isEmpty());
        // The hash stored for a real account at sign-up, the measure for the one below.
        const QByteArray real = seen->last();
        // Emptied so that the list afterwards holds just what the sign-in of the unknown address
        // caused.
        seen->clear();
        QCOMPARE(
            f.send("POST", QStringLiteral("/auth/login"), credentials("nobody@example.org", "some password")).detail(),
            QStringLiteral("invalid_credentials"));
        // Exactly one hash for the unknown address. None would make the answer noticeably quicker
        // than for a real account, and two would make it slower.
        QCOMPARE(seen->size(), 1);
        QCOMPARE(hashParameters(seen->first()), hashParameters(real));
        // Equal cost, but not Ana's own hash standing in: the two strings differ in salt and
        // digest.
        QVERIFY(seen->first() != real);
    }

    // The stand-in hash for unknown e-mails is made without hashing, yet libsodium reads it as a real
    // hash of the cost asked for: checking a password against it does the full work.
    void unmatchableHashReadsAsARealOne_data()
    {
        QTest::addColumn<int>("cost");
        QTest::addColumn<qulonglong>("ops");
        QTest::addColumn<qulonglong>("mem");
        // The expected limits come from libsodium's own constants, so the hash is measured against
        // the library and not against numbers kept in the server.
        QTest::newRow("interactive") << int(server::crypto::HashCost::interactive)
                                     << qulonglong(crypto_pwhash_OPSLIMIT_INTERACTIVE)
                                     << qulonglong(crypto_pwhash_MEMLIMIT_INTERACTIVE);
        QTest::newRow("minimal") << int(server::crypto::HashCost::minimal) << qulonglong(crypto_pwhash_OPSLIMIT_MIN)
                                 << qulonglong(crypto_pwhash_MEMLIMIT_MIN);
    }

    void unmatchableHashReadsAsARealOne()
    {
        QFETCH(int, cost);
        QFETCH(qulonglong, ops);
        QFETCH(qulonglong, mem);
        // libsodium has to be initialised before its other functions are used, and this test
        // starts no server that could have done it.
        QVERIFY(server::crypto::init());
        const auto hashCost = server::crypto::HashCost(cost);
        const QByteArray hash = server::crypto::unmatchableHash(hashCost);
        // 0 means that the string parses as a hash and carries exactly these costs; 1 would mean
        // other costs.
        QCOMPARE(crypto_pwhash_str_needs_rehash(hash.constData(), ops, size_t(mem)), 0); // -1: unreadable
        // Compared with a hash that was really computed, which also covers the algorithm and the
        // version at the front of the string.
        QCOMPARE(hashParameters(hash), hashParameters(server::crypto::hashPassword(QStringLiteral("x"), hashCost)));
        QVERIFY(hash != server::crypto::unmatchableHash(hashCost));
        if (hashCost == server::crypto::HashCost::minimal)
            QVERIFY(!server::crypto::verifyPassword(hash, QString()));
    }

    // A made-up reset token costs no password work; a real one changes the password and signs out
    // every session of the account.
    void resetChecksTheTokenFirstAndEndsSessions()
    {
        // Counts the calls of the callback. It is shared with the server's configuration in the
        // same way as the list in unknownEmailCostsWhatARealOneCosts.
        const auto hashes = std::make_shared<int>(0);
        ServerFixture f([hashes](server::ServerConfig &c) {
            c.dev = false;
            c.passwordHashed = [hashes](const QByteArray &) { ++*hashes; };
        });
        QVERIFY(registerAndConfirm(f, QStringLiteral("ana@example.org")));
        const HttpResult first
            = f.send("POST", QStringLiteral("/auth/login"), credentials("ana@example.org", "correct horse"));
        const HttpResult second
            = f.send("POST", QStringLiteral("/auth/login"), credentials("ana@example.org", "correct horse"));
        QCOMPARE(first.status, 200);
        QCOMPARE(second.status, 200);

        // Taken after registration and both sign-ins, so whatever hashing those caused is already
        // in the number and only resets are measured from here.
        const int before = *hashes;
        // The password is acceptable, so the token is the only ground for refusal. Hashing first
        // would let anyone load the server with invented tokens.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(
                f.send("POST", QStringLiteral("/auth/reset"), Json{{"token", "made-up"}, {"password", "new password"}})
                    .detail(),
                QStringLiteral("invalid_token"));
        QCOMPARE(*hashes, before);

        QCOMPARE(f.send("POST", QStringLiteral("/auth/forgot"), Json{{"email", "ana@example.org"}}).status, 200);
        const QString token = tokenFromOutbox(f.dataDir(), QStringLiteral("velmo://auth/reset?token="));
        QCOMPARE(f.send("POST", QStringLiteral("/auth/reset"),
                      Json{{"token", json::toStd(token)}, {"password", "new password"}})
                     .status,
            200);
        // One hash for the whole accepted reset, that of the new password.
        QCOMPARE(*hashes, before + 1);
        // Both sessions must lose both tokens. If only the access tokens were ended, a refresh
        // token could still fetch a new pair with the old password long gone.
        for (const HttpResult *session : {&first, &second}) {
            QCOMPARE(f.get(QStringLiteral("/me"), json::toQString(session->json()["access_token"].get<std::string>()))
                         .status,
                401);
            QCOMPARE(f.send("POST", QStringLiteral("/auth/refresh"),
                          Json{{"refresh_token", session->json()["refresh_token"]}})
                         .status,
                401);
        }
        QCOMPARE(
            f.send("POST", QStringLiteral("/auth/login"), credentials("ana@example.org", "new password")).status, 200);
    }

    // A confirmation mail that cannot be sent takes the account back: the answer says so, and
    // registering again later works instead of finding the address taken.
    void unsentConfirmationKeepsNoAccount()
    {
        ServerFixture f(production());
        const QString outbox = f.dataDir() + QStringLiteral("/outbox");
        // The server has sent no mail yet, so the folder does not exist. A plain file of the same
        // name keeps it from being created, and writing the mail fails.
        QFile blocker(outbox); // a file where the outbox folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const HttpResult failed
            = f.send("POST", QStringLiteral("/auth/register"), registration(QStringLiteral("ana@example.org")));
        QCOMPARE(failed.status, 503);
        QCOMPARE(failed.detail(), QStringLiteral("mail_unavailable"));
        // "invalid_credentials" is the answer for an unknown address. An account left behind
        // unconfirmed would say "email_not_verified" instead, as in verificationBeforeSignIn.
        QCOMPARE(
            f.send("POST", QStringLiteral("/auth/login"), credentials("ana@example.org", "correct horse")).detail(),
            QStringLiteral("invalid_credentials"));

        // The file has to go first, or the server could not create the folder for the second try.
        QVERIFY(QFile::remove(outbox));
        QCOMPARE(
            f.send("POST", QStringLiteral("/auth/register"), registration(QStringLiteral("ana@example.org"))).status,
            201);
        QVERIFY(!tokenFromOutbox(f.dataDir(), QStringLiteral("/auth/verify?token=")).isEmpty());
    }

    // A reset mail that cannot be sent says so, as registration does, and leaves no token behind;
    // an unknown address is answered as a known one whose mail went out.
    void unsentResetMailLeavesNoToken()
    {
        ServerFixture f(production());
        QVERIFY(registerAndConfirm(f, QStringLiteral("ana@example.org")));
        // A baseline instead of zero, because the used confirmation token may still have its row
        // until the next maintenance.
        const int tokens = rows(f.dataDir(), "email_tokens");
        const QString outbox = f.dataDir() + QStringLiteral("/outbox");
        // Here the folder already exists and holds the confirmation mail, so it must be removed
        // with its contents before a file can take its name.
        QVERIFY(QDir(outbox).removeRecursively());
        QFile blocker(outbox); // a file where the outbox folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const HttpResult failed = f.send("POST", QStringLiteral("/auth/forgot"), Json{{"email", "ana@example.org"}});
        QCOMPARE(failed.status, 503);
        QCOMPARE(failed.detail(), QStringLiteral("mail_unavailable"));
        // The failed request leaves the table as it found it: a token whose mail never went out
        // would be of no use to anyone.
        QCOMPARE(rows(f.dataDir(), "email_tokens"), tokens);

        QVERIFY(QFile::remove(outbox));
        const HttpResult sent = f.send("POST", QStringLiteral("/auth/forgot"), Json{{"email", "ana@example.org"}});
        const HttpResult unknown = f.send("POST", QStringLiteral("/auth/forgot"), Json{{"email", "nobody@example.org"}});
        QCOMPARE(sent.status, 200);
        QCOMPARE(unknown.status, sent.status);
        // Status and body are both equal, so the answer does not show whether an address has an
        // account.
        QCOMPARE(unknown.body, sent.body);
        // Two requests were answered 200 but only one row was added: the unknown address gets no
        // token.
        QCOMPARE(rows(f.dataDir(), "email_tokens"), tokens + 1);
        const QString token = tokenFromOutbox(f.dataDir(), QStringLiteral("velmo://auth/reset?token="));
        QCOMPARE(f.send("POST", QStringLiteral("/auth/reset"), Json{{"token", json::toStd(token)}, {"password", "new password"}})
                     .status,
            200);
    }

    // Ended sessions and used or expired mail tokens leave the database, at start and periodically.
    void expiredSessionsAndTokensArePurged()
    {
        ServerFixture f(production());
        QVERIFY(registerAndConfirm(f, QStringLiteral("ana@example.org")));
        const HttpResult session
            = f.send("POST", QStringLiteral("/auth/login"), credentials("ana@example.org", "correct horse"));
        QCOMPARE(
            f.send("POST", QStringLiteral("/auth/refresh"), Json{{"refresh_token", session.json()["refresh_token"]}})
                .status,
            200);
        QCOMPARE(f.send("POST", QStringLiteral("/auth/forgot"), Json{{"email", "ana@example.org"}}).status, 200);
        f.server().maintain();
        QCOMPARE(rows(f.dataDir(), "email_tokens"), 1); // the used confirmation went, the reset link stays
        // The refresh replaced the tokens inside the existing session and did not add a second
        // row.
        QCOMPARE(rows(f.dataDir(), "sessions"), 1);
        // The replaced token is remembered as long as its session lives, because a repeat of it
        // can be recognised only by looking it up.
        QCOMPARE(rows(f.dataDir(), "replaced_refresh_tokens"), 1);

        // Two hours is past the one hour a reset link is valid but far within the life of a
        // session, so only the token's row goes.
        f.advance(2LL * 60 * 60 * 1000);
        f.server().maintain();
        QCOMPARE(rows(f.dataDir(), "email_tokens"), 0);
        QCOMPARE(rows(f.dataDir(), "sessions"), 1);
        // About 61 days without a refresh, well short of the absolute 90, so the session ends here
        // because it was not used.
        f.advance(61LL * 24 * 60 * 60 * 1000);
        // There is no call of maintain() this time: starting the server on the same data has to do
        // the purge by itself.
        f.restart();
        QCOMPARE(rows(f.dataDir(), "sessions"), 0);
        // The remembered tokens leave together with the session they belong to.
        QCOMPARE(rows(f.dataDir(), "replaced_refresh_tokens"), 0);
    }

    // The in-memory limits forget keys whose windows have passed, and never hold more than their cap.
    void rateLimitsStayBounded()
    {
        // A small cap against forty different addresses, so the limit table would grow to twice
        // the cap or more if nothing were dropped.
        ServerFixture f([](server::ServerConfig &c) { c.maxRateLimitEntries = 20; });
        qsizetype most = 0;
        for (int i = 0; i < 40; ++i) {
            const Json body{{"email", json::toStd(QStringLiteral("someone%1@example.org").arg(i))}};
            QCOMPARE(f.send("POST", QStringLiteral("/auth/forgot"), body).status, 200);
            // The peak is taken after each request, since the size at the end alone would not show
            // an overshoot in between.
            most = std::max(most, f.server().rateLimitEntries());
        }
        QVERIFY2(most <= 21, qPrintable(QString::number(most)));
        // A full table does not turn new clients away: this first guess is still checked and gets
        // 401, not 429.
        QCOMPARE(f.send("POST", QStringLiteral("/auth/login"), credentials("nobody@example.org", "guess")).status, 401);
        // 61 minutes is longer than every window the requests above have opened, so maintenance
        // can drop all the entries and leave none.
        f.advance(61LL * 60 * 1000);
        f.server().maintain();
        QCOMPARE(f.server().rateLimitEntries(), 0);
    }

    void logoutEndsTheSession()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        // Ending the session needs just the access token, yet it also voids the refresh token,
        // which was not sent.
        QCOMPARE(f.send("POST", QStringLiteral("/auth/logout"), Json::object(), a.access).status, 200);
        QCOMPARE(f.get(QStringLiteral("/me"), a.access).status, 401);
        QCOMPARE(f.send("POST", QStringLiteral("/auth/refresh"), Json{{"refresh_token", json::toStd(a.refresh)}}).status, 401);
        // Without a session there is nothing to end, and the request is refused like any other
        // without a token.
        QCOMPARE(f.send("POST", QStringLiteral("/auth/logout"), Json::object()).status, 401);
    }

    void unauthenticatedRequests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("me") << QByteArray("GET") << "/me";
        QTest::newRow("articles") << QByteArray("GET") << "/articles";
        // No such article exists; the answer must still be 401 and not 404, so the session is
        // checked before anything is looked up.
        QTest::newRow("article") << QByteArray("GET") << "/articles/x";
        QTest::newRow("annotations") << QByteArray("GET") << "/annotations?since=0";
        QTest::newRow("put annotation") << QByteArray("PUT") << "/annotations/work/w1";
        QTest::newRow("avatar") << QByteArray("GET") << "/me/avatar";
        QTest::newRow("search") << QByteArray("GET") << "/search?q=x";
    }
    void unauthenticatedRequests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        ServerFixture f;
        // A missing token and an unknown one get the same answer.
        for (const QString &token : {QString(), QStringLiteral("not-a-token")}) {
            const HttpResult r = f.request(method, path, {}, token);
            QCOMPARE(r.status, 401);
            QCOMPARE(r.detail(), QStringLiteral("unauthorized"));
        }
    }

    void profileReadAndChange()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const Account b = f.signUp(QStringLiteral("bruno@example.org"));
        Json me = f.get(QStringLiteral("/me"), a.access).json();
        QCOMPARE_JSON(me["id"], json::toStd(a.id));
        QCOMPARE_JSON(me["email"], "ana@example.org");
        QCOMPARE_JSON(me["has_password"], true);
        QCOMPARE_JSON(me["terms_version"], "2026-11");
        QCOMPARE_JSON(me["terms_accepted_version"], "2026-11");
        QCOMPARE_JSON(me["terms_required"], false);
        QVERIFY(me["terms_accepted_at"].is_number_integer());
        QCOMPARE_JSON(me["storage_used_bytes"], 0);
        QVERIFY(me["storage_quota_bytes"].get<qint64>() > 0);

        // Spaces at the ends are trimmed and a run inside is reduced to one, so "  Ana  Maria " is
        // stored as "Ana Maria".
        const HttpResult patched = f.send("PATCH", QStringLiteral("/me"), Json{{"name", "  Ana  Maria "}, {"locale", "en"}}, a.access);
        QCOMPARE(patched.status, 200);
        QCOMPARE_JSON(patched.json()["name"], "Ana Maria");
        QCOMPARE_JSON(patched.json()["locale"], "en");
        QCOMPARE(f.send("PATCH", QStringLiteral("/me"), Json{{"locale", "es"}}, a.access).detail(), QStringLiteral("invalid_locale"));
        // A null locale is refused as a wrong value and not taken as "leave unchanged"; a field is
        // left unchanged by omitting it, as the name is in these requests.
        QCOMPARE(f.send("PATCH", QStringLiteral("/me"), Json{{"locale", nullptr}}, a.access).detail(), QStringLiteral("invalid_locale"));
        QCOMPARE(f.send("PATCH", QStringLiteral("/me"), Json{{"name", " "}}, a.access).detail(), QStringLiteral("name_required"));
        // The other account is untouched.
        QCOMPARE_JSON(f.get(QStringLiteral("/me"), b.access).json()["name"], "Test Reader");
        QCOMPARE_JSON(f.get(QStringLiteral("/me"), b.access).json()["locale"], "pt");

        QCOMPARE(f.send("POST", QStringLiteral("/me/terms"), Json{{"version", "2025-01"}}, a.access).status, 400);
        // Accepting the version already accepted is no error, so a client may repeat the request.
        const HttpResult accepted = f.send("POST", QStringLiteral("/me/terms"), Json{{"version", "2026-11"}}, a.access);
        QCOMPARE(accepted.status, 200);
        QCOMPARE_JSON(accepted.json()["terms_required"], false);

        const Json providers = f.get(QStringLiteral("/auth/providers")).json();
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into several macro arguments.
        QCOMPARE_JSON(providers, (Json{{"google", false}, {"apple", false}, {"orcid", false}}));
        QCOMPARE(f.get(QStringLiteral("/auth/oauth/google/authorize?state=s")).detail(), QStringLiteral("oauth_not_configured"));
    }

    // Accounts that accepted older terms are asked again once the server runs newer ones, and only the
    // version in force can be accepted.
    void newerTermsMustBeAccepted()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const Account b = f.signUp(QStringLiteral("bruno@example.org"));
        // Kept to show that neither the restart nor the new version alters the record of the first
        // acceptance.
        const qint64 firstAcceptance = f.get(QStringLiteral("/me"), a.access).json()["terms_accepted_at"].get<qint64>();

        // The accounts, and the sessions behind the access tokens, survive the restart: a.access
        // is used again below without signing in.
        f.restart([](server::ServerConfig &config) { config.termsVersion = QStringLiteral("2026-12"); });
        // Puts at least a second between the two acceptances, so a renewed timestamp can be told
        // from the old one at the end.
        f.advance(1000);
        Json me = f.get(QStringLiteral("/me"), a.access).json();
        QCOMPARE_JSON(me["terms_version"], "2026-12");
        QCOMPARE_JSON(me["terms_accepted_version"], "2026-11");
        QCOMPARE_JSON(me["terms_accepted_at"], firstAcceptance);
        QCOMPARE_JSON(me["terms_required"], true);

        // The old version, one not yet in force, a null and a missing field are all refused with
        // the same detail, so a client cannot accept terms other than those shown now.
        for (const Json &wrong : {Json{{"version", "2026-11"}}, Json{{"version", "2027-01"}}, Json{{"version", nullptr}},
                                  Json::object()}) {
            const HttpResult refused = f.send("POST", QStringLiteral("/me/terms"), wrong, a.access);
            QCOMPARE(refused.status, 400);
            QCOMPARE(refused.detail(), QStringLiteral("invalid_terms_version"));
        }
        // None of the four refused requests may have counted as an acceptance.
        QCOMPARE_JSON(f.get(QStringLiteral("/me"), a.access).json()["terms_required"], true);
        QCOMPARE(f.send("POST", QStringLiteral("/me/terms"), Json{{"version", "2026-12"}}).status, 401);

        const HttpResult accepted = f.send("POST", QStringLiteral("/me/terms"), Json{{"version", "2026-12"}}, a.access);
        QCOMPARE(accepted.status, 200);
        QCOMPARE_JSON(accepted.json()["terms_accepted_version"], "2026-12");
        QCOMPARE_JSON(accepted.json()["terms_required"], false);
        // The time is in milliseconds, so the 1000 is the step of the clock above: the new
        // acceptance has its own time.
        QVERIFY(accepted.json()["terms_accepted_at"].get<qint64>() >= firstAcceptance + 1000);
        me = f.get(QStringLiteral("/me"), a.access).json();
        QCOMPARE_JSON(me["terms_required"], false);
        QCOMPARE_JSON(me["terms_accepted_version"], "2026-12");

        // Acceptance is per account; accounts registered under the new terms accepted them.
        QCOMPARE_JSON(f.get(QStringLiteral("/me"), b.access).json()["terms_required"], true);
        const Account c = f.signUp(QStringLiteral("carla@example.org"));
        me = f.get(QStringLiteral("/me"), c.access).json();
        QCOMPARE_JSON(me["terms_accepted_version"], "2026-12");
        QCOMPARE_JSON(me["terms_required"], false);
    }

    void avatarIsPerAccount()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const Account b = f.signUp(QStringLiteral("bruno@example.org"));
        QCOMPARE(f.get(QStringLiteral("/me/avatar"), a.access).status, 404);
        QCOMPARE(f.get(QStringLiteral("/me/avatar"), a.access).detail(), QStringLiteral("avatar_not_found"));
        // The eight bytes of the PNG signature and then filler. That is enough to be accepted, so
        // the format is judged by the signature and the image is not decoded. The explicit length
        // sets the signature at exactly eight bytes.
        const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(100, 'p');
        QCOMPARE(f.request("PUT", QStringLiteral("/me/avatar"), png, a.access, "image/png").status, 200);
        const HttpResult got = f.get(QStringLiteral("/me/avatar"), a.access);
        QCOMPARE(got.body, png);
        QCOMPARE(got.headers.value("content-type"), QByteArray("image/png"));
        QCOMPARE(f.get(QStringLiteral("/me/avatar"), b.access).status, 404);
        // The request claims image/png, but the bytes do not start with a known signature; the
        // content decides, not the header.
        QCOMPARE(f.request("PUT", QStringLiteral("/me/avatar"), "hello", a.access, "image/png").detail(),
                 QStringLiteral("avatar_invalid_format"));
        // The signature is right, so only the size of 2 MiB and 108 bytes can be the reason.
        QCOMPARE(f.request("PUT", QStringLiteral("/me/avatar"), png + QByteArray(2 * 1024 * 1024, 'x'), a.access, "image/png").detail(),
                 QStringLiteral("avatar_too_large"));
    }

    void deleteAccountNeedsPassword()
    {
        ServerFixture f;
        const Account a = f.signUp(QStringLiteral("ana@example.org"));
        const Account b = f.signUp(QStringLiteral("bruno@example.org"), QStringLiteral("bruno's password"));
        // A valid session is not enough for deletion: a missing password is answered like a wrong
        // one.
        QCOMPARE(f.send("DELETE", QStringLiteral("/me"), Json::object(), a.access).detail(), QStringLiteral("invalid_credentials"));
        QCOMPARE(f.send("DELETE", QStringLiteral("/me"), Json{{"password", "nope nope"}}, a.access).detail(),
                 QStringLiteral("invalid_credentials"));
        // Another account's password does not delete this one.
        QCOMPARE(f.send("DELETE", QStringLiteral("/me"), Json{{"password", json::toStd(b.password)}}, a.access).status, 403);
        QCOMPARE(f.send("DELETE", QStringLiteral("/me"), Json{{"password", "correct horse"}}, a.access).status, 200);
        QCOMPARE(f.get(QStringLiteral("/me"), a.access).status, 401);
        // The deleted account looks like one that never existed, even with the password that was
        // right before.
        QCOMPARE(f.send("POST", QStringLiteral("/auth/login"), Json{{"email", "ana@example.org"}, {"password", "correct horse"}}).detail(),
                 QStringLiteral("invalid_credentials"));
        QCOMPARE(f.get(QStringLiteral("/me"), b.access).status, 200);
        // The address can be used again.
        QCOMPARE(f.send("POST", QStringLiteral("/auth/register"), registration(QStringLiteral("ana@example.org"))).status, 201);
    }

    void passwordRecovery()
    {
        ServerFixture f(production());
        QCOMPARE(f.send("POST", QStringLiteral("/auth/register"), registration(QStringLiteral("ana@example.org"))).status, 201);
        QVERIFY(f.get(QStringLiteral("/auth/verify?token=") + tokenFromOutbox(f.dataDir(), QStringLiteral("token="))).status == 200);

        // Unknown addresses get the same answer and no mail.
        const int mailsBefore = int(QDir(f.dataDir() + QStringLiteral("/outbox")).entryList(QDir::Files).size());
        // Compared by the number of files, since the answer itself is meant to give nothing away.
        QCOMPARE(f.send("POST", QStringLiteral("/auth/forgot"), Json{{"email", "nobody@example.org"}}).status, 200);
        QCOMPARE(int(QDir(f.dataDir() + QStringLiteral("/outbox")).entryList(QDir::Files).size()), mailsBefore);

        // The account was registered in lower case; the lookup ignores case here as registration
        // does.
        QCOMPARE(f.send("POST", QStringLiteral("/auth/forgot"), Json{{"email", "Ana@Example.org"}}).status, 200);
        const QString token = tokenFromOutbox(f.dataDir(), QStringLiteral("velmo://auth/reset?token="));
        QVERIFY(!token.isEmpty());

        // The next refusals must not use the token up: a missing or short password leaves it
        // valid, so the user can correct the form and send the same link again. The accepted reset
        // further down proves it.
        QCOMPARE(f.send("POST", QStringLiteral("/auth/reset"), Json{{"token", json::toStd(token)}}).detail(),
                 QStringLiteral("token_and_password_required"));
        QCOMPARE(f.send("POST", QStringLiteral("/auth/reset"), Json{{"token", json::toStd(token)}, {"password", "short"}}).detail(),
                 QStringLiteral("password_too_short:8"));
        QCOMPARE(f.send("POST", QStringLiteral("/auth/reset"), Json{{"token", "made-up"}, {"password", "new password"}}).detail(),
                 QStringLiteral("invalid_token"));
        QCOMPARE(f.send("POST", QStringLiteral("/auth/reset"), Json{{"token", json::toStd(token)}, {"password", "new password"}}).status, 200);
        // The token is spent by the accepted reset, so the link in the mail cannot change the
        // password again.
        QCOMPARE(f.send("POST", QStringLiteral("/auth/reset"), Json{{"token", json::toStd(token)}, {"password", "other password"}}).detail(),
                 QStringLiteral("invalid_token"));
        QCOMPARE(f.send("POST", QStringLiteral("/auth/login"), Json{{"email", "ana@example.org"}, {"password", "correct horse"}}).status, 401);
        QCOMPARE(f.send("POST", QStringLiteral("/auth/login"), Json{{"email", "ana@example.org"}, {"password", "new password"}}).status, 200);

        // A link is valid for one hour.
        const QStringList earlier = mailsIn(f.dataDir());
        QCOMPARE(f.send("POST", QStringLiteral("/auth/forgot"), Json{{"email", "ana@example.org"}}).status, 200);
        // The first reset mail still lies in the outbox with the same marker and perhaps the same
        // file time. Leaving out the earlier mails makes sure that the new link is the one found.
        const QString late = tokenFromOutbox(f.dataDir(), QStringLiteral("velmo://auth/reset?token="), earlier);
        QVERIFY(late != token);
        f.advance(60 * 60 * 1000 + 1000);
        // The token was never used and the password is acceptable, so its age of 3601 seconds is
        // the only ground for refusal.
        QCOMPARE(f.send("POST", QStringLiteral("/auth/reset"), Json{{"token", json::toStd(late)}, {"password", "third password"}}).detail(),
                 QStringLiteral("invalid_token"));
    }
};

// Runs the tests under a QCoreApplication, which gives the server and sockets an event loop
// without needing a display. The moc file is included below because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestServerAccounts)
#include "tst_server_accounts.moc"
