// The profile area's QML, loaded offscreen (any QML warning fails) and driven through its keys:
// the sources screen and how it opens, the server form storing a new address on the real server,
// the legal index, and the profile screen in both layouts with its dialogs - and, in the main
// window against the real server, the profile of the signed-in account and sign-out.

#include "app/velmo_app.h"
#include "data/auth_api.h"
#include "data/local_store.h"
#include "http_test_server.h"
#include "legal/legal_links.h"
#include "profile_fixture.h"
#include "qml_harness.h"
#include "recording_launcher.h"
#include "server_fixture.h"
#include "velmo_theme.h"

#include <QDateTime>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using velmo::VelmoApp;
using velmo::test::QmlHarness;
using velmo::test::ServerFixture;

using velmo::test::RecordingLauncher;

namespace {

bool isShown(QObject *root, const QString &key)
{
    QQuickItem *item = QmlHarness::find(root, key);
    return item && item->isVisible() && item->width() > 0 && item->height() > 0;
}

QString textOf(QObject *root, const QString &key)
{
    QQuickItem *item = QmlHarness::find(root, key);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(key);
}

// Clicks the item with `key` once it is laid out inside its window (a screen that just appeared
// may still be placing its content).
void tap(QObject *root, const QString &key)
{
    QQuickItem *item = nullptr;
    const auto placed = [&] {
        item = QmlHarness::find(root, key);
        if (!item || !item->isVisible() || item->width() <= 0 || !item->window())
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        return QRectF(QPointF(0, 0), item->window()->size()).contains(centre);
    };
    QTRY_VERIFY2(placed(), qPrintable(key));
    QmlHarness::click(item);
}

// Types ASCII text into the window's focused item, key by key.
void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// Replaces the text of a field as a user would: focus, select all, type.
void typeInto(QQuickItem *field, const QString &text)
{
    QVERIFY(field);
    QmlHarness::click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keySequence(field->window(), QKeySequence::SelectAll);
    QTest::keyClick(field->window(), Qt::Key_Backspace);
    typeText(field->window(), text);
}

} // namespace

class TestProfileScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        velmo::VelmoTheme::loadFonts();
        velmo::VelmoTheme::instance()->setAnimationDuration(0);
    }

    void init()
    {
        m_fixture = std::make_unique<velmo::test::SettingsFixture>();
        m_store = std::make_shared<velmo::LocalStore>(m_fixture->dir.filePath(QStringLiteral("library")));
        m_app = std::make_unique<VelmoApp>(*m_fixture->settings, m_store);
        m_harness = std::make_unique<QmlHarness>();
        velmo::setUrlLauncher(&m_launcher);
        m_launcher.opened.clear();
    }

    void cleanup()
    {
        // Everything is torn down before the warnings are checked, so that a failing check cannot
        // leave this test's application root alive into the next test.
        const QStringList warnings = m_harness ? m_harness->takeWarnings() : QStringList();
        m_harness.reset();
        m_app.reset();
        m_store.reset();
        m_fixture.reset();
        velmo::setUrlLauncher(nullptr);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // The switches follow and change the settings; the only enabled source cannot be switched off.
    void sourcesScreenSwitches()
    {
        QObject *window = show("SourcesScreen { anchors.fill: parent }", 420);
        QVERIFY(window);
        QQuickItem *arxiv = QmlHarness::find(window, QStringLiteral("source-arxiv"));
        QVERIFY(arxiv);
        QVERIFY(arxiv->property("checked").toBool());
        QVERIFY(!QmlHarness::find(window, QStringLiteral("source-semanticscholar"))->property("checked").toBool());

        for (const char *key : {"source-openalex", "source-crossref"})
            tap(window, QString::fromLatin1(key));
        QCOMPARE(settings().enabledSources(), QSet<QString>{QStringLiteral("arxiv")});
        arxiv = QmlHarness::find(window, QStringLiteral("source-arxiv"));
        QVERIFY(!arxiv->isEnabled());
        QmlHarness::click(arxiv);
        QCOMPARE(settings().enabledSources(), QSet<QString>{QStringLiteral("arxiv")});
        QVERIFY(QmlHarness::find(window, QStringLiteral("source-arxiv"))->property("checked").toBool());

        tap(window, QStringLiteral("source-semanticscholar"));
        QVERIFY(QmlHarness::find(window, QStringLiteral("source-arxiv"))->isEnabled());
        QCOMPARE(settings().enabledSources().size(), 2);
        QmlHarness::saveShot(window, QStringLiteral("sources-page"));
    }

    // 999 pixels open the page "sources" on the navigator, 1000 a dialog.
    void sourcesOpenAsDialogOrPage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("999") << 999 << false;
        QTest::newRow("1000") << 1000 << true;
    }

    void sourcesOpenAsDialogOrPage()
    {
        QFETCH(int, width);
        QFETCH(bool, dialog);
        QObject *window = show("StackView { id: nav; objectName: \"nav\"; anchors.fill: parent; initialItem: Item {}\n"
                               "  SourcesOpener { id: opener; objectName: \"opener\"; navigator: nav } }",
            width);
        QVERIFY(window);
        QQuickItem *opener = QmlHarness::find(window, QStringLiteral("opener"));
        QVERIFY(QMetaObject::invokeMethod(opener, "open"));
        QQuickItem *nav = QmlHarness::find(window, QStringLiteral("nav"));
        if (dialog) {
            QTRY_VERIFY(isShown(window, QStringLiteral("sources-dialog")));
            QCOMPARE(nav->property("depth").toInt(), 1);
            QQuickItem *popup = QmlHarness::find(window, QStringLiteral("sources-dialog"));
            QCOMPARE(popup->width(), 560.0);
            QCOMPARE(popup->height(), 820 * 0.8);
            QmlHarness::saveShot(window, QStringLiteral("sources-dialog"));
            tap(window, QStringLiteral("sources-close"));
            QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("sources-dialog")));
        } else {
            QCOMPARE(nav->property("depth").toInt(), 2);
            QTRY_VERIFY(isShown(window, QStringLiteral("sources")));
            QTRY_VERIFY(!nav->property("busy").toBool());
            QVERIFY(!QmlHarness::find(window, QStringLiteral("sources-dialog")));
            tap(window, QStringLiteral("back-button"));
            QTRY_COMPARE(nav->property("depth").toInt(), 1);
        }
    }

    // Signed out, against the real server: a bare host is refused; the server's address is stored
    // and the page closes (the server wants a sign-in, the token stays optional).
    void setupFormStoresANewAddress()
    {
        ServerFixture server;
        QObject *window = show("Item { anchors.fill: parent; property int backs: 0\n"
                               "  SetupScreen { anchors.fill: parent; onBack: parent.backs++ } }",
            420);
        QVERIFY(window);
        QCOMPARE(textOf(window, QStringLiteral("url")), velmo::defaultServerUrl().toString());
        QVERIFY(isShown(window, QStringLiteral("token-help")));
        QCOMPARE(textOf(window, QStringLiteral("setup-version")), QStringLiteral("Velmo 1.1.0 (2)"));

        typeInto(QmlHarness::find(window, QStringLiteral("url")), QStringLiteral("example.org"));
        tap(window, QStringLiteral("setup-connect"));
        QTRY_COMPARE(textOf(window, QStringLiteral("setup-error")), QStringLiteral("Enter the server address"));

        typeInto(QmlHarness::find(window, QStringLiteral("url")), QStringLiteral("  %1 ").arg(server.baseUrl()));
        tap(window, QStringLiteral("setup-connect"));
        QQuickItem *host = QmlHarness::windowOf(window)->contentItem()->childItems().first();
        QTRY_COMPARE(host->property("backs").toInt(), 1);
        QCOMPARE(settings().serverUrl(), std::optional(QUrl(server.baseUrl())));
        QVERIFY(!settings().isConfigured());
    }

    void legalIndex()
    {
        velmo::MeProfile profile;
        profile.id = QStringLiteral("u1");
        profile.termsAcceptedVersion = QStringLiteral("2026-11");
        profile.termsAcceptedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 7), Qt::LocalTime).toMSecsSinceEpoch();
        settings().applyProfile(profile);
        QObject *window = show("LegalIndexScreen { anchors.fill: parent }", 420);
        QVERIFY(window);
        QVERIFY(isShown(window, QStringLiteral("legal-accepted-card")));
        QCOMPARE(textOf(window, QStringLiteral("legal-accepted-version")), QStringLiteral("2026-11"));
        QCOMPARE(textOf(window, QStringLiteral("legal-accepted-at")), QStringLiteral("Accepted on 05/03/2026, 09:07"));
        QVERIFY(textOf(window, QStringLiteral("legal-intro")).contains(velmo::productSiteHost()));
        tap(window, QStringLiteral("legal-open-terms"));
        tap(window, QStringLiteral("legal-contact"));
        QCOMPARE(
            m_launcher.opened, (QList<QUrl>{velmo::legalDocUrl(velmo::LegalDocKind::terms), velmo::supportMailUrl()}));

        // In Portuguese, without an accepted version: no date line.
        profile.termsAcceptedVersion.reset();
        settings().applyProfile(profile);
        settings().setAppLocale(QStringLiteral("pt"));
        QTRY_COMPARE(textOf(window, QStringLiteral("legal-accepted-version")), QStringLiteral("Ainda não aceita"));
        QVERIFY(!isShown(window, QStringLiteral("legal-accepted-at")));
    }

    // Wide: two columns with the version in its card; narrow: one column with the version line.
    // The server button opens the form as a dialog on wide windows and as the "setup" page below.
    void profileLayouts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("wide") << 1280 << true;
        QTest::newRow("narrow") << 420 << false;
    }

    void profileLayouts()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QObject *window = show("StackView { id: nav; objectName: \"nav\"; anchors.fill: parent\n"
                               "  initialItem: ProfileScreen { navigator: nav } }",
            width);
        QVERIFY(window);
        QTRY_COMPARE(textOf(window, QStringLiteral("profile-name")), QStringLiteral("—"));
        QVERIFY(isShown(window, QStringLiteral("profile-avatar")));
        QCOMPARE(isShown(window, QStringLiteral("profile-version-card")), wide);
        QCOMPARE(isShown(window, QStringLiteral("profile-version")), !wide);
        QVERIFY(!isShown(window, QStringLiteral("profile-plan")));
        QCOMPARE(textOf(window, QStringLiteral("profile-sources-value")), QStringLiteral("3 active"));

        tap(window, QStringLiteral("profile-server"));
        if (wide) {
            QTRY_VERIFY(isShown(window, QStringLiteral("server-dialog")));
            QVERIFY(isShown(window, QStringLiteral("url")));
            tap(window, QStringLiteral("server-dialog-close"));
            QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("server-dialog")));
        } else {
            QTRY_VERIFY(isShown(window, QStringLiteral("setup")));
            QCOMPARE(QmlHarness::find(window, QStringLiteral("nav"))->property("depth").toInt(), 2);
        }
    }

    // Theme toggle, language sheet, and the legal index pushed from the profile.
    void profilePreferences()
    {
        QObject *window = show("StackView { id: nav; objectName: \"nav\"; anchors.fill: parent\n"
                               "  initialItem: ProfileScreen { navigator: nav } }",
            420);
        QVERIFY(window);
        QCOMPARE(settings().appTheme(), velmo::AppTheme::system);
        QVERIFY(!isShown(window, QStringLiteral("theme-selection")));
        tap(window, QStringLiteral("theme-dark"));
        QCOMPARE(settings().appTheme(), velmo::AppTheme::dark);
        QVERIFY(isShown(window, QStringLiteral("theme-selection")));

        tap(window, QStringLiteral("profile-language"));
        QTRY_VERIFY(isShown(window, QStringLiteral("language-sheet")));
        tap(window, QStringLiteral("language-pt"));
        QCOMPARE(settings().appLocale(), std::optional<QString>(QStringLiteral("pt")));
        QTRY_COMPARE(textOf(window, QStringLiteral("profile-language-value")), QStringLiteral("Português"));
        QTRY_VERIFY(!isShown(window, QStringLiteral("language-sheet")));

        tap(window, QStringLiteral("profile-legal"));
        QTRY_VERIFY(isShown(window, QStringLiteral("legal-index")));
    }

    // A dismissed confirmation signs nothing out; the password dialog deletes the account on the
    // real server, which ends the session.
    void deletionThroughTheDialogs()
    {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("gone@example.org"));
        velmo::waitFor(settings().setServer(QUrl(server.baseUrl()), account.access));
        QObject *window = show("ProfileScreen { anchors.fill: parent }", 1280);
        QVERIFY(window);
        QTRY_COMPARE(textOf(window, QStringLiteral("profile-name")), QStringLiteral("Test Reader"));
        QCOMPARE(textOf(window, QStringLiteral("profile-email")), QStringLiteral("gone@example.org"));

        tap(window, QStringLiteral("profile-sign-out"));
        QTRY_VERIFY(isShown(window, QStringLiteral("confirm-dialog")));
        QCOMPARE(textOf(window, QStringLiteral("confirm-title")), QStringLiteral("Sign out?"));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Escape);
        QTRY_VERIFY(!isShown(window, QStringLiteral("confirm-dialog")));
        QVERIFY(settings().isConfigured());

        tap(window, QStringLiteral("profile-delete"));
        QTRY_VERIFY(isShown(window, QStringLiteral("confirm-yes")));
        QCOMPARE(textOf(window, QStringLiteral("confirm-title")), QStringLiteral("Delete account?"));
        tap(window, QStringLiteral("confirm-yes"));
        QTRY_VERIFY(isShown(window, QStringLiteral("password-dialog")));
        QQuickItem *password = QmlHarness::find(window, QStringLiteral("delete-password"));
        QTRY_VERIFY(password->hasActiveFocus());
        typeText(QmlHarness::windowOf(window), account.password);
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Return);
        QTRY_VERIFY(!settings().isConfigured());
        QCOMPARE(server.get(QStringLiteral("/me"), account.access).status, 401);
    }

    // The server is down while the name is edited: the prompt stays open with the typed name and
    // the reason, so the user can try again; Cancel then leaves the name as it was.
    void nameEditFailureKeepsThePrompt()
    {
        settings().preferences().setValue(QStringLiteral("account_name"), QStringLiteral("Ana"));
        velmo::waitFor(settings().setServer(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("tok")));
        QObject *window = show("ProfileScreen { anchors.fill: parent }", 1280);
        QVERIFY(window);
        tap(window, QStringLiteral("profile-edit"));
        QTRY_VERIFY(isShown(window, QStringLiteral("text-prompt")));
        QQuickItem *field = QmlHarness::find(window, QStringLiteral("text-prompt-field"));
        typeInto(field, QStringLiteral("Ana Lima"));
        tap(window, QStringLiteral("text-prompt-save"));
        QTRY_VERIFY(isShown(window, QStringLiteral("text-prompt-error")));
        QCOMPARE(textOf(window, QStringLiteral("text-prompt-error")),
                 QStringLiteral("No connection to the server. Is Tailscale connected?"));
        QVERIFY(isShown(window, QStringLiteral("text-prompt")));
        QCOMPARE(field->property("text").toString(), QStringLiteral("Ana Lima"));
        QVERIFY(QmlHarness::find(window, QStringLiteral("text-prompt-save"))->isEnabled());

        // Trying again fails the same way and still keeps everything.
        tap(window, QStringLiteral("text-prompt-save"));
        QTRY_VERIFY(isShown(window, QStringLiteral("text-prompt-error")));
        QVERIFY(isShown(window, QStringLiteral("text-prompt")));

        tap(window, QStringLiteral("text-prompt-cancel"));
        QTRY_VERIFY(!isShown(window, QStringLiteral("text-prompt")));
        QCOMPARE(textOf(window, QStringLiteral("profile-name")), QStringLiteral("Ana"));
        QCOMPARE(settings().accountName(), std::optional<QString>(QStringLiteral("Ana")));
    }

    // The main window against the real server: the profile shows the signed-in account, a new name
    // goes through the text prompt, and sign-out from the profile returns to the sign-in screen.
    void endToEndInTheMainWindow()
    {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("e2e@example.org"));
        QObject *window = m_harness->load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        velmo::waitFor(settings().setServer(QUrl(server.baseUrl()), account.access, account.refresh));
        QTRY_VERIFY(isShown(window, QStringLiteral("app-shell")));
        QQuickItem *shell = QmlHarness::find(window, QStringLiteral("app-shell"));
        QVERIFY(QMetaObject::invokeMethod(shell, "select", Q_ARG(QVariant, 4)));
        QTRY_VERIFY(isShown(window, QStringLiteral("profile-screen")));
        QTRY_COMPARE(textOf(window, QStringLiteral("profile-name")), QStringLiteral("Test Reader"));
        QCOMPARE(textOf(window, QStringLiteral("profile-email")), QStringLiteral("e2e@example.org"));

        tap(window, QStringLiteral("profile-edit"));
        QTRY_VERIFY(isShown(window, QStringLiteral("text-prompt")));
        QQuickItem *field = QmlHarness::find(window, QStringLiteral("text-prompt-field"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("Test Reader"));
        typeInto(field, QStringLiteral("  Ana Lima  "));
        tap(window, QStringLiteral("text-prompt-save"));
        QTRY_COMPARE(textOf(window, QStringLiteral("profile-name")), QStringLiteral("Ana Lima"));
        QCOMPARE(
            QString::fromStdString(server.get(QStringLiteral("/me"), account.access).json()["name"].get<std::string>()),
            QStringLiteral("Ana Lima"));

        // A page pushed in the shell goes back with Backspace, as with its back button (keys
        // reach the window that has the focus, as the user's does).
        tap(window, QStringLiteral("profile-legal"));
        QTRY_VERIFY(isShown(window, QStringLiteral("legal-index")));
        auto *shellNavigator = shell->property("navigator").value<QObject *>();
        QTRY_VERIFY(!shellNavigator->property("busy").toBool());
        QmlHarness::windowOf(window)->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(QmlHarness::windowOf(window)));
        QTest::keyClick(QmlHarness::windowOf(window), Qt::Key_Backspace);
        QTRY_VERIFY(!isShown(window, QStringLiteral("legal-index")));
        QTRY_VERIFY(isShown(window, QStringLiteral("profile-screen")));

        tap(window, QStringLiteral("profile-sign-out"));
        QTRY_VERIFY(isShown(window, QStringLiteral("confirm-yes")));
        tap(window, QStringLiteral("confirm-yes"));
        QTRY_VERIFY_WITH_TIMEOUT(!settings().isConfigured(), 20000);
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("app-shell")));
        QTRY_VERIFY(!isShown(window, QStringLiteral("working-dialog")));
        QCOMPARE(server.get(QStringLiteral("/me"), account.access).status, 401);
    }

    // First acceptance (scripted server): the name and e-mail boxes, the documents open in the
    // browser, the button waits for the tick box, and "Cancel and sign out" ends the session.
    void termsFirstAcceptance()
    {
        velmo::test::HttpTestServer server;
        server.on("GET", QStringLiteral("/me"),
            velmo::test::Reply::json(200,
                velmo::Json{
                    {"id", "u1"}, {"email", "ana@example.org"}, {"name", "Ana Lima"}, {"terms_required", true}}));
        server.on("POST", QStringLiteral("/auth/logout"), velmo::test::Reply::json(200, velmo::Json::object()));
        QObject *window = m_harness->load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        velmo::waitFor(settings().setServer(server.url(), QStringLiteral("tok")));
        QTRY_VERIFY(isShown(window, QStringLiteral("terms-screen")));
        QCOMPARE(textOf(window, QStringLiteral("terms-title")), QStringLiteral("Almost there"));
        QVERIFY(isShown(window, QStringLiteral("terms-name")));
        QVERIFY(isShown(window, QStringLiteral("terms-email")));
        QVERIFY(!isShown(window, QStringLiteral("terms-changes")));
        QCOMPARE(textOf(window, QStringLiteral("terms-sign-out")), QStringLiteral("Cancel and sign out"));

        tap(window, QStringLiteral("terms-open-privacy"));
        QCOMPARE(m_launcher.opened, QList<QUrl>{velmo::legalDocUrl(velmo::LegalDocKind::privacy)});
        QQuickItem *accept = QmlHarness::find(window, QStringLiteral("terms-accept"));
        QVERIFY(!accept->isEnabled());
        tap(window, QStringLiteral("terms-accept-check"));
        QVERIFY(accept->isEnabled());

        tap(window, QStringLiteral("terms-sign-out"));
        QTRY_VERIFY(!settings().isConfigured());
        QTRY_VERIFY(!QmlHarness::find(window, QStringLiteral("terms-screen")));
        QCOMPARE(server.count("POST", QStringLiteral("/me/terms")), 0);
    }

    // A newer version in force on the real server: the changes card, the version in the
    // explanation, and accepting shows the shell.
    void termsNewVersionEndToEnd()
    {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("terms@example.org"));
        server.restart([](velmo::server::ServerConfig &config) { config.termsVersion = QStringLiteral("2027-01"); });
        QObject *window = m_harness->load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)));
        velmo::waitFor(settings().setServer(QUrl(server.baseUrl()), account.access, account.refresh));
        QTRY_VERIFY(isShown(window, QStringLiteral("terms-screen")));
        QCOMPARE(textOf(window, QStringLiteral("terms-title")), QStringLiteral("We updated our terms"));
        QVERIFY(textOf(window, QStringLiteral("terms-explanation")).contains(QStringLiteral("(2027-01)")));
        QVERIFY(isShown(window, QStringLiteral("terms-changes")));
        QVERIFY(!isShown(window, QStringLiteral("terms-name")));
        QCOMPARE(textOf(window, QStringLiteral("terms-sign-out")), QStringLiteral("Sign out"));

        tap(window, QStringLiteral("terms-accept-check"));
        tap(window, QStringLiteral("terms-accept"));
        QTRY_VERIFY(isShown(window, QStringLiteral("app-shell")));
        QCOMPARE(settings().termsAcceptedVersion(), std::optional<QString>(QStringLiteral("2027-01")));
        QCOMPARE(server.get(QStringLiteral("/me"), account.access).json()["terms_required"].get<bool>(), false);
    }

private:
    velmo::AppSettings &settings() { return *m_fixture->settings; }

    // Shows `item` (QML of the Velmo module) in a window `width` wide and 820 high.
    QObject *show(const QByteArray &item, int width)
    {
        const QByteArray qml = "import QtQuick\nimport QtQuick.Controls.Basic\nimport Velmo\n"
                               "Window { width: "
            + QByteArray::number(width)
            + "; height: 820; visible: true\n"
              "  color: VelmoTheme.palette.background\n"
            + item + "\n}\n";
        QObject *window = m_harness->loadSource(qml);
        if (window && !QTest::qWaitForWindowExposed(QmlHarness::windowOf(window)))
            return nullptr;
        return window;
    }

    RecordingLauncher m_launcher;
    std::unique_ptr<velmo::test::SettingsFixture> m_fixture;
    std::shared_ptr<velmo::LocalStore> m_store;
    std::unique_ptr<VelmoApp> m_app;
    std::unique_ptr<QmlHarness> m_harness;
};

QTEST_MAIN(TestProfileScreens)
#include "tst_profile_screens.moc"
