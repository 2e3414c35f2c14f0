// velmo-cli end to end against a real server: sign in, import a generated PDF, sync until the
// article is converted and downloaded, list it as JSON, fail an export clearly, sign out.

#include "data/json.h"
#include "reading/content.h"
#include "pdf_samples.h"
#include "server_fixture.h"
#include "velmo_version.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;

namespace {

struct Run
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endToEnd();
    void profilesKeepTheirOwnSessions();

private:
    // Runs the command line while this process keeps serving (the server lives on this event loop).
    Run cli(const QStringList &args, const QByteArray &input = {},
            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        return cliIn(m_dir.path(), m_dir.path(), args, input, environment);
    }

    // The same for the profile whose preferences are in <config>/config and library in <data>/library.
    static Run cliIn(const QString &config, const QString &data, const QStringList &args, const QByteArray &input = {},
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProgram(QStringLiteral(VELMO_CLI_EXE));
        process.setArguments(QStringList{"--data", data + "/library", "--config", config + "/config"} + args);
        QSignalSpy finished(&process, &QProcess::finished);
        process.start();
        process.write(input);
        process.closeWriteChannel();
        if (!finished.wait(60000))
            process.kill();
        return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
    }

    QTemporaryDir m_dir;
};

void TestCli::endToEnd()
{
    velmo::test::ServerFixture server;
    server.signUp(QStringLiteral("reader@example.org"), QStringLiteral("a long enough password"));

    Run r = cli({"--version"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QByteArray("velmo-cli ") + velmoVersionText + '\n');

    r = cli({"login", "reader@example.org", "--server", server.baseUrl()}, "wrong password\n");
    QVERIFY2(r.code == 1, r.err.constData());

    // Without a key ring the session could not outlive the command: that is a failed sign-in,
    // with the reason, and not a success that the next command contradicts.
    QProcessEnvironment noKeyRing = QProcessEnvironment::systemEnvironment();
    noKeyRing.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/velmo-bus"));
    r = cli({"login", "reader@example.org", "--server", server.baseUrl()}, "a long enough password\n", noKeyRing);
    QVERIFY2(r.code == 1, r.err.constData());
    QVERIFY2(r.err.contains("could not be saved in the system's key ring ("), r.err.constData());
    QVERIFY(!r.out.contains("Signed in"));
    r = cli({"status"});
    QVERIFY2(r.out.contains("not signed in"), r.out.constData());

    r = cli({"login", "reader@example.org", "--server", server.baseUrl()}, "a long enough password\n");
    QVERIFY2(r.code == 0, r.err.constData());

    const QString pdf = m_dir.path() + "/paper.pdf";
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(velmo::test::makeArticlePdf());
    file.close();
    r = cli({"import", pdf, m_dir.path() + "/missing.pdf"});
    QCOMPARE(r.code, 1); // the missing file is reported; the PDF is still imported
    QVERIFY(r.err.contains("missing.pdf"));

    Json listed;
    for (int attempt = 0; attempt < 60; ++attempt) {
        r = cli({"sync"});
        QVERIFY2(r.code == 0, r.err.constData());
        r = cli({"ls", "--json"});
        QCOMPARE(r.code, 0);
        listed = json::parse(r.out);
        if (listed.size() == 1 && listed[0]["downloaded"].get<bool>())
            break;
        QTest::qWait(500);
    }
    QCOMPARE(listed.size(), size_t(1));
    QCOMPARE(listed[0]["status"].get<std::string>(), std::string("ready"));
    QVERIFY(listed[0]["downloaded"].get<bool>());
    const QString id = json::toQString(listed[0]["id"].get<std::string>());
    // The converted content that reached the library decodes as the reader will read it.
    QFile contentFile(m_dir.path() + "/library/articles/" + id + "/content.json");
    QVERIFY(contentFile.open(QIODevice::ReadOnly));
    const ArticleContent content = ArticleContent::parse(contentFile.readAll());
    QVERIFY(!content.blocks.isEmpty());
    QVERIFY(QFile::exists(m_dir.path() + "/library/articles/" + id + "/original.pdf"));

    // Full-text search over the downloaded text: a word of the body, then two words of it as a phrase.
    QString body;
    for (const Block &block : content.blocks)
        if (block.type == QLatin1String("paragraph") && block.textOrEmpty().split(QLatin1Char(' ')).size() > 3)
            body = block.textOrEmpty();
    QVERIFY2(!body.isEmpty(), "the sample has a paragraph");
    const QStringList words = body.split(QLatin1Char(' '));
    const QString phrase = QLatin1Char('"') + words[1] + QLatin1Char(' ') + words[2] + QLatin1Char('"');
    for (const QString &query : {words[1], phrase}) {
        r = cli({"search", query, "--json"});
        QVERIFY2(r.code == 0, r.err.constData());
        const Json found = json::parse(r.out);
        QCOMPARE(found["total"].get<int>(), 1);
        QCOMPARE(json::toQString(found["results"][0]["id"].get<std::string>()), id);
        QVERIFY(!found["results"][0]["snippets"][0]["marks"].empty());
    }
    r = cli({"search", "zzyzxquux", "--json"});
    QCOMPARE(json::parse(r.out)["total"].get<int>(), 0);
    QCOMPARE(cli({"search"}).code, 2);
    QVERIFY(QFile::exists(m_dir.path() + "/library-index.sqlite"));

    r = cli({"ls", "--state", "reading", "--json"});
    QCOMPARE(json::parse(r.out).size(), size_t(0));
    // The spelling of the help, the one ls prints, and other letter cases name the same state.
    for (const char *spelling : {"notStarted", "not_started", "NOT-STARTED"}) {
        r = cli({"ls", "--state", spelling, "--json"});
        QVERIFY2(r.code == 0, r.err.constData());
        QCOMPARE(json::parse(r.out).size(), size_t(1));
    }
    r = cli({"ls", "--state", "started"});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("notStarted or not_started, want, reading, read or abandoned"), r.err.constData());

    r = cli({"export", "w1", "--format", "docx", "-o", m_dir.path() + "/out.docx"});
    QVERIFY(r.code != 0);
    QVERIFY2(r.err.contains("export failed"), r.err.constData());
    QVERIFY(!QFile::exists(m_dir.path() + "/out.docx"));

    r = cli({"logout"});
    QCOMPARE(r.code, 0);
    QVERIFY(!QDir(m_dir.path() + "/library").exists());
    QVERIFY(!QFile::exists(m_dir.path() + "/library-index.sqlite"));
    QCOMPARE(cli({"sync"}).code, 4);
}


// Two profiles on one key ring, signed in as two accounts of one server: each keeps its own session,
// so a file staged in one goes to that account only. A library used with another account's session
// (a third profile sharing the first one's library) sends nothing and says so.
void TestCli::profilesKeepTheirOwnSessions()
{
    velmo::test::ServerFixture server;
    const auto ana = server.signUp(QStringLiteral("ana@example.org"), QStringLiteral("a long enough password"));
    const auto bruno = server.signUp(QStringLiteral("bruno@example.org"), QStringLiteral("a long enough password"));
    QTemporaryDir a;
    QTemporaryDir b;
    QTemporaryDir c;
    Run r = cliIn(a.path(), a.path(), {"login", "ana@example.org", "--server", server.baseUrl()}, "a long enough password\n");
    QVERIFY2(r.code == 0, r.err.constData());
    r = cliIn(b.path(), b.path(), {"login", "bruno@example.org", "--server", server.baseUrl()}, "a long enough password\n");
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY2(cliIn(a.path(), a.path(), {"status"}).out.contains("ana@example.org"), "profile A names its account");
    QVERIFY2(cliIn(b.path(), b.path(), {"status"}).out.contains("bruno@example.org"), "profile B names its account");

    const QString pdf = a.path() + "/paper.pdf";
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(velmo::test::makeArticlePdf({.pages = 1}));
    file.close();
    r = cliIn(a.path(), a.path(), {"import", pdf});
    QVERIFY2(r.code == 0, r.err.constData());
    QCOMPARE(server.get(QStringLiteral("/articles"), ana.access).json().size(), size_t(1));
    QCOMPARE(server.get(QStringLiteral("/articles"), bruno.access).json().size(), size_t(0));
    // The library records whose it is.
    QFile libraryFile(a.path() + "/library/library.json");
    QVERIFY(libraryFile.open(QIODevice::ReadOnly));
    QCOMPARE(json::parse(libraryFile.readAll())["account_id"].get<std::string>(), json::toStd(ana.id));

    // Profile C signs in as Bruno over Ana's library: its pass confirms the account first and
    // sends nothing, and the file it staged stays waiting.
    r = cliIn(c.path(), a.path(), {"login", "bruno@example.org", "--server", server.baseUrl()}, "a long enough password\n");
    QVERIFY2(r.code == 0, r.err.constData());
    const QString other = a.path() + "/other.pdf";
    QFile otherFile(other);
    QVERIFY(otherFile.open(QIODevice::WriteOnly));
    otherFile.write(velmo::test::makeArticlePdf({.pages = 1, .title = QStringLiteral("Another paper")}));
    otherFile.close();
    r = cliIn(c.path(), a.path(), {"import", other});
    QCOMPARE(r.code, 4);
    QVERIFY2(r.err.contains("another account"), r.err.constData());
    QCOMPARE(server.get(QStringLiteral("/articles"), bruno.access).json().size(), size_t(0));
    QCOMPARE(server.get(QStringLiteral("/articles"), ana.access).json().size(), size_t(1));
    r = cliIn(a.path(), a.path(), {"status"});
    QVERIFY2(r.out.contains("ana@example.org") && r.out.contains("1 waiting"), r.out.constData());
    // Back in its own profile the staged file goes to Ana.
    r = cliIn(a.path(), a.path(), {"sync"});
    QVERIFY2(r.code == 0, r.err.constData());
    QCOMPARE(server.get(QStringLiteral("/articles"), ana.access).json().size(), size_t(2));
    QCOMPARE(server.get(QStringLiteral("/articles"), bruno.access).json().size(), size_t(0));
}

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
