// The application root with real settings (a preferences file and an in-memory secure store) and the
// real window: what it shows for each session state, that a new server address builds a new library
// root, and that the theme mode and the language switch live.

#include "app/velmo_app.h"
#include "data/local_store.h"
#include "data/wait.h"
#include "platform/memory_secure_store.h"
#include "platform/qsettings_preferences_store.h"
#include "http_test_server.h"
#include "qml_harness.h"
#include "state/settings.h"
#include "velmo_theme.h"

#include <QPointer>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using velmo::AppSettings;
using velmo::VelmoApp;
using velmo::VelmoPalette;
using velmo::VelmoTheme;
using velmo::test::QmlHarness;

class TestVelmoApp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        VelmoTheme::loadFonts();
        VelmoTheme::instance()->setAnimationDuration(0);
    }

    void init()
    {
        QVERIFY(m_dir.isValid());
        m_prefs = velmo::QSettingsPreferencesStore::openFile(m_dir.filePath(QStringLiteral("prefs.ini")));
        m_settings = velmo::waitFor(AppSettings::load(m_prefs, std::make_shared<velmo::MemorySecureStore>(),
                                                      AppSettings::defaultAuthApiFactory()));
        m_store = std::make_shared<velmo::LocalStore>(m_dir.filePath(QStringLiteral("library")));
        m_app = std::make_unique<VelmoApp>(*m_settings, m_store);
        m_app->setSystemPreferredLocales({QLocale(QLocale::English, QLocale::UnitedStates)});
        m_harness = std::make_unique<QmlHarness>();
    }

    void cleanup()
    {
        if (m_harness)
            VERIFY_NO_QML_WARNINGS(*m_harness);
        m_harness.reset();
        m_app.reset();
        m_settings.reset();
        m_store.reset();
        m_prefs.reset();
        QFile::remove(m_dir.filePath(QStringLiteral("prefs.ini")));
    }

    void withoutSessionShowsSignIn_data()
    {
        QTest::addColumn<bool>("withAddress");
        QTest::newRow("no server address") << false;
        QTest::newRow("address but no token") << true;
    }

    void withoutSessionShowsSignIn()
    {
        QFETCH(bool, withAddress);
        if (withAddress)
            velmo::waitFor(m_settings->setServerUrl(QUrl(QStringLiteral("http://127.0.0.1:9"))));
        QObject *window = loadMain();
        QVERIFY(window);
        QCOMPARE(window->property("title").toString(), QStringLiteral("Velmo"));
        QVERIFY(isShown(window, "sign-in"));
        QVERIFY(!QmlHarness::find(window, QStringLiteral("library-root")));
        QVERIFY(QmlHarness::find(window, QStringLiteral("brand-title")));
    }

    // Signing in shows the shell; a new server address replaces the library root with a new one;
    // clearing the session returns to sign-in.
    void sessionShowsTheLibraryKeyedByAddress()
    {
        QObject *window = loadMain();
        QVERIFY(window);
        velmo::waitFor(m_settings->setServer(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("tok")));
        QTRY_VERIFY(isShown(window, "library-root"));
        QTRY_VERIFY(isShown(window, "app-shell"));
        QVERIFY(!QmlHarness::find(window, QStringLiteral("sign-in")));
        QPointer<QQuickItem> first = QmlHarness::find(window, QStringLiteral("library-root"));
        QCOMPARE(first->property("serverKey").toString(), QStringLiteral("http://127.0.0.1:9"));

        // Another change of settings keeps the same library root.
        m_settings->setFontSize(20);
        QCOMPARE(QmlHarness::find(window, QStringLiteral("library-root")), first.data());

        velmo::waitFor(m_settings->setServerUrl(QUrl(QStringLiteral("http://127.0.0.1:10"))));
        QQuickItem *second = QmlHarness::find(window, QStringLiteral("library-root"));
        QVERIFY(second);
        QVERIFY(second != first.data());
        QTRY_VERIFY(first.isNull());
        QCOMPARE(second->property("serverKey").toString(), QStringLiteral("http://127.0.0.1:10"));

        velmo::waitFor(m_settings->clearSession());
        QTRY_VERIFY(isShown(window, "sign-in"));
        QVERIFY(!QmlHarness::find(window, QStringLiteral("library-root")));
    }

    // An account with new terms sees the terms screen first; accepting shows the shell.
    void termsBeforeTheShell()
    {
        velmo::test::HttpTestServer server;
        server.on("GET", QStringLiteral("/me"),
                  velmo::test::Reply::json(200, velmo::Json{{"id", "u1"}, {"email", "a@b.c"}, {"name", "A"},
                                                            {"terms_required", true}}));
        velmo::waitFor(m_settings->setServer(server.url(), QStringLiteral("tok")));
        QObject *window = loadMain();
        QVERIFY(window);
        QTRY_VERIFY(isShown(window, "terms-screen"));
        QVERIFY(!QmlHarness::find(window, QStringLiteral("app-shell")));
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("terms-accept")));
        QTRY_VERIFY(isShown(window, "app-shell"));
        QCOMPARE(server.count("GET", QStringLiteral("/me")), 1);
    }

    void themeModeSwitchesLive()
    {
        QObject *window = loadMain();
        QVERIFY(window);
        m_settings->setAppTheme(velmo::AppTheme::dark);
        QVERIFY(VelmoTheme::instance()->dark());
        QCOMPARE(window->property("color").value<QColor>(), VelmoPalette::dark().background);
        QmlHarness::saveShot(window, QStringLiteral("sign-in-dark"));
        m_settings->setAppTheme(velmo::AppTheme::light);
        QCOMPARE(window->property("color").value<QColor>(), VelmoPalette::light().background);
        m_settings->setAppTheme(velmo::AppTheme::system);
        QCOMPARE(m_app->themeMode(), QStringLiteral("system"));
        QCOMPARE(VelmoTheme::instance()->mode(), QStringLiteral("system"));
    }

    // Choosing a language re-renders what is on screen at once, on the sign-in page and in the shell.
    void languageSwitchesLive()
    {
        QObject *window = loadMain();
        QVERIFY(window);
        QCOMPARE(textOf(window, "sign-in-message"), QStringLiteral("Sign-in is not built yet."));
        m_settings->setAppLocale(QStringLiteral("pt"));
        QCOMPARE(m_app->languageCode(), QStringLiteral("pt"));
        QCOMPARE(textOf(window, "sign-in-message"), QStringLiteral("A entrada ainda não foi construída."));

        velmo::waitFor(m_settings->setServer(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("tok")));
        QTRY_VERIFY(isShown(window, "app-shell"));
        QmlHarness::click(QmlHarness::find(window, QStringLiteral("nav-home")));
        QCOMPARE(textOf(window, "home-coming-soon"), QStringLiteral("Em breve"));
        QmlHarness::saveShot(window, QStringLiteral("home-pt"));

        m_settings->setAppLocale(QStringLiteral("en"));
        QCOMPARE(textOf(window, "home-coming-soon"), QStringLiteral("Coming soon"));
    }

    // Without a stored language the operating system's preferences decide.
    void systemLanguageFollowed_data()
    {
        QTest::addColumn<QList<QLocale>>("preferred");
        QTest::addColumn<QString>("language");
        QTest::newRow("English then Portuguese")
            << QList<QLocale>{QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Portuguese, QLocale::Brazil)}
            << QStringLiteral("pt");
        QTest::newRow("French and German")
            << QList<QLocale>{QLocale(QLocale::French), QLocale(QLocale::German)} << QStringLiteral("en");
    }

    void systemLanguageFollowed()
    {
        QFETCH(QList<QLocale>, preferred);
        QFETCH(QString, language);
        m_app->setSystemPreferredLocales(preferred);
        QCOMPARE(m_app->languageCode(), language);
        QObject *window = loadMain();
        QVERIFY(window);
        QCOMPARE(textOf(window, "sign-in-message") == QStringLiteral("Sign-in is not built yet."),
                 language == QStringLiteral("en"));
    }

private:
    QObject *loadMain()
    {
        QObject *window = m_harness->load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
        if (window && !QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)))
            return nullptr;
        return window;
    }

    static bool isShown(QObject *root, const char *key)
    {
        QQuickItem *item = QmlHarness::find(root, QString::fromLatin1(key));
        return item && item->isVisible() && item->width() > 0 && item->height() > 0;
    }

    static QString textOf(QObject *root, const char *key)
    {
        QQuickItem *item = QmlHarness::find(root, QString::fromLatin1(key));
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(QLatin1String(key));
    }

    QTemporaryDir m_dir;
    std::shared_ptr<velmo::QSettingsPreferencesStore> m_prefs;
    std::unique_ptr<AppSettings> m_settings;
    std::shared_ptr<velmo::LocalStore> m_store;
    std::unique_ptr<VelmoApp> m_app;
    std::unique_ptr<QmlHarness> m_harness;
};

QTEST_MAIN(TestVelmoApp)
#include "tst_velmo_app.moc"
