// The terms screen's and the legal index's view models: the two cases of the terms screen, the
// version shown and sent, the acceptance through the real server (with a newer terms version in
// force), its errors, an acceptance that ends after the screen is gone, and the accepted-on line.

#include "app/messages.h"
#include "http_test_server.h"
#include "legal/legal_links.h"
#include "legal/terms_accept_model.h"
#include "legal_index_model.h"
#include "profile_fixture.h"
#include "recording_launcher.h"
#include "server_fixture.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

using velmo::LegalIndexModel;
using velmo::MeProfile;
using velmo::TermsAcceptModel;
using velmo::test::HttpTestServer;
using velmo::test::Reply;
using velmo::test::ServerFixture;
using velmo::test::SettingsFixture;

using velmo::test::RecordingLauncher;

namespace {

// Tests the terms screen's model and the legal index's model on top of real settings, with a
// recording launcher in place of the browser. Acceptance runs against the real server for the full
// round trip, and against a scripted one for errors and for an answer that arrives late. The
// profile built here decides which case the terms model shows, and an accepted version flows from
// the server's answer into the settings, where the index model reads it. The launcher is installed
// globally before each test and removed afterwards, so tests do not see one another's opened
// links.
MeProfile profile(std::optional<QString> accepted, std::optional<QString> version)
{
    MeProfile p;
    p.id = QStringLiteral("u1");
    p.name = QStringLiteral("Ana Lima");
    p.email = QStringLiteral("ana@example.org");
    p.termsAcceptedVersion = std::move(accepted);
    p.termsVersion = std::move(version);
    p.termsRequired = true;
    return p;
}

// Builds the time from local wall-clock parts. The formatter is expected to give the same parts
// back, so the expected texts hold in whatever time zone the tests run.
qint64 localMs(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime).toMSecsSinceEpoch();
}

} // namespace

class TestLegalModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        velmo::setUrlLauncher(&m_launcher);
        // The launcher is one member shared by all tests, and openingDocuments leaves it failing
        // and with recorded links, so both are reset here.
        m_launcher.opened.clear();
        m_launcher.works = true;
    }

    // The global pointer refers to a member of this test object and must not outlast it.
    void cleanup() { velmo::setUrlLauncher(nullptr); }

    void termsCases_data()
    {
        QTest::addColumn<std::optional<QString>>("accepted");
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("shown");
        QTest::newRow("first acceptance")
            << std::optional<QString>() << std::optional<QString>(QStringLiteral("2027-01")) << true << "2027-01";
        QTest::newRow("new version") << std::optional<QString>(QStringLiteral("2026-11"))
                                     << std::optional<QString>(QStringLiteral("2027-01")) << false << "2027-01";
        // With no version from the server the model falls back to 2026-11, the same value that
        // LegalIndexModel::documentVersion() gives.
        QTest::newRow("server names no version")
            << std::optional<QString>() << std::optional<QString>() << true << "2026-11";
    }

    void termsCases()
    {
        QFETCH(std::optional<QString>, accepted);
        QFETCH(std::optional<QString>, version);
        QFETCH(bool, first);
        QFETCH(QString, shown);
        SettingsFixture f;
        TermsAcceptModel model(*f.settings, profile(accepted, version));
        QCOMPARE(model.firstAcceptance(), first);
        QCOMPARE(model.version(), shown);
        QCOMPARE(model.name(), QStringLiteral("Ana Lima"));
        QCOMPARE(model.email(), QStringLiteral("ana@example.org"));
        QVERIFY(!model.canAccept());
        model.setAccepted(true);
        QVERIFY(model.canAccept());
    }

    // A newer version in force on the real server: the profile asks again, the acceptance sends
    // that version, is mirrored into the settings and lets the library show.
    void acceptsOnTheRealServer()
    {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("terms@example.org"));
        // The account signs up before the restart, under the earlier terms. Raising the version
        // afterwards is what makes /me ask again, and why firstAcceptance() is false below.
        server.restart([](velmo::server::ServerConfig &config) { config.termsVersion = QStringLiteral("2027-01"); });
        const velmo::Json me = server.get(QStringLiteral("/me"), account.access).json();
        QCOMPARE(me["terms_required"].get<bool>(), true);
        SettingsFixture f;
        f.signIn(QUrl(server.baseUrl()), account.access);
        TermsAcceptModel model(*f.settings, MeProfile::fromJson(me));
        QVERIFY(!model.firstAcceptance());
        QCOMPARE(model.version(), QStringLiteral("2027-01"));

        QSignalSpy accepted(&model, &TermsAcceptModel::termsAccepted);
        model.setAccepted(true);
        model.requestAccept();
        // The request is already marked busy when requestAccept() returns. These checks run before
        // the event loop turns, so the answer cannot have been handled yet.
        QVERIFY(model.busy());
        QVERIFY(!model.canAccept());
        model.setAccepted(false); // the box is disabled while the request runs
        QVERIFY(model.accepted());
        QTRY_COMPARE(accepted.size(), 1);
        QVERIFY(!model.busy());
        QCOMPARE(model.error(), QString());
        QCOMPARE(f.settings->termsAcceptedVersion(), std::optional<QString>(QStringLiteral("2027-01")));
        QVERIFY(f.settings->termsAcceptedAt().has_value());
        // A fresh request to the server shows that it recorded the acceptance itself, beyond the
        // copy kept in the settings.
        QCOMPARE(server.get(QStringLiteral("/me"), account.access).json()["terms_required"].get<bool>(), false);
    }

    void acceptanceErrors_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("server code") << 401 << QByteArray(R"({"detail":"unauthorized"})") << "Unauthorized";
        QTest::newRow("server error") << 500 << QByteArray("oops") << "Could not complete. Try again.";
        // A 200 status alone does not count as acceptance: this body has an id but no accepted
        // version, so the model reports an error and emits no signal.
        QTest::newRow("answer of the wrong shape")
            << 200 << QByteArray(R"({"id":"u1"})") << "Could not record your acceptance. Try again.";
    }

    void acceptanceErrors()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        HttpTestServer server;
        server.on("POST", QStringLiteral("/me/terms"), Reply::text(status, body, "application/json"));
        SettingsFixture f;
        f.signIn(server.url(), QStringLiteral("tok"));
        TermsAcceptModel model(*f.settings, profile(std::nullopt, std::nullopt));
        QSignalSpy accepted(&model, &TermsAcceptModel::termsAccepted);
        model.setAccepted(true);
        // Waiting on accept() itself means the request has finished, so the error and the absent
        // signal can be checked without polling.
        velmo::waitFor(model.accept());
        QCOMPARE(model.error(), error);
        QVERIFY(!model.busy());
        QCOMPARE(accepted.size(), 0);
        // The profile names no version, so the fallback 2026-11 is what goes out in the body.
        QCOMPARE_JSON(server.requests().first().json(), (velmo::Json{{"version", "2026-11"}}));
        QCOMPARE(server.requests().first().header("authorization"), QByteArray("Bearer tok"));
    }

    // Without a session nothing is sent.
    void noSessionSendsNothing()
    {
        SettingsFixture f;
        TermsAcceptModel model(*f.settings, profile(std::nullopt, std::nullopt));
        model.setAccepted(true);
        velmo::waitFor(model.accept());
        QVERIFY(!model.busy());
        QCOMPARE(model.error(), QString());
    }

    // The screen is gone when the server answers: the acceptance is still mirrored, no signal.
    void screenGoneBeforeTheAnswer()
    {
        HttpTestServer server;
        velmo::Json answer{{"id", "u1"}, {"email", "ana@example.org"}, {"name", "Ana"},
            {"terms_accepted_version", "2026-11"}, {"terms_accepted_at", 1772700000000}};
        // The delay leaves time to destroy the model while its request is still running.
        server.on(
            "POST", QStringLiteral("/me/terms"), Reply::json(200, answer).withDelay(std::chrono::milliseconds(100)));
        SettingsFixture f;
        f.signIn(server.url(), QStringLiteral("tok"));
        auto model = std::make_unique<TermsAcceptModel>(*f.settings, profile(std::nullopt, std::nullopt));
        // A plain counter outside the model can still be read after the model is destroyed.
        int emitted = 0;
        connect(model.get(), &TermsAcceptModel::termsAccepted, this, [&] { ++emitted; });
        model->setAccepted(true);
        model->requestAccept();
        // The request has to reach the server before the model goes, otherwise the test would not
        // cover an answer to a request already sent.
        QVERIFY(server.waitForRequests(1));
        model.reset();
        QTRY_COMPARE(f.settings->termsAcceptedVersion(), std::optional<QString>(QStringLiteral("2026-11")));
        // Checked only after the settings have changed, when the answer is known to have been
        // processed.
        QCOMPARE(emitted, 0);
    }

    void openingDocuments()
    {
        SettingsFixture f;
        TermsAcceptModel model(*f.settings, profile(std::nullopt, std::nullopt));
        model.openTerms();
        model.openPrivacy();
        QCOMPARE(m_launcher.opened,
            (QList<QUrl>{
                velmo::legalDocUrl(velmo::LegalDocKind::terms), velmo::legalDocUrl(velmo::LegalDocKind::privacy)}));
        QCOMPARE(model.error(), QString());
        // From here on the launcher reports failure. The terms model puts this in its own error
        // property, while the index model shows a message.
        m_launcher.works = false;
        model.openTerms();
        QCOMPARE(model.error(), QStringLiteral("Could not open the browser."));

        LegalIndexModel legal(*f.settings);
        // The placeholder replaces whatever was shown before, so the text compared next can only
        // come from this call.
        velmo::Messages::instance()->show(QStringLiteral("-"));
        legal.openPrivacy();
        QCOMPARE(velmo::Messages::instance()->last(), QStringLiteral("Could not open the browser."));
        velmo::Messages::instance()->show(QStringLiteral("-"));
        legal.openContact();
        QCOMPARE(m_launcher.opened.last(), velmo::supportMailUrl());
        // The launcher still fails here, yet the placeholder remains: the contact link was tried,
        // and its failure shows no message.
        QCOMPARE(velmo::Messages::instance()->last(), QStringLiteral("-"));
    }

    void acceptedOnFormat_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("shown");
        QTest::newRow("5 March 2026, 09:07") << localMs(2026, 3, 5, 9, 7) << "05/03/2026, 09:07";
        QTest::newRow("afternoon") << localMs(2026, 12, 31, 23, 59) << "31/12/2026, 23:59";
        // Day, month, hour and minute are padded to two digits, but the year is not padded to
        // four, so 999 stays 999.
        QTest::newRow("year unpadded") << localMs(999, 1, 2, 0, 0) << "02/01/999, 00:00";
    }

    void acceptedOnFormat()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, shown);
        QCOMPARE(velmo::formatAcceptedAt(ms), shown);
    }

    // The card shows the date only when both a version and a time are stored.
    void acceptedCard()
    {
        SettingsFixture f;
        LegalIndexModel legal(*f.settings);
        QCOMPARE(legal.acceptedVersion(), QString());
        QCOMPARE(legal.acceptedAt(), QString());

        MeProfile p = profile(std::nullopt, std::nullopt);
        // A time without a version is the half-filled case: the card must keep the date empty
        // until the second applyProfile() adds the version.
        p.termsAcceptedAt = localMs(2026, 3, 5, 9, 7);
        f.settings->applyProfile(p);
        QCOMPARE(legal.acceptedAt(), QString());

        QSignalSpy changed(&legal, &LegalIndexModel::changed);
        p.termsAcceptedVersion = QStringLiteral("2026-11");
        f.settings->applyProfile(p);
        // The spy starts after the first applyProfile(), so it counts only the second. The number
        // of notifications per profile is left open, and at least one is enough.
        QVERIFY(changed.size() >= 1);
        QCOMPARE(legal.acceptedVersion(), QStringLiteral("2026-11"));
        QCOMPARE(legal.acceptedAt(), QStringLiteral("05/03/2026, 09:07"));
        QCOMPARE(LegalIndexModel::documentVersion(), QStringLiteral("2026-11"));
        QCOMPARE(LegalIndexModel::siteHost(), velmo::productSiteHost());
    }

private:
    RecordingLauncher m_launcher;
};

QTEST_MAIN(TestLegalModels)
#include "tst_legal_models.moc"
