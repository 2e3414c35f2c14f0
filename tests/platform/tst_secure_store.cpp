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

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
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

// What the test command set up: "none" (no D-Bus session), "keyring" (an unlocked gnome-keyring)
// or "silent" (a session bus whose secret service takes every call and never answers).
QString mode()
{
    const QString value = qEnvironmentVariable("VELMO_SECURE_MODE");
    return value.isEmpty() ? QStringLiteral("none") : value;
}

bool keyringExpected()
{
    return mode() == QLatin1String("keyring");
}

// Runs a secure-store operation to its end and answers the message of the SecureStoreError it
// failed with, or none when it succeeded. (The failure is caught inside the coroutine so that the
// nested event loop always ends.)
template <typename T>
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<T> operation)
{
    try {
        co_await std::move(operation);
    } catch (const SecureStoreError &error) {
        co_return error.message();
    }
    co_return std::nullopt;
}

// A secret service that accepts every call on every path and answers none of them, like a key
// ring stuck behind an unlock prompt nobody answers.
class SilentService : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override
    {
        ++calls;
        return true;
    }
    int calls = 0;
};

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
        if (mode() != QLatin1String("none"))
            QSKIP("a D-Bus session is running");
        KeychainSecureStore store(service, 10s);
        QVERIFY(velmo::waitFor(failureOf(store.read(QStringLiteral("token")))));
        QVERIFY(velmo::waitFor(failureOf(store.write(QStringLiteral("token"), QStringLiteral("secret")))));
        QVERIFY(velmo::waitFor(failureOf(store.remove(QStringLiteral("token")))));
    }

    void withoutSessionTheSessionLivesInMemoryOnly()
    {
        if (mode() != QLatin1String("none"))
            QSKIP("a D-Bus session is running");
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
        if (mode() != QLatin1String("none"))
            QSKIP("a D-Bus session is running");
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

    // ---- with a secret service that never answers --------------------------------------------

    void silentServiceFailsWithinTheTimeLimit()
    {
        if (mode() != QLatin1String("silent"))
            QSKIP("no silent secret service in this run");
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "no session bus");
        SilentService silent;
        QVERIFY(bus.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.secrets")));

        {
            KeychainSecureStore store(service, 1500ms);
            const std::optional<QString> failure = velmo::waitFor(failureOf(store.read(QStringLiteral("token"))));
            QVERIFY2(failure, "a read without an answer succeeded");
            QVERIFY2(failure->contains(QStringLiteral("the key ring did not answer")), qPrintable(*failure));
        }
        QVERIFY(silent.calls > 0);

        // The settings load anyway, signed in from the legacy location, without the secure store.
        auto prefs = QSettingsPreferencesStore::openFile(prefsFile());
        prefs->setString(QStringLiteral("server_url"), QStringLiteral("http://127.0.0.1:8000"));
        prefs->setString(QStringLiteral("token"), accessSecret);
        auto settings = velmo::waitFor(AppSettings::load(
            prefs, std::make_shared<KeychainSecureStore>(service, 1500ms), AppSettings::AuthApiFactory()));
        QVERIFY(!settings->secureAvailable());
        QVERIFY(settings->isConfigured());

        bus.unregisterService(QStringLiteral("org.freedesktop.secrets"));
        bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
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
