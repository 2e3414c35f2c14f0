// The server form's view model: the address and token checks, the probe against the server and
// what is stored in each case (against the real local server, and the scriptable one for a server
// that answers 401 to everything or something that is not a Velmo server).

#include "data/auth_api.h"
#include "http_test_server.h"
#include "profile_fixture.h"
#include "server_fixture.h"
#include "setup/setup_model.h"

#include <QSignalSpy>
#include <QTest>

using velmo::SetupModel;
using velmo::test::HttpTestServer;
using velmo::test::Reply;
using velmo::test::ServerFixture;
using velmo::test::SettingsFixture;

// Drives SetupModel as the form would: address and token are set, connectToServer() probes the
// server, and the test then reads the error, the busy flag, the done signal and what the settings
// now hold. Settings are written only after a probe whose outcome is accepted, so most cases
// compare the stored values before and after. Each case has its own SettingsFixture, because the
// model takes its starting values from there.
class TestSetupModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parsed");
        QTest::newRow("http with port") << "http://127.0.0.1:8765"
                                        << "http://127.0.0.1:8765";
        // Surrounding white space, line break included, is cut, but the path and its trailing
        // slash are kept as typed.
        QTest::newRow("surrounding spaces") << "  https://velmo.example.org/api/ \n"
                                            << "https://velmo.example.org/api/";
        QTest::newRow("bare host") << "velmo.example.org"
                                   << "";
        // Without a scheme the text before the colon reads as one, so "localhost:8765" is refused
        // like any scheme other than http and https.
        QTest::newRow("host and port without scheme") << "localhost:8765"
                                                      << "";
        QTest::newRow("other scheme") << "ftp://velmo.example.org"
                                      << "";
        QTest::newRow("scheme without host") << "http://"
                                             << "";
        QTest::newRow("empty") << "   "
                               << "";
    }

    void parsesAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, parsed);
        const std::optional<QUrl> url = SetupModel::parseAddress(text);
        // A refused address comes back as nullopt and is shown as an empty string, which is what
        // the empty cells in the table stand for.
        QCOMPARE(url ? url->toString() : QString(), parsed);
    }

    // The form starts from what is stored, or the default address.
    void initialValues()
    {
        SettingsFixture signedOut;
        SetupModel empty(*signedOut.settings);
        QCOMPARE(empty.address(), velmo::defaultServerUrl().toString());
        QCOMPARE(empty.token(), QString());
        // The token is optional only while signed out, when the address alone is enough to go on
        // to a sign-in. The signed-in half below expects the opposite.
        QVERIFY(empty.tokenOptional());
        QCOMPARE(SetupModel::versionText(), QStringLiteral("Velmo 1.1.0 (2)"));

        SettingsFixture signedIn;
        // The values must be stored before the model is built, since the form is expected to show
        // them right after construction.
        signedIn.signIn(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("tok"));
        SetupModel filled(*signedIn.settings);
        QCOMPARE(filled.address(), QStringLiteral("http://127.0.0.1:9"));
        QCOMPARE(filled.token(), QStringLiteral("tok"));
        QVERIFY(!filled.tokenOptional());
    }

    // Refusals before any request: no address, a bare host, or an empty token while signed in.
    void refusedWithoutContactingTheServer_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("error");
        QTest::newRow("bare host") << false << "127.0.0.1"
                                   << ""
                                   << "Enter the server address";
        QTest::newRow("no address") << true << ""
                                    << "tok"
                                    << "Enter the server address";
        // The word SERVER is replaced in the test by the running server's address, whose port is
        // known only at run time. The address is then valid, so the blank token is the only reason
        // left for refusal.
        QTest::newRow("signed in, empty token") << true << "SERVER"
                                                << "  "
                                                << "Enter the token";
    }

    void refusedWithoutContactingTheServer()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, address);
        QFETCH(QString, token);
        QFETCH(QString, error);
        // This server has no scripted answers; it is there so that its request count can prove
        // that the refusal came before any contact.
        HttpTestServer server;
        SettingsFixture f;
        if (signedIn)
            f.signIn(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("old"));
        SetupModel model(*f.settings);
        model.setAddress(address == QLatin1String("SERVER") ? server.url().toString() : address);
        model.setToken(token);
        QSignalSpy done(&model, &SetupModel::done);
        velmo::waitFor(model.connectToServer());
        QCOMPARE(model.error(), error);
        QVERIFY(!model.busy());
        QCOMPARE(done.size(), 0);
        QCOMPARE(server.requests().size(), 0);
        // A refusal leaves the stored address as it was: the old one when signed in, none when
        // signed out.
        QCOMPARE(f.settings->serverUrl(),
            signedIn ? std::optional(QUrl(QStringLiteral("http://127.0.0.1:9"))) : std::nullopt);
    }

    // Against the real server: a correct token becomes the session (the refresh token is removed);
    // a wrong one is refused and nothing is stored; signed out with no token the address alone is
    // stored because the server wants a sign-in (401).
    void probesTheRealServer()
    {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("setup@example.org"));
        const QUrl address(server.baseUrl());

        SettingsFixture f;
        // An earlier session with a refresh token is stored first, so the blocks below can show
        // when it survives and when it is replaced.
        velmo::waitFor(f.settings->setServer(
            QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("old"), QStringLiteral("refresh")));
        {
            SetupModel model(*f.settings);
            model.setAddress(QStringLiteral(" %1 ").arg(address.toString()));
            model.setToken(QStringLiteral("wrong"));
            QSignalSpy done(&model, &SetupModel::done);
            velmo::waitFor(model.connectToServer());
            QCOMPARE(model.error(), QStringLiteral("Invalid token"));
            QCOMPARE(done.size(), 0);
            // After the wrong token both the old address and the old token are still there. The
            // next block relies on this, as it starts from the same settings.
            QCOMPARE(f.settings->serverUrl(), std::optional(QUrl(QStringLiteral("http://127.0.0.1:9"))));
            QCOMPARE(f.settings->accessToken(), std::optional<QString>(QStringLiteral("old")));
        }
        {
            SetupModel model(*f.settings);
            model.setAddress(address.toString());
            // The token is padded with spaces and must be stored without them, as the comparison
            // with account.access below shows.
            model.setToken(QStringLiteral(" %1 ").arg(account.access));
            QSignalSpy done(&model, &SetupModel::done);
            velmo::waitFor(model.connectToServer());
            QCOMPARE(model.error(), QString());
            QCOMPARE(done.size(), 1);
            QCOMPARE(f.settings->serverUrl(), std::optional(address));
            QCOMPARE(f.settings->accessToken(), std::optional<QString>(account.access));
            // The refresh token belonged to the earlier session. Keeping it beside a newly typed
            // access token would mix two sessions.
            QCOMPARE(f.settings->refreshToken(), std::nullopt);
        }

        SettingsFixture signedOut;
        SetupModel model(*signedOut.settings);
        model.setAddress(address.toString());
        QSignalSpy done(&model, &SetupModel::done);
        // No token was set, so the server answers 401. Signed out, that counts as success: done
        // fires and the address is stored, but the settings are not yet configured because there
        // is no token.
        velmo::waitFor(model.connectToServer());
        QCOMPARE(done.size(), 1);
        QCOMPARE(signedOut.settings->serverUrl(), std::optional(address));
        QVERIFY(!signedOut.settings->isConfigured());
    }

    // Failures that store nothing: an unreachable server, a server error, something that is not a
    // Velmo server.
    void failuresStoreNothing_data()
    {
        QTest::addColumn<int>("answer"); // 0: nobody listens
        QTest::addColumn<QString>("error");
        QTest::newRow("unreachable") << 0 << "No connection to the server. Is Tailscale connected?";
        QTest::newRow("server error") << 503 << "Could not complete. Try again.";
        QTest::newRow("not a Velmo server") << 200 << "Could not complete. Try again.";
    }

    void failuresStoreNothing()
    {
        QFETCH(int, answer);
        QFETCH(QString, error);
        auto server = std::make_unique<HttpTestServer>();
        // The probe is a GET of /articles. For the row with 200 it gets an HTML page, so the
        // status alone must not be accepted as proof of a Velmo server.
        server->on("GET", QStringLiteral("/articles"),
            answer == 200 ? Reply::text(200, "<html>hello</html>", "text/html") : Reply::empty(answer));
        const QUrl address = server->url();
        // The address is read while the server is alive and the server is then destroyed, which
        // leaves a well-formed address with nobody listening.
        if (answer == 0)
            server.reset();
        SettingsFixture f;
        SetupModel model(*f.settings);
        model.setAddress(address.toString());
        QSignalSpy done(&model, &SetupModel::done);
        QSignalSpy state(&model, &SetupModel::stateChanged);
        velmo::waitFor(model.connectToServer());
        QCOMPARE(model.error(), error);
        QVERIFY(!model.busy());
        QVERIFY(state.size() >= 2); // busy, then the outcome
        QCOMPARE(done.size(), 0);
        QCOMPARE(f.settings->serverUrl(), std::nullopt);
    }

    // The form goes away while the probe runs: the connection is still stored, nothing else happens.
    void formGoneDuringTheProbe()
    {
        HttpTestServer server;
        // The delay holds the answer back for 100 ms so that the model can be destroyed while its
        // probe is still waiting.
        server.on("GET", QStringLiteral("/articles"),
            Reply::json(200, velmo::Json::array()).withDelay(std::chrono::milliseconds(100)));
        SettingsFixture f;
        auto model = std::make_unique<SetupModel>(*f.settings);
        model->setAddress(server.url().toString());
        model->setToken(QStringLiteral("typed"));
        model->requestConnect();
        QVERIFY(model->busy());
        // The model may go only after the request has reached the server; this wait fixes that
        // order, so the test covers a running probe and not one that was never sent.
        QVERIFY(server.waitForRequests(1));
        QCOMPARE(server.requests().first().header("authorization"), QByteArray("Bearer typed"));
        model.reset();
        // With the model gone there is no task or signal to wait for, so the settings are polled
        // until the typed token appears. They are declared before the model and outlive it.
        QTRY_COMPARE(f.settings->accessToken(), std::optional<QString>(QStringLiteral("typed")));
    }
};

// The probe's network replies and the polling above need the event loop of the application object
// created here.
QTEST_MAIN(TestSetupModel)
#include "tst_setup_model.moc"
