// The real velmo-server executable as a child process: its command line, and kill -9 during uploads
// and conversions (every upload that was answered survives, interrupted conversions finish after the
// restart unless two kills interrupted them, and the database is intact); a server that dies after
// storing an upload and before answering it, retried by the application's sync.

#include "data/api_client.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "pdf_samples.h"
#include "server_fixture.h"
#include "state/library_controller.h"

#include <QDir>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class ServerProcess
{
public:
    ServerProcess(QString dataDir, quint16 port, QString program = QStringLiteral(VELMO_SERVER_EXE))
        : m_dataDir(std::move(dataDir))
        , m_port(port)
    {
        m_process.setProgram(program);
    }
    ~ServerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    [[nodiscard]] QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    bool start(QNetworkAccessManager &network, const QStringList &extraArguments = {})
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setArguments(QStringList{QStringLiteral("--data"), m_dataDir, QStringLiteral("--listen"),
                                   QStringLiteral("127.0.0.1:%1").arg(m_port), QStringLiteral("--dev"),
                                   QStringLiteral("--workers"), QStringLiteral("1")}
            + extraArguments);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            if (httpCall(network, baseUrl() + QStringLiteral("/health"), "GET").status == 200)
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    void killHard()
    {
        m_process.kill(); // SIGKILL
        m_process.waitForFinished(10000);
    }

    void stop()
    {
        m_process.terminate(); // SIGTERM: a clean shutdown
        m_process.waitForFinished(30000);
    }

    void setEnvironment(const QProcessEnvironment &environment) { m_process.setProcessEnvironment(environment); }
    [[nodiscard]] bool ended() const { return m_process.state() == QProcess::NotRunning; }
    [[nodiscard]] QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    [[nodiscard]] int exitCode() const { return m_process.exitCode(); }

private:
    QString m_dataDir;
    quint16 m_port;
    QProcess m_process;
};

QString str(const Json &value)
{
    return value.is_string() ? json::toQString(value.get<std::string>()) : QString();
}

// Registers Ana and signs her in; answers her access token ("" when either step failed).
QString signUpAna(QNetworkAccessManager &network, const QString &base)
{
    const HttpResult registered = httpCall(network, base + QStringLiteral("/auth/register"), "POST",
        json::dump(Json{{"email", "ana@example.org"}, {"password", "correct horse"}, {"name", "Ana"},
            {"accepted_terms", true}}));
    if (registered.status != 201)
        return {};
    const HttpResult login = httpCall(network, base + QStringLiteral("/auth/login"), "POST",
        json::dump(Json{{"email", "ana@example.org"}, {"password", "correct horse"}}));
    return login.status == 200 ? str(login.json()["access_token"]) : QString();
}

// A data folder, a server child on a free port, and Ana signed in on it.
struct Rig
{
    QTemporaryDir dir;
    QNetworkAccessManager network;
    quint16 port = freePort();
    std::unique_ptr<ServerProcess> server;
    QString token;

    bool begin()
    {
        server = std::make_unique<ServerProcess>(dir.path(), port);
        if (!server->start(network))
            return false;
        token = signUpAna(network, server->baseUrl());
        return !token.isEmpty();
    }
};

} // namespace

class TestServerCrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The terms version in force comes from the command line; an empty one is refused at start.
    void termsVersionFromTheCommandLine()
    {
        QTemporaryDir dir;
        QNetworkAccessManager network;
        {
            QProcess refused;
            refused.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            refused.start(QStringLiteral(VELMO_SERVER_EXE), {QStringLiteral("--data"), dir.path(), QStringLiteral("--listen"),
                                                             QStringLiteral("127.0.0.1:%1").arg(freePort()),
                                                             QStringLiteral("--terms-version"), QStringLiteral(" ")});
            QVERIFY(refused.waitForFinished(30000));
            QCOMPARE(refused.exitStatus(), QProcess::NormalExit);
            QCOMPARE(refused.exitCode(), 2);
        }
        ServerProcess server(dir.path(), freePort());
        QVERIFY(server.start(network, {QStringLiteral("--terms-version"), QStringLiteral("2027-03")}));
        const QString base = server.baseUrl();
        const Json me = httpCall(network, base + QStringLiteral("/me"), "GET", {}, signUpAna(network, base)).json();
        QCOMPARE_JSON(me["terms_version"], "2027-03");
        QCOMPARE_JSON(me["terms_accepted_version"], "2027-03");
        QCOMPARE_JSON(me["terms_required"], false);
        server.stop();
        QCOMPARE(server.exitCode(), 0);
    }

    // The server stores an upload and dies before answering it: the pass that sent it ends offline
    // with the upload still staged, and the next pass, against the restarted server, gets the stored
    // article back instead of making a second copy.
    void retryAfterALostAnswerMakesOneArticle()
    {
        Rig rig;
        QVERIFY(rig.begin());
        const QString base = rig.server->baseUrl();
        const QString &token = rig.token;
        QNetworkAccessManager &network = rig.network;
        rig.server->stop();

        auto server = std::make_unique<ServerProcess>(rig.dir.path(), rig.port, QStringLiteral(VELMO_SERVER_SEAMS_EXE));
        QProcessEnvironment dying = QProcessEnvironment::systemEnvironment();
        dying.insert(QStringLiteral("VELMO_TEST_DIE_AFTER_STORING"), QStringLiteral("1"));
        server->setEnvironment(dying);
        QVERIFY(server->start(network));

        const QString pdf = rig.dir.path() + QStringLiteral("/paper.pdf");
        {
            QFile file(pdf);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(makeArticlePdf({.pages = 1}));
        }
        auto store = std::make_shared<LocalStore>(rig.dir.path() + QStringLiteral("/client"));
        LibraryController controller(std::make_shared<ApiClient>(QUrl(base), token), store);
        velmo::waitFor(controller.init());
        QVERIFY(velmo::waitFor(controller.importFiles({{pdf, QStringLiteral("paper.pdf")}})).rejected.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!controller.syncing(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(server->ended(), 10000);
        QCOMPARE(server->exitStatus(), QProcess::CrashExit);
        QCOMPARE(controller.lastOutcome(), SyncOutcome::offline);
        QCOMPARE(controller.uploads().size(), 1);

        server = std::make_unique<ServerProcess>(rig.dir.path(), rig.port);
        QVERIFY(server->start(network));
        // The upload was stored before the server died.
        QCOMPARE(httpCall(network, base + QStringLiteral("/articles"), "GET", {}, token).json().size(), size_t(1));
        velmo::waitFor(controller.sync());
        QCOMPARE(controller.lastOutcome(), SyncOutcome::ok);
        QVERIFY(controller.uploads().isEmpty());
        QCOMPARE(controller.articles().size(), 1);
        const Json listed = httpCall(network, base + QStringLiteral("/articles"), "GET", {}, token).json();
        QCOMPARE(listed.size(), size_t(1));
        QCOMPARE(str(listed[0]["id"]), controller.articles().first()->meta.id);
        server->stop();
    }

    void killDuringUploadsAndConversions()
    {
        Rig rig;
        QVERIFY(rig.begin());
        QTemporaryDir &dir = rig.dir;
        QNetworkAccessManager &network = rig.network;
        const quint16 port = rig.port;
        std::unique_ptr<ServerProcess> &server = rig.server;
        const QString base = server->baseUrl();
        const QString token = rig.token;

        // Round 1: uploads are accepted while the single worker converts; one more upload is still
        // on the wire when the server is killed. The papers are long enough that converting them all
        // takes seconds even on a fast, idle machine, so both kills find conversions unfinished.
        QHash<QString, QByteArray> accepted;
        for (int i = 0; i < 6; ++i) {
            const QByteArray pdf = makeArticlePdf({.pages = 400 + 50 * i, .paragraphsPerPage = 4});
            const HttpResult r = httpUpload(network, base, token, pdf, QStringLiteral("paper-%1.pdf").arg(i));
            QCOMPARE(r.status, 201);
            accepted.insert(str(r.json()["id"]), pdf);
        }
        {
            QByteArray large = makeArticlePdf({.pages = 4});
            large.append(QByteArray(20 * 1024 * 1024, ' ')); // trailing bytes keep the transfer going
            auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"file\"; filename=\"big.pdf\""));
            part.setBody(large);
            multi->append(part);
            QNetworkRequest req(QUrl(base + QStringLiteral("/articles")));
            req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
            QNetworkReply *reply = network.post(req, multi);
            multi->setParent(reply);
            bool started = false;
            connect(reply, &QNetworkReply::uploadProgress, reply, [&](qint64 sent, qint64) { started = started || sent > 0; });
            QTRY_VERIFY_WITH_TIMEOUT(started, 10000);
            server->killHard();
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
            reply->deleteLater();
        }

        // Round 2: restart, let the resumed conversions start, kill again mid-conversion.
        server = std::make_unique<ServerProcess>(dir.path(), port);
        QVERIFY(server->start(network));
        int unfinished = 0;
        for (const Json &a : httpCall(network, base + QStringLiteral("/articles"), "GET", {}, token).json())
            unfinished += str(a["status"]) == QLatin1String("ready") ? 0 : 1;
        server->killHard();
        QVERIFY2(unfinished > 0, "the second kill should interrupt conversions");

        // Round 3: a clean start finishes everything that was accepted; the session survived too.
        server = std::make_unique<ServerProcess>(dir.path(), port);
        QVERIFY(server->start(network));
        QDeadlineTimer deadline(180000);
        Json list;
        while (!deadline.hasExpired()) {
            const HttpResult r = httpCall(network, base + QStringLiteral("/articles"), "GET", {}, token);
            QCOMPARE(r.status, 200);
            list = r.json();
            bool done = true;
            for (const Json &a : list)
                done = done && (str(a["status"]) == QLatin1String("ready") || str(a["status"]) == QLatin1String("error"));
            if (done)
                break;
            QTest::qWait(200);
        }
        // An article that both kills interrupted is not converted a third time by itself (the server
        // cannot tell a kill from a document that takes it down); asked again, it converts.
        QSet<QString> listed;
        for (const Json &a : list) {
            const QString id = str(a["id"]);
            listed.insert(id);
            if (str(a["status"]) == QLatin1String("error")) {
                QCOMPARE(str(a["error"]), QStringLiteral("pdf_read_failed"));
                QCOMPARE(httpCall(network, base + QStringLiteral("/articles/%1/reconvert").arg(id), "POST", {}, token)
                             .status,
                    200);
                QDeadlineTimer again(60000);
                while (!again.hasExpired()
                    && str(httpCall(network, base + QStringLiteral("/articles/") + id, "GET", {}, token)
                               .json()["status"])
                        != QLatin1String("ready"))
                    QTest::qWait(100);
            }
            QCOMPARE(
                str(httpCall(network, base + QStringLiteral("/articles/") + id, "GET", {}, token).json()["status"]),
                QStringLiteral("ready"));
        }
        for (auto it = accepted.cbegin(); it != accepted.cend(); ++it) {
            QVERIFY2(listed.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(httpCall(network, base + QStringLiteral("/articles/%1/pdf").arg(it.key()), "GET", {}, token).body, it.value());
            QCOMPARE(httpCall(network, base + QStringLiteral("/articles/%1/content").arg(it.key()), "GET", {}, token).status, 200);
        }
        // Files on disk belong to listed articles only (an unanswered upload leaves nothing behind).
        for (const QString &name : QDir(dir.path() + QStringLiteral("/articles")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QVERIFY2(listed.contains(name), qPrintable(name));

        server->stop();
        QCOMPARE(server->exitStatus(), QProcess::NormalExit);
        QCOMPARE(server->exitCode(), 0);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(dir.path() + QStringLiteral("/velmo.sqlite"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }
};

QTEST_MAIN(TestServerCrash)
#include "tst_server_crash.moc"
