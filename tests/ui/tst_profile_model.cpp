// The profile's view model: the size and count formats, what the plan card shows, the preference
// rows, the profile load and the avatar (with its fallback and refetch), the language choice, the
// name edit, sign-out and account deletion - against the real local server, or the scriptable one
// where the real server cannot answer as needed (an OAuth-only account, a failing server).

#include "app/messages.h"
#include "http_test_server.h"
#include "profile/profile_formats.h"
#include "profile/profile_model.h"
#include "profile_fixture.h"
#include "server_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using velmo::ProfileModel;
using velmo::test::HttpTestServer;
using velmo::test::Reply;
using velmo::test::ServerFixture;
using velmo::test::SettingsFixture;

namespace {

// The profile answer for the scripted server, also used as a ready mirror. It sets a storage quota
// (10 of 100 bytes) and no translation quota; passing false describes an account without a
// password.
velmo::Json meJson(bool hasPassword = true)
{
    return velmo::Json{{"id", "u1"}, {"email", "ana@example.org"}, {"name", "Ana"}, {"has_password", hasPassword},
        {"storage_used_bytes", 10}, {"storage_quota_bytes", 100}};
}

// Encodes a real PNG in memory, so the avatar path gets bytes that decode as an image.
QByteArray pngBytes(QColor colour)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer has to be open for writing before the image is saved into it; otherwise the
    // returned array would stay empty.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The last message reported anywhere in the process, since Messages is one shared instance. A
// result of "-" means that nothing was reported since init().
QString lastMessage()
{
    return velmo::Messages::instance()->last();
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Tests build their own settings and servers, so the message store that init() resets
// is what they share.
class TestProfileModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test and every data row. Without the marker, a message left by an earlier
    // test could satisfy or break a check on lastMessage().
    void init() { velmo::Messages::instance()->show(QStringLiteral("-")); }

    // Units are binary: 1 MB is 1024 * 1024 = 1048576 bytes. Below that the plain byte count
    // shows, megabytes are whole numbers and gigabytes have one decimal.
    void storageSizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0 B");
        QTest::newRow("just under a megabyte") << qint64(1048575) << QStringLiteral("1048575 B");
        QTest::newRow("one megabyte") << qint64(1048576) << QStringLiteral("1 MB");
        QTest::newRow("1.5 MB rounds up") << qint64(1572864) << QStringLiteral("2 MB");
        // The unit is picked before rounding: this is one byte short of a gigabyte, so it stays in
        // megabytes, and 1023.999999 rounds to 1024 instead of turning into "1.0 GB".
        QTest::newRow("just under a gigabyte") << qint64(1073741823) << QStringLiteral("1024 MB");
        QTest::newRow("one gigabyte") << qint64(1073741824) << QStringLiteral("1.0 GB");
        QTest::newRow("five gigabytes") << qint64(5368709120) << QStringLiteral("5.0 GB");
        // 2415919104 / 1073741824 is exactly 2.25, so this row pins halves rounding up. Formatting
        // that rounds exact halves to even would give 2.2.
        QTest::newRow("2.25 GB") << qint64(2415919104) << QStringLiteral("2.3 GB");
    }

    void storageSizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        QCOMPARE(velmo::formatStorageSize(bytes), shown);
    }

    // Counts use decimal steps, unlike the storage sizes: whole thousands from 1000 and millions
    // with one decimal from 1000000.
    void charCounts_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("shown");
        QTest::newRow("999") << qint64(999) << QStringLiteral("999");
        QTest::newRow("1000") << qint64(1000) << QStringLiteral("1k");
        // 1500 / 1000 = 1.5 rounds up to 2k, while 1499 in the next row gives 1.499 and stays at
        // 1k; together they fix the rounding point.
        QTest::newRow("1500 rounds up") << qint64(1500) << QStringLiteral("2k");
        QTest::newRow("1499") << qint64(1499) << QStringLiteral("1k");
        QTest::newRow("one million") << qint64(1000000) << QStringLiteral("1.0M");
        // Exactly 1.25 million, again a half at the last shown digit, which goes up to 1.3.
        QTest::newRow("1 250 000") << qint64(1250000) << QStringLiteral("1.3M");
    }

    void charCounts()
    {
        QFETCH(qint64, count);
        QFETCH(QString, shown);
        QCOMPARE(velmo::formatCharCount(count), shown);
    }

    // Which blocks of the plan card show, their texts, and bars clamped to full.
    void planCard_data()
    {
        QTest::addColumn<qint64>("storageUsed");
        QTest::addColumn<qint64>("storageQuota");
        QTest::addColumn<qint64>("charsUsed");
        QTest::addColumn<qint64>("charsQuota");
        QTest::addColumn<bool>("plan");
        QTest::addColumn<bool>("storage");
        QTest::addColumn<bool>("translation");
        QTest::addColumn<double>("storageFill");
        QTest::newRow("no quotas") << qint64(0) << qint64(0) << qint64(0) << qint64(0) << false << false << false
                                   << 0.0;
        // A quota of 0 hides its block even when something is used: 5 bytes are stored here, yet
        // storage stays hidden and its fill is 0.0, with no division by the zero quota. One
        // visible block is enough to show the card.
        QTest::newRow("translation only")
            << qint64(5) << qint64(0) << qint64(1500) << qint64(100000) << true << false << true << 0.0;
        // 1073741824 / 2147483648 = 0.5. The translation block shows although no characters are
        // used, because visibility follows the quota and not the use.
        QTest::newRow("both, storage half")
            << qint64(1073741824) << qint64(2147483648) << qint64(0) << qint64(10) << true << true << true << 0.5;
        // 300 / 100 would be 3.0; the fraction stops at 1.0 so that the bar cannot run past its
        // end.
        QTest::newRow("used beyond quota")
            << qint64(300) << qint64(100) << qint64(0) << qint64(0) << true << true << false << 1.0;
    }

    void planCard()
    {
        QFETCH(qint64, storageUsed);
        QFETCH(qint64, storageQuota);
        QFETCH(qint64, charsUsed);
        QFETCH(qint64, charsQuota);
        QFETCH(bool, plan);
        QFETCH(bool, storage);
        QFETCH(bool, translation);
        QFETCH(double, storageFill);
        SettingsFixture f;
        velmo::MeProfile profile;
        profile.id = QStringLiteral("u1");
        profile.storageUsedBytes = storageUsed;
        profile.storageQuotaBytes = storageQuota;
        profile.translationUsedChars = charsUsed;
        profile.translationQuotaChars = charsQuota;
        // The profile goes into the settings before the model exists, and start() is not called:
        // the card is drawn from the mirrored values alone, without a server.
        f.settings->applyProfile(profile);
        ProfileModel model(*f.settings);
        QCOMPARE(model.showPlan(), plan);
        QCOMPARE(model.showStorage(), storage);
        QCOMPARE(model.showTranslation(), translation);
        QCOMPARE(model.storageFraction(), storageFill);
        // The texts are checked only on the row that has this quota. The same holds for
        // translation below, where 1500 of 100000 characters reads "2k of 100k".
        if (storageQuota == 2147483648)
            QCOMPARE(model.storageText(), QStringLiteral("1.0 GB of 2.0 GB"));
        if (charsQuota == 100000)
            QCOMPARE(model.translationText(), QStringLiteral("2k of 100k characters"));
    }

    // The preference rows in both languages: the language value, the reference format that follows
    // the effective language, and the count of sources with its plural forms.
    void preferenceRows_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("count");
        const QStringList none;
        // These names have to be among knownSources(), because the test switches on only sources
        // found there; an unknown name would leave the count too low.
        const QStringList one{QStringLiteral("arxiv")};
        const QStringList three{QStringLiteral("openalex"), QStringLiteral("arxiv"), QStringLiteral("crossref")};
        QTest::newRow("en, none") << "en" << none << "English"
                                  << "APA"
                                  << "0 active";
        QTest::newRow("en, one") << "en" << one << "English"
                                 << "APA"
                                 << "1 active";
        QTest::newRow("en, three") << "en" << three << "English"
                                   << "APA"
                                   << "3 active";
        // Zero takes the plural in Portuguese here, "0 ativas"; only a count of one gives "ativa".
        // English has the same word in all its rows, so the plural forms are really tested by the
        // Portuguese ones.
        QTest::newRow("pt, none") << "pt" << none << "Português"
                                  << "ABNT"
                                  << "0 ativas";
        QTest::newRow("pt, one") << "pt" << one << "Português"
                                 << "ABNT"
                                 << "1 ativa";
        QTest::newRow("pt, three") << "pt" << three << "Português"
                                   << "ABNT"
                                   << "3 ativas";
    }

    void preferenceRows()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, sources);
        QFETCH(QString, language);
        QFETCH(QString, format);
        QFETCH(QString, count);
        SettingsFixture f;
        f.settings->setAppLocale(locale);
        // Every known source is set explicitly, on or off, so the result does not depend on which
        // sources are enabled by default.
        for (const QString &source : velmo::AppSettings::knownSources())
            f.settings->setSourceEnabled(source, sources.contains(source));
        ProfileModel model(*f.settings);
        QCOMPARE(model.languageValue(), language);
        QCOMPARE(model.referenceFormat(), format);
        QCOMPARE(model.sourcesValue(), count);
        // The version line is the same in both languages. It is compared as literal text, so this
        // expectation has to move together with the app's version.
        QCOMPARE(ProfileModel::versionText(), QStringLiteral("Velmo 1.1.0 (2)"));
    }

    // Signed in against the real server: the profile is loaded, mirrored, and shown; the avatar
    // the account uploaded is fetched; a new name goes to the server and into the mirror.
    void loadsProfileAndAvatarFromTheServer()
    {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("ana@example.org"));
        // The picture is uploaded before the model starts, so that its first avatar request
        // already finds one.
        QCOMPARE(
            server.request("PUT", QStringLiteral("/me/avatar"), pngBytes(Qt::red), account.access, "image/png").status,
            200);
        SettingsFixture f;
        f.signIn(QUrl(server.baseUrl()), account.access);
        ProfileModel model(*f.settings);
        // A signed-in model counts as loading from construction, before start() is called. Until
        // the profile arrives it shows a placeholder name and an empty address, and the name
        // cannot be edited.
        QVERIFY(model.loading());
        QCOMPARE(model.displayName(), QStringLiteral("Loading…"));
        QCOMPARE(model.email(), QString());
        QVERIFY(!model.canEditName());

        model.start();
        QTRY_VERIFY(!model.loading());
        QCOMPARE(model.displayName(), QStringLiteral("Test Reader"));
        QCOMPARE(model.email(), QStringLiteral("ana@example.org"));
        // The loaded name also has to reach the settings, which is the copy shown later when the
        // server cannot be reached.
        QCOMPARE(f.settings->accountName(), std::optional<QString>(QStringLiteral("Test Reader")));
        QVERIFY(model.showStorage());
        QVERIFY(model.needsPassword());
        // The avatar comes from a request of its own and may finish after the profile, so it needs
        // its own wait.
        QTRY_VERIFY(model.avatarLoaded());
        QVERIFY(model.avatarSource().toString().startsWith(QStringLiteral("data:image/png;base64,")));

        QSignalSpy finished(&model, &ProfileModel::nameEditFinished);
        // The spaces around the name are typed on purpose: the signal, the mirror and the server
        // are all checked, and the last two must hold "Ana Lima" without them.
        velmo::waitFor(model.editName(QStringLiteral("  Ana Lima ")));
        QCOMPARE(finished.count(), 1);
        // The signal's argument is the error sentence for the prompt; an empty one means the name
        // was saved.
        QCOMPARE(finished.at(0).at(0).toString(), QString());
        QCOMPARE(model.displayName(), QStringLiteral("Ana Lima"));
        QCOMPARE(f.settings->accountName(), std::optional<QString>(QStringLiteral("Ana Lima")));
        // Asks the server directly, since the model and the mirror could agree on a name that was
        // never stored there.
        QCOMPARE(
            QString::fromStdString(server.get(QStringLiteral("/me"), account.access).json()["name"].get<std::string>()),
            QStringLiteral("Ana Lima"));
    }

    // No avatar (404), a failing server, or no session: the packaged picture. A new token or
    // another account makes the avatar fetch again.
    void avatarFallbackAndRefetch()
    {
        HttpTestServer server;
        server.on("GET", QStringLiteral("/me"), Reply::json(200, meJson()));
        server.on("GET", QStringLiteral("/me/avatar"), Reply::json(404, {{"detail", "avatar_not_found"}}));
        SettingsFixture f;
        f.signIn(server.url(), QStringLiteral("tok1"));
        ProfileModel model(*f.settings);
        model.start();
        // avatarLoaded() means that the attempt has ended, not that a picture was found: it turns
        // true after the 404 as well.
        QTRY_VERIFY(model.avatarLoaded());
        QCOMPARE(model.avatarSource(), ProfileModel::fallbackAvatar());

        server.on("GET", QStringLiteral("/me/avatar"), Reply::bytes(200, pngBytes(Qt::blue), "image/png"));
        // The new answer is set up first because signing in with another token is what starts the
        // refetch.
        f.signIn(server.url(), QStringLiteral("tok2"));
        // Waits for the data URL instead of avatarLoaded(), which was already true after the 404
        // and could pass before the new picture arrives.
        QTRY_VERIFY(model.avatarSource().scheme() == QLatin1String("data"));
        QCOMPARE(server.requests("GET", QStringLiteral("/me/avatar")).last().header("authorization"),
            QByteArray("Bearer tok2"));
        // The baseline for the next two steps: a font size change must leave it as it is, and
        // another account must raise it by exactly one.
        const int fetches = server.count("GET", QStringLiteral("/me/avatar"));

        // Another setting changes nothing about the picture.
        f.settings->setFontSize(20);
        // An absent request cannot be waited for, so the event loop runs for 50 ms to give an
        // unwanted fetch the time to show up.
        QTest::qWait(50);
        QCOMPARE(server.count("GET", QStringLiteral("/me/avatar")), fetches);

        // Bytes that are no picture, and then a server error: the packaged picture again.
        server.on("GET", QStringLiteral("/me/avatar"), Reply::bytes(200, "not an image", "image/png"));
        // Only the account changes, from u1 to u2; the token stays tok2. That alone has to fetch
        // the avatar again.
        f.settings->applyProfile(
            velmo::MeProfile::fromJson(velmo::Json{{"id", "u2"}, {"email", "b@x.org"}, {"name", "B"}}));
        // The request is awaited before avatarLoaded(), which may still be true from the blue
        // picture.
        QTRY_COMPARE(server.count("GET", QStringLiteral("/me/avatar")), fetches + 1);
        QTRY_VERIFY(model.avatarLoaded());
        // The answer had status 200 and an image content type, so the fallback here depends on the
        // bytes failing to decode.
        QCOMPARE(model.avatarSource(), ProfileModel::fallbackAvatar());
    }

    // Offline: the mirror stays on screen, nothing is reported; without a session nothing is asked.
    void offlineShowsTheMirror()
    {
        SettingsFixture f;
        f.settings->applyProfile(velmo::MeProfile::fromJson(meJson()));
        // Nothing is expected to listen on this local port, so requests fail without a server and
        // without leaving the machine.
        f.signIn(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("tok"));
        ProfileModel model(*f.settings);
        model.start();
        QTRY_VERIFY(!model.loading());
        QTRY_VERIFY(model.avatarLoaded());
        QCOMPARE(model.displayName(), QStringLiteral("Ana"));
        QCOMPARE(model.email(), QStringLiteral("ana@example.org"));
        QCOMPARE(model.avatarSource(), ProfileModel::fallbackAvatar());
        QCOMPARE(lastMessage(), QStringLiteral("-"));
        // The profile did not load, so deletion asks for the password.
        QVERIFY(model.needsPassword());

        SettingsFixture signedOut;
        ProfileModel empty(*signedOut.settings);
        // Without a session start() still has to end the loading state, or the screen would keep
        // its loading text instead of the dash.
        empty.start();
        QTRY_VERIFY(!empty.loading());
        QCOMPARE(empty.displayName(), QStringLiteral("—"));
        QVERIFY(!empty.canEditName());
    }

    // The language already stored does nothing; a new one is stored first and the effective
    // language is sent; System removes the preference and sends the interface's language.
    void languageChoice()
    {
        HttpTestServer server;
        server.on("GET", QStringLiteral("/me"), Reply::json(200, meJson()));
        server.on("PATCH", QStringLiteral("/me"), Reply::json(200, meJson()));
        SettingsFixture f;
        f.signIn(server.url(), QStringLiteral("tok"));
        ProfileModel model(*f.settings);
        // Created after the sign-in, so it counts only the notifications caused by choosing a
        // language.
        QSignalSpy notified(f.settings.get(), &velmo::AppSettings::changed);

        // This does nothing only because the fixture's settings already hold "en"; neither a
        // notification nor a PATCH may follow.
        velmo::waitFor(model.chooseLanguage(QStringLiteral("en")));
        QCOMPARE(notified.size(), 0);
        QCOMPARE(server.count("PATCH", QStringLiteral("/me")), 0);

        velmo::waitFor(model.chooseLanguage(QStringLiteral("pt")));
        QCOMPARE(f.settings->appLocale(), std::optional<QString>(QStringLiteral("pt")));
        QCOMPARE(server.count("PATCH", QStringLiteral("/me")), 1);
        QCOMPARE_JSON(server.requests("PATCH", QStringLiteral("/me")).last().json(), (velmo::Json{{"locale", "pt"}}));

        // The empty string stands for System. The stored preference disappears, but the server
        // still gets a concrete language, never an empty one.
        velmo::waitFor(model.chooseLanguage(QString()));
        QCOMPARE(f.settings->appLocale(), std::nullopt);
        QCOMPARE(server.count("PATCH", QStringLiteral("/me")), 2);
        const velmo::Json sent = server.requests("PATCH", QStringLiteral("/me")).last().json();
        // The interface's language depends on the machine running the test, so either supported
        // value is accepted.
        QVERIFY(sent["locale"] == "en" || sent["locale"] == "pt");
        QCOMPARE(model.languageValue(), QStringLiteral("System"));

        // The server refuses: the choice stays and the refusal is reported.
        server.on("PATCH", QStringLiteral("/me"), Reply::json(400, {{"detail", "invalid_locale"}}));
        velmo::waitFor(model.chooseLanguage(QStringLiteral("en")));
        // The choice is stored before the request goes out and is not rolled back when the server
        // refuses it, so the settings hold "en" although the PATCH failed.
        QCOMPARE(f.settings->appLocale(), std::optional<QString>(QStringLiteral("en")));
        QCOMPARE(lastMessage(), QStringLiteral("Invalid locale"));
    }

    void nameEditFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // A known code in the answer's detail becomes its own sentence; the next row has no such
        // code and falls back to the general one.
        QTest::newRow("server code") << 400 << QByteArray(R"({"detail":"name_required"})") << "Name is required";
        // Status 200 is not enough: this body lacks the id and the address, so it counts as a
        // failed save and must not replace the mirrored profile.
        QTest::newRow("answer of the wrong shape") << 200 << QByteArray(R"({"name":"Ana"})") << "Could not save.";
    }

    void nameEditFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        HttpTestServer server;
        server.on("PATCH", QStringLiteral("/me"), Reply::text(status, body, "application/json"));
        SettingsFixture f;
        // Gives the mirror the name "Ana", so the last check can tell that a failed edit left the
        // old name in place.
        f.settings->applyProfile(velmo::MeProfile::fromJson(meJson()));
        f.signIn(server.url(), QStringLiteral("tok"));
        ProfileModel model(*f.settings);
        QSignalSpy finished(&model, &ProfileModel::nameEditFinished);
        const QString before = lastMessage();
        velmo::waitFor(model.editName(QStringLiteral("New")));
        // The sentence goes to the prompt, which stays open with the typed name; no transient
        // message on top of it.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), message);
        QCOMPARE(lastMessage(), before);
        QCOMPARE(f.settings->accountName(), std::optional<QString>(QStringLiteral("Ana")));
    }

    // Deletion against the real server: a wrong password keeps the user signed in; the right one
    // deletes the account and runs the library's clean-up.
    void deleteWithPassword()
    {
        ServerFixture server;
        const auto account = server.signUp(QStringLiteral("del@example.org"));
        SettingsFixture f;
        f.signIn(QUrl(server.baseUrl()), account.access);
        ProfileModel model(*f.settings);
        int cleanUps = 0;
        // Stands in for the library's clean-up and ends the session as part of it. The sign-out
        // action is left empty because this test does not use it. The lambda captures locals by
        // reference, so they have to outlive the calls made through the model.
        model.setAccountActions({}, [&]() -> QCoro::Task<> {
            ++cleanUps;
            QCoro::Task<> clearing = f.settings->clearSession();
            co_await clearing;
        });
        model.start();
        QTRY_VERIFY(!model.loading());
        QVERIFY(model.needsPassword());

        QSignalSpy working(&model, &ProfileModel::workingChanged);
        // The server is asked first and the clean-up runs only after it agrees. A refused password
        // therefore leaves the counter at 0 and the session in place.
        velmo::waitFor(model.deleteAccount(QStringLiteral("wrong password")));
        QCOMPARE(lastMessage(), QStringLiteral("Incorrect password."));
        QVERIFY(f.settings->isConfigured());
        QCOMPARE(cleanUps, 0);
        QCOMPARE(working.size(), 2); // shown, then closed
        QVERIFY(!model.working());
        // The same token still works, so the refused attempt changed nothing on the server either.
        QCOMPARE(server.get(QStringLiteral("/me"), account.access).status, 200);

        velmo::waitFor(model.deleteAccount(account.password));
        QCOMPARE(cleanUps, 1);
        QVERIFY(!f.settings->isConfigured());
        // After the deletion the old token no longer opens the profile: 401 where the same request
        // gave 200 above.
        QCOMPARE(server.get(QStringLiteral("/me"), account.access).status, 401);
    }

    // An OAuth-only account is deleted without a password ("{}" is sent); when the clean-up fails
    // the session is cleared directly.
    void deleteOAuthOnlyAccount()
    {
        HttpTestServer server;
        server.on("GET", QStringLiteral("/me"), Reply::json(200, meJson(false)));
        server.on("DELETE", QStringLiteral("/me"), Reply::json(200, {{"status", "deleted"}}));
        SettingsFixture f;
        f.signIn(server.url(), QStringLiteral("tok"));
        ProfileModel model(*f.settings);
        model.setAccountActions({}, []() -> QCoro::Task<> {
            // The co_return after the throw is never reached, but it makes the lambda a coroutine.
            // Without it the exception would leave the call itself instead of arriving when the
            // task is awaited.
            throw std::runtime_error("clean-up failed");
            co_return;
        });
        model.start();
        // The profile has to arrive first: until it says otherwise the model assumes a password is
        // needed, and a request without one would send nothing.
        QTRY_VERIFY(!model.loading());
        QVERIFY(!model.needsPassword());

        // Clearing the session notifies once it has finished (the tokens go first): the fixture
        // may only go after that.
        QSignalSpy cleared(f.settings.get(), &velmo::AppSettings::changed);
        // This call returns without a task to wait on, so the outcome is polled below.
        model.requestDeleteAccount(QString());
        QTRY_VERIFY(!f.settings->isConfigured() && cleared.count() > 0);
        QCOMPARE(server.requests("DELETE", QStringLiteral("/me")).size(), 1);
        // The body is compared byte for byte: an empty object, with no password key at all.
        QCOMPARE(server.requests("DELETE", QStringLiteral("/me")).first().body, QByteArray("{}"));
    }

    // A password is needed and none was given: nothing is sent.
    void deleteNeedsThePassword()
    {
        HttpTestServer server;
        SettingsFixture f;
        f.signIn(server.url(), QStringLiteral("tok"));
        ProfileModel model(*f.settings);
        // start() is not called, so the model still assumes that a password is needed, and no
        // profile request can blur the count of zero below.
        model.requestDeleteAccount(QString());
        QTest::qWait(50);
        QCOMPARE(server.requests().size(), 0);
        QVERIFY(!model.working());
    }

    void deleteFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("server error") << 500 << "Could not complete. Try again.";
        // Status 0 is this table's mark for a server that is gone, not an HTTP status.
        QTest::newRow("unreachable") << 0 << "No connection to the server. Is Tailscale connected?";
    }

    void deleteFailures()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        // Held by pointer so that the server can be destroyed in the middle of the test.
        auto server = std::make_unique<HttpTestServer>();
        // The 500 used for status 0 only keeps the reply valid; that row removes the server before
        // anything is asked.
        server->on("DELETE", QStringLiteral("/me"), Reply::json(status ? status : 500, {{"detail", "boom"}}));
        SettingsFixture f;
        f.signIn(server->url(), QStringLiteral("tok"));
        // The server goes only after the sign-in has taken its address, so the model keeps a
        // session that points at a closed port.
        if (status == 0)
            server.reset();
        ProfileModel model(*f.settings);
        velmo::waitFor(model.deleteAccount(QStringLiteral("pw")));
        QCOMPARE(lastMessage(), message);
        // A failed deletion must not end the session, whether the server answered with an error or
        // could not be reached.
        QVERIFY(f.settings->isConfigured());
        QVERIFY(!model.working());
    }

    // Sign-out shows the working state while the library signs out; a failure is reported.
    void signOut()
    {
        SettingsFixture f;
        ProfileModel model(*f.settings);
        bool sawWorking = false;
        model.setAccountActions(
            [&]() -> QCoro::Task<> {
                // Sampled inside the action, because the working state is already over when
                // waitFor() returns.
                sawWorking = model.working() && model.workingText() == QStringLiteral("Signing out…");
                co_return;
            },
            {});
        velmo::waitFor(model.signOut());
        QVERIFY(sawWorking);
        QVERIFY(!model.working());
        QCOMPARE(lastMessage(), QStringLiteral("-"));

        // Replaces the first action with one that fails. The model has to catch the exception,
        // report it and still leave the working state.
        model.setAccountActions(
            []() -> QCoro::Task<> {
                throw std::runtime_error("logout failed");
                co_return;
            },
            {});
        velmo::waitFor(model.signOut());
        QCOMPARE(lastMessage(), QStringLiteral("Could not sign out. Try again."));
        QVERIFY(!model.working());
    }

    // The screen goes away while the profile loads: its late answer changes nothing.
    void screenGoneDuringLoad()
    {
        HttpTestServer server;
        // The 100 ms delay keeps the answer pending long enough for the model to be destroyed
        // first.
        server.on("GET", QStringLiteral("/me"), Reply::json(200, meJson()).withDelay(std::chrono::milliseconds(100)));
        SettingsFixture f;
        f.signIn(server.url(), QStringLiteral("tok"));
        auto model = std::make_unique<ProfileModel>(*f.settings);
        model->start();
        // Makes sure the request has reached the server, so the model goes away with a load under
        // way and not before it began.
        QVERIFY(server.waitForRequests(1));
        model.reset();
        // 250 ms is well beyond the 100 ms delay, so the late answer has had its time to arrive
        // before the mirror is checked.
        QTest::qWait(250);
        // Signing in stored no name, so a value here could only come from the late profile answer.
        QCOMPARE(f.settings->accountName(), std::nullopt);
    }
};

// Supplies main() with the application object and event loop that the waits rely on. Because the
// Q_OBJECT class is defined in this source file, the generated moc code has to be included after
// it, or the program would not link.
QTEST_MAIN(TestProfileModel)
#include "tst_profile_model.moc"
