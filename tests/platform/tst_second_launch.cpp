// A second launch of the real `velmo` executable while a first instance runs in this process (its
// one-instance socket, inbox and routing wired as the application wires them): the PDF it is given
// reaches the library, is uploaded to a real local server and leaves the inbox; an OAuth return
// link handed over twice completes the pending sign-in once.

#include "app/library_root_model.h"
#include "app/messages.h"
#include "app/velmo_app.h"
#include "incoming/file_drop.h"
#include "data/local_store.h"
#include "data/oauth_pkce.h"
#include "data/wait.h"
#include "http_test_server.h"
#include "pdf_samples.h"
#include "platform/incoming_host.h"
#include "platform/launch_arguments.h"
#include "platform/memory_secure_store.h"
#include "platform/qsettings_preferences_store.h"
#include "platform/single_instance.h"
#include "server_fixture.h"
#include "state/library_controller.h"
#include "velmo_version.h"
#include "state/oauth_coordinator.h"
#include "state/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using velmo::AppSettings;
using velmo::IncomingHost;
using velmo::SingleInstance;
using velmo::test::HttpTestServer;
using velmo::test::Reply;
using namespace std::chrono_literals;

class TestSecondLaunch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The user's private runtime folder, where both launches find the one-instance socket.
        const QString runtime = m_dir->filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        QDir().mkpath(m_dir->filePath(QStringLiteral("work")));

        auto prefs = velmo::QSettingsPreferencesStore::openFile(m_dir->filePath(QStringLiteral("prefs.ini")));
        m_settings = velmo::waitFor(AppSettings::load(prefs, std::make_shared<velmo::MemorySecureStore>(),
                                                      AppSettings::defaultAuthApiFactory()));
        m_store = std::make_shared<velmo::LocalStore>(m_dir->filePath(QStringLiteral("library")));
        m_host = std::make_unique<IncomingHost>(m_dir->filePath(QStringLiteral("inbox")));
        m_instance = std::make_unique<SingleInstance>(SingleInstance::defaultServerName());
        QCOMPARE(m_instance->claim({}), SingleInstance::Claim::primary);
        // As the application does: files to the inbox (telling the user), links to whoever handles
        // them now.
        connect(m_instance.get(), &SingleInstance::received, this, [this](const QStringList &arguments) {
            const velmo::LaunchRequest request = velmo::parseLaunchArguments(arguments, QDir::currentPath());
            velmo::FileDrop::receiveAndAnnounce(request.files);
            velmo::routeLaunch(velmo::LaunchRequest{{}, request.links}, *m_host,
                               [this](const QUrl &link) {
                                   if (m_app)
                                       m_app->handleDeepLink(link);
                               });
        });
    }

    void cleanup()
    {
        m_app.reset();
        m_instance.reset();
        m_host.reset();
        m_settings.reset();
        m_store.reset();
        m_dir.reset();
    }

    void pdfGivenToASecondLaunchIsUploaded()
    {
        velmo::test::ServerFixture server;
        const velmo::test::Account account = server.signUp(QStringLiteral("ana@example.org"));
        velmo::waitFor(m_settings->setServer(QUrl(server.baseUrl()), account.access, account.refresh));
        m_app = std::make_unique<velmo::VelmoApp>(*m_settings, m_store);
        velmo::LibraryRootModel root(*m_settings, m_store);
        velmo::waitFor(root.bootstrap());
        QVERIFY(root.library());

        const QString original = m_dir->filePath(QStringLiteral("work/Reading machines.pdf"));
        QFile file(original);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(velmo::test::makeArticlePdf());
        file.close();
        QProcess *second = launch({QStringLiteral("Reading machines.pdf")});
        QVERIFY(finishedWithZero(second));
        // The user sees at once that the file arrived.
        QTRY_COMPARE(velmo::Messages::instance()->last(), QStringLiteral("Adding 1 PDF file to your library…"));

        // Staged, uploaded by the sync the import asks for, and gone from the inbox.
        QTRY_VERIFY_WITH_TIMEOUT(root.library()->articles().size() == 1 && root.library()->uploads().isEmpty()
                                     && !root.library()->syncing(),
                                 30000);
        QCOMPARE(root.library()->articles().first()->meta.filename, QStringLiteral("Reading machines.pdf"));
        QCOMPARE(QDir(m_host->inboxDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(QFile::exists(original));
        const velmo::Json listed = server.get(QStringLiteral("/articles"), account.access).json();
        QCOMPARE(listed.size(), size_t(1));
        QCOMPARE(QString::fromStdString(listed.at(0).at("filename").get<std::string>()),
                 QStringLiteral("Reading machines.pdf"));
    }

    // Files handed over while nobody is signed in wait in the inbox, and the user is told so.
    void pdfGivenWhileSignedOutWaits()
    {
        m_app = std::make_unique<velmo::VelmoApp>(*m_settings, m_store);
        QFile file(m_dir->filePath(QStringLiteral("work/a.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(velmo::test::makeArticlePdf());
        file.close();
        QFile other(m_dir->filePath(QStringLiteral("work/b.pdf")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(velmo::test::makeArticlePdf());
        other.close();
        QVERIFY(finishedWithZero(launch({QStringLiteral("a.pdf"), QStringLiteral("b.pdf")})));
        QTRY_COMPARE(velmo::Messages::instance()->last(),
                     QStringLiteral("2 PDF files will be added to your library once you sign in."));
        QCOMPARE(m_host->pending().size(), 2);
    }

    // Two launches bring the same OAuth return: the code is exchanged once, and signs in.
    void oauthReturnForwardedTwiceCompletesOnce()
    {
        HttpTestServer http;
        http.on("POST", QStringLiteral("/auth/oauth/google"),
                Reply::json(200, velmo::Json{{"access_token", "acc-1"}, {"refresh_token", "ref-1"}}).withDelay(200ms));
        velmo::waitFor(m_settings->setServerUrl(http.url()));
        m_app = std::make_unique<velmo::VelmoApp>(*m_settings, m_store);
        const velmo::PendingOAuth pending{QStringLiteral("google"), velmo::OAuthPkce::generate(),
                                          QDateTime::currentMSecsSinceEpoch()};
        velmo::waitFor(m_app->oauth().pending().start(pending));

        const QString link = QStringLiteral("velmo://oauth/callback?code=code-7&state=%1").arg(pending.pkce.state);
        QProcess *first = launch({link});
        QProcess *second = launch({link});
        QVERIFY(finishedWithZero(first));
        QVERIFY(finishedWithZero(second));

        QTRY_VERIFY(m_settings->isConfigured());
        QTRY_COMPARE(m_app->oauth().pending().current(), std::nullopt);
        QTRY_VERIFY(!m_app->oauth().completionGuard().isRunning(pending.pkce.state));
        // A short window to show that the second link, handled late or not, sends no second exchange.
        QTest::qWait(200);
        QCOMPARE(http.count("POST", QStringLiteral("/auth/oauth/google")), 1);
        QVERIFY(http.requests("POST", QStringLiteral("/auth/oauth/google")).first().json().at("code") == "code-7");
        QCOMPARE(m_settings->accessToken(), std::optional<QString>(QStringLiteral("acc-1")));
    }

    // --help and --version answer on standard output and end the launch, even while another
    // instance runs (the one this test holds) and without a display.
    void helpAndVersionAnswerAtOnce_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        QTest::newRow("--help") << "--help" << velmo::launchUsage();
        QTest::newRow("-h with a file") << "-h" << velmo::launchUsage();
        QTest::newRow("--version") << "--version" << QStringLiteral("velmo %1\n").arg(QLatin1String(velmo::velmoVersionText));
        QTest::newRow("-v") << "-v" << QStringLiteral("velmo %1\n").arg(QLatin1String(velmo::velmoVersionText));
    }

    void helpAndVersionAnswerAtOnce()
    {
        QFETCH(QString, option);
        QFETCH(QString, expected);
        QSignalSpy received(m_instance.get(), &SingleInstance::received);
        // No platform plugin and no display: the answer comes before the interface would start.
        QProcess *process = launch({option, QStringLiteral("paper.pdf")}, QString());
        QVERIFY(finishedWithZero(process));
        QCOMPARE(QString::fromLocal8Bit(process->readAllStandardOutput()), expected);
        QCOMPARE(received.count(), 0);
    }

private:
    // Starts `velmo <arguments>` in the work folder, as a user's second launch.
    QProcess *launch(const QStringList &arguments, const QString &platform = QStringLiteral("offscreen"))
    {
        auto *process = new QProcess(this);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("HOME"), m_dir->filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("home/data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("home/config")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(m_dir->filePath(QStringLiteral("work")));
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(VELMO_APP_EXE), arguments);
        return process;
    }

    // Waits (running this process's event loop, which answers the launch) for a clean exit.
    static bool finishedWithZero(QProcess *process)
    {
        if (process->state() != QProcess::NotRunning) {
            QSignalSpy finished(process, &QProcess::finished);
            if (!finished.wait(20000))
                return false;
        }
        return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppSettings> m_settings;
    std::shared_ptr<velmo::LocalStore> m_store;
    std::unique_ptr<IncomingHost> m_host;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<velmo::VelmoApp> m_app;
};

QTEST_MAIN(TestSecondLaunch)
#include "tst_second_launch.moc"
