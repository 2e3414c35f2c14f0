// The signed-in library root against a scripted server: the session check with the account-change
// wipe, the terms precedence, offline start-up, sync tied to the window, sign-out, and the files the
// operating system handed over (through a real inbox).

#include "app/library_root_model.h"
#include "app/messages.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "http_test_server.h"
#include "platform/incoming_host.h"
#include "platform/memory_secure_store.h"
#include "platform/qsettings_preferences_store.h"
#include "state/library_controller.h"
#include "state/settings.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using velmo::AppSettings;
using velmo::LibraryRootModel;
using velmo::test::HttpTestServer;
using velmo::test::Reply;

namespace {

velmo::Json profileJson(const QString &id, bool termsRequired = false)
{
    return velmo::Json{{"id", id.toStdString()},
                       {"email", "ana@example.org"},
                       {"name", "Ana"},
                       {"terms_required", termsRequired}};
}

} // namespace

class TestLibraryRoot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<HttpTestServer>();
        auto prefs = velmo::QSettingsPreferencesStore::openFile(m_dir->filePath(QStringLiteral("prefs.ini")));
        m_settings = velmo::waitFor(AppSettings::load(prefs, std::make_shared<velmo::MemorySecureStore>(),
                                                      AppSettings::defaultAuthApiFactory()));
        m_store = std::make_shared<velmo::LocalStore>(m_dir->filePath(QStringLiteral("library")));
        // Something of the previous session on disk, to see whether it survives.
        velmo::test::writeBytes(marker(), "kept");
    }

    void cleanup()
    {
        m_settings.reset();
        m_store.reset();
        m_server.reset();
        m_dir.reset();
    }

    // Another account on this computer: its predecessor's library is wiped before loading; the same
    // account keeps it.
    void accountChangeWipes_data()
    {
        QTest::addColumn<QString>("signedIn");
        QTest::addColumn<bool>("wiped");
        QTest::newRow("another account") << QStringLiteral("new") << true;
        QTest::newRow("the same account") << QStringLiteral("old") << false;
    }

    void accountChangeWipes()
    {
        QFETCH(QString, signedIn);
        QFETCH(bool, wiped);
        m_settings->applyProfile(velmo::MeProfile::fromJson(profileJson(QStringLiteral("old"))));
        m_server->on("GET", QStringLiteral("/me"), Reply::json(200, profileJson(signedIn)));
        velmo::waitFor(m_settings->setServer(m_server->url(), QStringLiteral("tok")));

        LibraryRootModel root(*m_settings, m_store);
        velmo::waitFor(root.bootstrap());
        QVERIFY(root.ready());
        QVERIFY(root.library());
        QVERIFY(root.annotations());
        QCOMPARE(QFile::exists(marker()), !wiped);
        QCOMPARE(m_settings->accountId(), std::optional<QString>(signedIn));
        QCOMPARE(m_server->requests().first().header("authorization"), QByteArray("Bearer tok"));
        QVERIFY(root.library()->autoSyncActive());
    }

    // Terms to accept come first; accepting shows the library without a second bootstrap.
    void termsFirst()
    {
        m_server->on("GET", QStringLiteral("/me"), Reply::json(200, profileJson(QStringLiteral("u1"), true)));
        velmo::waitFor(m_settings->setServer(m_server->url(), QStringLiteral("tok")));
        LibraryRootModel root(*m_settings, m_store);
        velmo::waitFor(root.bootstrap());
        QVERIFY(root.ready());
        QVERIFY(root.termsRequired());
        velmo::LibraryController *library = root.library();
        root.acceptTerms();
        QVERIFY(!root.termsRequired());
        QCOMPARE(root.library(), library);
        velmo::waitFor(root.bootstrap());
        int meCalls = 0;
        for (const auto &request : m_server->requests())
            meCalls += request.path == "/me";
        QCOMPARE(meCalls, 1);
    }

    // No server: the stored library opens and the sync loop runs (and reports offline).
    void offlineStartOpensTheLibrary()
    {
        const QUrl closed = m_server->url();
        m_server.reset();
        velmo::waitFor(m_settings->setServer(closed, QStringLiteral("tok")));
        LibraryRootModel root(*m_settings, m_store);
        velmo::waitFor(root.bootstrap());
        QVERIFY(root.ready());
        QVERIFY(!root.termsRequired());
        QVERIFY(QFile::exists(marker()));
        QVERIFY(root.library()->autoSyncActive());
        QTRY_COMPARE(root.library()->lastOutcome(), std::optional(velmo::SyncOutcome::offline));
    }

    // Sync follows the window: stopped while it is in the background, resumed in the foreground.
    void syncFollowsTheWindow()
    {
        velmo::waitFor(m_settings->setServer(m_server->url(), QStringLiteral("tok")));
        LibraryRootModel root(*m_settings, m_store);
        root.setWindowActive(false);
        velmo::waitFor(root.bootstrap());
        QVERIFY(!root.library()->autoSyncActive());
        root.setWindowActive(true);
        QVERIFY(root.library()->autoSyncActive());
        root.setWindowActive(false);
        QVERIFY(!root.library()->autoSyncActive());
    }

    // Sign-out ends the session and wipes the library, with or without the server.
    void signOut_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("server reachable") << true;
        QTest::newRow("server unreachable") << false;
    }

    void signOut()
    {
        QFETCH(bool, reachable);
        m_server->on("POST", QStringLiteral("/auth/logout"), Reply::json(200, velmo::Json::object()));
        const QUrl url = m_server->url();
        velmo::waitFor(m_settings->setServer(url, QStringLiteral("tok")));
        auto root = std::make_unique<LibraryRootModel>(*m_settings, m_store);
        velmo::waitFor(root->bootstrap());
        if (!reachable)
            m_server.reset();
        velmo::waitFor(root->signOut());
        QVERIFY(!m_settings->isConfigured());
        QVERIFY(!m_settings->accessToken());
        QVERIFY(!QDir(m_store->root()).exists());
        if (reachable) {
            bool loggedOut = false;
            for (const auto &request : m_server->requests())
                loggedOut |= request.path == "/auth/logout" && request.header("authorization") == "Bearer tok";
            QVERIFY(loggedOut);
        }
    }

    void afterAccountDeleted()
    {
        velmo::waitFor(m_settings->setServer(m_server->url(), QStringLiteral("tok")));
        LibraryRootModel root(*m_settings, m_store);
        velmo::waitFor(root.bootstrap());
        velmo::waitFor(root.afterAccountDeleted());
        QVERIFY(!m_settings->isConfigured());
        QVERIFY(!QDir(m_store->root()).exists());
        QVERIFY(!root.library()->autoSyncActive());
    }

    // Files handed over while nobody was signed in wait in the inbox and are staged as soon as the
    // library opens; files arriving while it is open follow at once. Each leaves the inbox once
    // staged; the user's original stays. The same bytes handed over again are not staged twice.
    void receivedFilesAreStaged()
    {
        const QString original = m_dir->filePath(QStringLiteral("Downloads/Reading machines.pdf"));
        const QString revised = m_dir->filePath(QStringLiteral("Downloads/v2/Reading machines.pdf"));
        const QString another = m_dir->filePath(QStringLiteral("Downloads/v3/Reading machines.pdf"));
        velmo::test::writeBytes(original, "%PDF-1.7\n%%EOF\n");
        velmo::test::writeBytes(revised, "%PDF-1.7\n% revised\n%%EOF\n");
        velmo::test::writeBytes(another, "%PDF-1.7\n% another\n%%EOF\n");
        velmo::IncomingHost host(m_dir->filePath(QStringLiteral("inbox")));
        QVERIFY(host.receive(original).taken());
        QVERIFY(host.receive(revised).taken());

        velmo::waitFor(m_settings->setServer(m_server->url(), QStringLiteral("tok")));
        LibraryRootModel root(*m_settings, m_store);
        velmo::waitFor(root.bootstrap());
        QVERIFY(root.incomingFiles());
        QCOMPARE(root.library()->uploads().size(), 2);
        for (const velmo::PendingUpload &upload : root.library()->uploads()) {
            QCOMPARE(upload.filename, QStringLiteral("Reading machines.pdf"));
            QVERIFY(upload.path.startsWith(m_store->uploadsDir()));
            QVERIFY(QFile::exists(upload.path));
        }
        QCOMPARE(inboxFiles(host), QStringList());

        QVERIFY(host.receive(another).taken());
        QTRY_COMPARE(root.library()->uploads().size(), 3);
        QTRY_COMPARE(inboxFiles(host), QStringList());
        QVERIFY(QFile::exists(original));

        // Again: it leaves the inbox, nothing is staged, and "Open" shows the waiting upload.
        QSignalSpy shown(velmo::Messages::instance(), &velmo::Messages::shown);
        QSignalSpy showLibrary(&root, &LibraryRootModel::showLibraryRequested);
        QVERIFY(host.receive(original).taken());
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(velmo::Messages::instance()->last(), QStringLiteral("Already in your library"));
        QCOMPARE(velmo::Messages::instance()->actionText(), QStringLiteral("Open"));
        QCOMPARE(root.library()->uploads().size(), 3);
        QTRY_COMPARE(inboxFiles(host), QStringList());
        QCOMPARE(QDir(m_store->uploadsDir()).entryList(QDir::Files).size(), 3);
        velmo::Messages::instance()->triggerAction();
        QCOMPARE(showLibrary.size(), 1);
        // An action runs once, and the next message has none of its own.
        velmo::Messages::instance()->triggerAction();
        QCOMPARE(showLibrary.size(), 1);
        velmo::Messages::instance()->show(QStringLiteral("Later"), QStringLiteral("Open"), [&] { showLibrary.clear(); });
        velmo::Messages::instance()->show(QStringLiteral("Plain"));
        QCOMPARE(velmo::Messages::instance()->actionText(), QString());
        velmo::Messages::instance()->triggerAction();
        QCOMPARE(showLibrary.size(), 1);
    }

    // A received file the library cannot stage stays in the inbox for the next start, and the user
    // is told so.
    void fileThatCannotBeStagedStays()
    {
        velmo::test::writeBytes(m_dir->filePath(QStringLiteral("paper.pdf")), "%PDF-1.7\n%%EOF\n");
        velmo::IncomingHost host(m_dir->filePath(QStringLiteral("inbox")));
        const QString received = host.receive(m_dir->filePath(QStringLiteral("paper.pdf"))).path;
        // A file where the upload area should be: nothing can be staged.
        velmo::test::writeBytes(m_store->uploadsDir(), "in the way");

        velmo::waitFor(m_settings->setServer(m_server->url(), QStringLiteral("tok")));
        LibraryRootModel root(*m_settings, m_store);
        velmo::waitFor(root.bootstrap());
        QVERIFY(root.ready());
        QVERIFY(root.library()->uploads().isEmpty());
        QVERIFY(QFile::exists(received));
        QCOMPARE(velmo::IncomingHost(host.inboxDir()).pending(), QStringList{received});
        QCOMPARE(velmo::Messages::instance()->last(),
                 QStringLiteral("Could not add paper.pdf to your library: it could not be copied into the library "
                                "folder. Velmo will try again the next time it starts."));
    }

private:
    static QStringList inboxFiles(const velmo::IncomingHost &host)
    {
        return QDir(host.inboxDir()).entryList(QDir::Files | QDir::Hidden);
    }

    QString marker() const { return m_dir->filePath(QStringLiteral("library/marker")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<HttpTestServer> m_server;
    std::unique_ptr<AppSettings> m_settings;
    std::shared_ptr<velmo::LocalStore> m_store;
};

QTEST_MAIN(TestLibraryRoot)
#include "tst_library_root.moc"
