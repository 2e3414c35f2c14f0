// The secure store on the real key ring, with the settings on top of it.
//
// Run twice by CTest: as tst_secure_store with no D-Bus session at all (every operation fails, at
// once, and the session lives in memory only) and as tst_secure_store_keyring inside a private
// D-Bus session with an unlocked gnome-keyring (tokens go into the key ring and nowhere else).

#include "platform/keychain_secure_store.h"
#include "platform/qsettings_preferences_store.h"
#include "state/settings.h"

#include "data/wait.h"
#include "message_capture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using namespace std::chrono_literals;

namespace {

const QString service = QStringLiteral("VelmoTest");
const QString accessSecret = QStringLiteral("access-3f9c2e7d");
const QString refreshSecret = QStringLiteral("refresh-81aa04b6");

bool keyringExpected()
{
    return qEnvironmentVariableIntValue("VELMO_EXPECT_KEYRING") == 1;
}

} // namespace

class TestSecureStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    [[nodiscard]] QString prefsFile() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }
    [[nodiscard]] QByteArray prefsBytes() const
    {
        QFile f(prefsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::unique_ptr<AppSettings> loadSettings(const std::shared_ptr<PreferencesStore> &prefs)
    {
        return velmo::waitFor(AppSettings::load(prefs, std::make_shared<KeychainSecureStore>(service, 10s),
                                         AppSettings::AuthApiFactory()));
    }

private Q_SLOTS:
    void init()
    {
        QFile::remove(prefsFile());
        if (keyringExpected()) {
            KeychainSecureStore store(service);
            velmo::waitFor(store.remove(QStringLiteral("token")));
            velmo::waitFor(store.remove(QStringLiteral("refresh_token")));
        }
    }

    // ---- without a D-Bus session -------------------------------------------------------------

    void withoutSessionEveryOperationFails()
    {
        if (keyringExpected())
            QSKIP("a key ring is running");
        KeychainSecureStore store(service, 10s);
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, velmo::waitFor(store.read(QStringLiteral("token"))));
        QVERIFY_THROWS_EXCEPTION(SecureStoreError,
                                 velmo::waitFor(store.write(QStringLiteral("token"), QStringLiteral("secret"))));
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, velmo::waitFor(store.remove(QStringLiteral("token"))));
    }

    void withoutSessionTheSessionLivesInMemoryOnly()
    {
        if (keyringExpected())
            QSKIP("a key ring is running");
        test::MessageCapture messages;
        auto prefs = QSettingsPreferencesStore::openFile(prefsFile());
        auto settings = loadSettings(prefs);
        QVERIFY(!settings->secureAvailable());
        QVERIFY(!settings->isConfigured());

        velmo::waitFor(settings->setServer(QUrl(QStringLiteral("http://127.0.0.1:8000")), accessSecret, refreshSecret));
        QVERIFY(settings->isConfigured());
        QCOMPARE(settings->accessToken(), accessSecret);
        QCOMPARE(settings->refreshToken(), refreshSecret);
        QVERIFY(!settings->secureAvailable());

        settings.reset();
        prefs.reset();
        const QByteArray onDisk = prefsBytes();
        QVERIFY(onDisk.contains("server_url"));
        QVERIFY(!onDisk.contains(accessSecret.toUtf8()));
        QVERIFY(!onDisk.contains(refreshSecret.toUtf8()));
        QVERIFY(!messages.all().contains(accessSecret));
        QVERIFY(!messages.all().contains(refreshSecret));

        // After a restart the user signs in again.
        auto again = loadSettings(QSettingsPreferencesStore::openFile(prefsFile()));
        QVERIFY(!again->isConfigured());
        QCOMPARE(again->serverUrl(), QUrl(QStringLiteral("http://127.0.0.1:8000")));
    }

    void withoutSessionLegacyTokensKeepTheUserSignedIn()
    {
        if (keyringExpected())
            QSKIP("a key ring is running");
        {
            auto prefs = QSettingsPreferencesStore::openFile(prefsFile());
            prefs->setString(QStringLiteral("server_url"), QStringLiteral("http://127.0.0.1:8000"));
            prefs->setString(QStringLiteral("token"), accessSecret);
            prefs->setString(QStringLiteral("refresh_token"), refreshSecret);
        }
        auto settings = loadSettings(QSettingsPreferencesStore::openFile(prefsFile()));
        QVERIFY(!settings->secureAvailable());
        QVERIFY(settings->isConfigured());
        QCOMPARE(settings->accessToken(), accessSecret);
        QCOMPARE(settings->refreshToken(), refreshSecret);
    }

    // ---- with an unlocked gnome-keyring ------------------------------------------------------

    void keyringRoundTrip()
    {
        if (!keyringExpected())
            QSKIP("no key ring in this run");
        KeychainSecureStore store(service, 10s);
        const QString key = QStringLiteral("token");
        QCOMPARE(velmo::waitFor(store.read(key)), std::nullopt);
        velmo::waitFor(store.write(key, QStringLiteral("first")));
        const QString unicode = QStringLiteral("sëgundo-🔑-%1").arg(QStringLiteral("x").repeated(2000));
        velmo::waitFor(store.write(key, unicode));
        QCOMPARE(velmo::waitFor(KeychainSecureStore(service).read(key)), unicode);
        // The value sits in the Secret Service itself, not in some fallback file.
        QProcess lookup;
        lookup.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"), service,
                                                     QStringLiteral("user"), key});
        QVERIFY(lookup.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(lookup.readAllStandardOutput()).trimmed(), unicode);
        velmo::waitFor(store.remove(key));
        QCOMPARE(velmo::waitFor(store.read(key)), std::nullopt);
        // Deleting what is not there succeeds.
        velmo::waitFor(store.remove(key));
    }

    void keyringReceivesMigratedAndNewTokens()
    {
        if (!keyringExpected())
            QSKIP("no key ring in this run");
        test::MessageCapture messages;
        {
            auto prefs = QSettingsPreferencesStore::openFile(prefsFile());
            prefs->setString(QStringLiteral("server_url"), QStringLiteral("http://127.0.0.1:8000"));
            prefs->setString(QStringLiteral("token"), accessSecret);
            prefs->setString(QStringLiteral("refresh_token"), refreshSecret);
        }
        {
            auto prefs = QSettingsPreferencesStore::openFile(prefsFile());
            auto settings = loadSettings(prefs);
            QVERIFY(settings->secureAvailable());
            QCOMPARE(settings->accessToken(), accessSecret);
            QCOMPARE(settings->refreshToken(), refreshSecret);
            QVERIFY(velmo::waitFor(prefs->flush()));
            QVERIFY(!prefsBytes().contains(accessSecret.toUtf8()));
            QVERIFY(!prefsBytes().contains(refreshSecret.toUtf8()));

            KeychainSecureStore ring(service);
            QCOMPARE(velmo::waitFor(ring.read(QStringLiteral("token"))), accessSecret);
            QCOMPARE(velmo::waitFor(ring.read(QStringLiteral("refresh_token"))), refreshSecret);

            velmo::waitFor(settings->setServer(QUrl(QStringLiteral("http://127.0.0.1:8000")), QStringLiteral("new-access")));
            QCOMPARE(velmo::waitFor(ring.read(QStringLiteral("token"))), QStringLiteral("new-access"));
            // No refresh token given: the stored one is deleted.
            QCOMPARE(velmo::waitFor(ring.read(QStringLiteral("refresh_token"))), std::nullopt);
        }
        {
            // A restart restores the session from the key ring.
            auto settings = loadSettings(QSettingsPreferencesStore::openFile(prefsFile()));
            QVERIFY(settings->isConfigured());
            QCOMPARE(settings->accessToken(), QStringLiteral("new-access"));
            velmo::waitFor(settings->clearSession());
            QVERIFY(settings->secureAvailable());
            QCOMPARE(velmo::waitFor(KeychainSecureStore(service).read(QStringLiteral("token"))), std::nullopt);
        }
        QVERIFY(!prefsBytes().contains("new-access"));
        QVERIFY(!messages.all().contains(accessSecret));
        QVERIFY(!messages.all().contains(QStringLiteral("new-access")));
    }
};

QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_secure_store.moc"
