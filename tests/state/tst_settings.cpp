// AppSettings over a real preferences file and an in-memory secure store that can be told to fail:
// the key table's defaults, clamps and fallbacks, loading with the legacy migration, the token
// writes, the profile mirror and signing out. Tokens must never reach the preferences file or a
// log line, whatever fails.

#include "state/settings.h"

#include "data/auth_api.h"
#include "data/wait.h"
#include "platform/memory_secure_store.h"
#include "platform/qsettings_preferences_store.h"

#include "../platform/message_capture.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using Op = MemorySecureStore::Operation;

namespace {

// Unusual plain ASCII strings, so a hit in the raw file bytes or in a log line can only be the
// token itself.
const QString accessSecret = QStringLiteral("acc-5d1f0e");
const QString refreshSecret = QStringLiteral("ref-9b27c4");
const QUrl server(QStringLiteral("http://127.0.0.1:8765/api/"));

// A table column of strings cannot hold a missing value, so absence is spelled out and stays
// distinct from an empty string.
QString show(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("<none>");
}

// The storage numbers are above the 32-bit range, so a counter that was narrowed on its way to the
// file and back would show. Both terms fields are filled, and a test that needs them absent resets
// them.
MeProfile profile(const QString &id)
{
    MeProfile p;
    p.id = id;
    p.email = id + QStringLiteral("@example.org");
    p.name = QStringLiteral("Ana ") + id;
    p.storageUsedBytes = 5'000'000'000'000;
    p.storageQuotaBytes = 6'000'000'000'000;
    p.translationUsedChars = 1200;
    p.translationQuotaChars = 500000;
    p.termsAcceptedVersion = QStringLiteral("2024-05");
    p.termsAcceptedAt = 1'716'000'000'000;
    return p;
}

} // namespace

// A test usually puts values into the file or the secure store, calls load() and looks at the
// settings, the stored keys and the secure store's log. Calling load() again within a test plays a
// restart: the preferences are opened anew from the file, while the secure store object stays.
class TestSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::shared_ptr<QSettingsPreferencesStore> m_prefs;
    // Kept across the loads of one test, as a system keyring outlives the program. Its log lists
    // the operations in order, and its failure rule can be changed between two loads.
    std::shared_ptr<MemorySecureStore> m_secure;

    [[nodiscard]] QString file() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }

    // Writes values straight into the file, the way an earlier run (or version) left them.
    void seedFile(const QVariantMap &values)
    {
        // QSettings writes its pending values when it is destroyed, so the file is complete when
        // this function returns and load() can open it.
        QSettings raw(file(), QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            raw.setValue(it.key(), it.value());
    }

    // A file that does not exist reads as empty, so a test that stored nothing passes the token
    // check.
    [[nodiscard]] QByteArray fileBytes() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::unique_ptr<AppSettings> load()
    {
        // Leaves the opened store in m_prefs, so tests can look at the raw keys behind the
        // getters. After a second load m_prefs belongs to the new settings and no longer to the
        // old ones.
        m_prefs = QSettingsPreferencesStore::openFile(file());
        return velmo::waitFor(AppSettings::load(m_prefs, m_secure, {}));
    }

    // Everything written so far is on disk.
    void flush() { QVERIFY(velmo::waitFor(m_prefs->flush())); }

    // The capture has to exist before the step under test, since it can only hold the messages
    // logged during its lifetime.
    void verifyNoTokenLeaked(const test::MessageCapture &messages)
    {
        // Preferences are written with a delay. Without the flush a token still waiting to be
        // written would be missed.
        flush();
        for (const QString &secret : {accessSecret, refreshSecret}) {
            QVERIFY2(!fileBytes().contains(secret.toUtf8()), "a token reached the preferences file");
            QVERIFY2(!messages.all().contains(secret), "a token reached a log line");
        }
    }

private Q_SLOTS:
    void init()
    {
        // The old store is let go before its file is removed, so this test does not begin with a
        // store opened on the previous test's values.
        m_prefs.reset();
        QFile::remove(file());
        m_secure = std::make_shared<MemorySecureStore>();
    }

    // ---- key table -------------------------------------------------------------------------

    void defaultsWithNothingStored()
    {
        // Values that can be absent read as nullopt, while counters read as 0 and choices as a
        // fixed default. A caller therefore cannot tell a counter that was not stored from one
        // stored as zero.
        auto s = load();
        QVERIFY(s->secureAvailable());
        QVERIFY(!s->isConfigured());
        QCOMPARE(s->serverUrl(), std::nullopt);
        QCOMPARE(s->accessToken(), std::nullopt);
        QCOMPARE(s->refreshToken(), std::nullopt);
        QCOMPARE(s->accountId(), std::nullopt);
        QCOMPARE(s->accountName(), std::nullopt);
        QCOMPARE(s->accountEmail(), std::nullopt);
        QCOMPARE(s->storageUsedBytes(), 0);
        QCOMPARE(s->storageQuotaBytes(), 0);
        QCOMPARE(s->translationUsedChars(), 0);
        QCOMPARE(s->translationQuotaChars(), 0);
        QCOMPARE(s->termsAcceptedVersion(), std::nullopt);
        QCOMPARE(s->termsAcceptedAt(), std::nullopt);
        QCOMPARE(s->recentSearches(), QStringList());
        QCOMPARE(s->lastWorkId(), std::nullopt);
        // Only three of the known sources are on at first. "semanticscholar" is known too, as the
        // source tests show, but has to be enabled.
        QCOMPARE(s->enabledSources(),
                 (QSet<QString>{QStringLiteral("openalex"), QStringLiteral("arxiv"), QStringLiteral("crossref")}));
        QCOMPARE(s->appLocale(), std::nullopt);
        QCOMPARE(s->appTheme(), AppTheme::system);
        QCOMPARE(s->theme(), ReaderTheme::light);
        QCOMPARE(s->fontFamily(), QStringLiteral("Literata"));
        QCOMPARE(s->fontSize(), 18.0);
        QCOMPARE(s->libraryView(), ShelfView::grid);
        QCOMPARE(s->readTranslated(), false);
        QCOMPARE(s->lastFolder(), std::nullopt);
        // The panel is open by default while readTranslated is false, so an unusable boolean has
        // to fall back to the default of its own key and not to a common false.
        QCOMPARE(s->readerPanelOpen(), true);
    }

    // Values as an earlier run left them in the file (where everything is text), and values
    // that cannot be used, which read as the defaults.
    void storedValuesAndFallbacks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");

        QTest::newRow("server_url") << "server_url" << QVariant("https://velmo.example/api/") << "https://velmo.example/api/";
        // The bracket of the IPv6 address is not closed, so the URL is invalid. It counts as no
        // server, as does the empty text in the next row.
        QTest::newRow("server_url unparsable") << "server_url" << QVariant("http://[::1") << "<none>";
        QTest::newRow("server_url empty") << "server_url" << QVariant("") << "<none>";
        QTest::newRow("font_family Inter") << "font_family" << QVariant("Inter") << "Inter";
        QTest::newRow("font_family other") << "font_family" << QVariant("Comic Sans") << "Literata";
        // Names are compared with case: "inter" is not "Inter" and gives the default font. The
        // "Sepia" row below checks the same for the reader theme.
        QTest::newRow("font_family wrong case") << "font_family" << QVariant("inter") << "Literata";
        QTest::newRow("font_size") << "font_size" << QVariant(22.5) << "22.5";
        QTest::newRow("font_size not a number") << "font_size" << QVariant("big") << "18";
        // A number outside the range is brought to the nearest limit, so 40 reads as 28. Text that
        // is no number gives the default 18 instead, as the row above shows.
        QTest::newRow("font_size out of range") << "font_size" << QVariant(40) << "28";
        QTest::newRow("app_locale pt") << "app_locale" << QVariant("pt") << "pt";
        QTest::newRow("app_locale fr") << "app_locale" << QVariant("fr") << "<none>";
        QTest::newRow("app_theme dark") << "app_theme" << QVariant("dark") << "dark";
        QTest::newRow("app_theme unknown") << "app_theme" << QVariant("neon") << "system";
        QTest::newRow("theme sepia") << "theme" << QVariant("sepia") << "sepia";
        QTest::newRow("theme unknown") << "theme" << QVariant("Sepia") << "light";
        QTest::newRow("library_view collections") << "library_view" << QVariant("collections") << "collections";
        QTest::newRow("library_view unknown") << "library_view" << QVariant("shelf") << "grid";
        QTest::newRow("shelf_sort firstAuthor") << "shelf_sort" << QVariant("firstAuthor") << "firstAuthor";
        QTest::newRow("shelf_sort unknown") << "shelf_sort" << QVariant("author") << "dateAdded";
        QTest::newRow("read_translated") << "read_translated" << QVariant(true) << "true";
        QTest::newRow("read_translated unusable") << "read_translated" << QVariant("maybe") << "false";
        QTest::newRow("last_folder") << "last_folder" << QVariant("/home/ana/Papers") << "/home/ana/Papers";
        QTest::newRow("last_folder empty") << "last_folder" << QVariant("") << "<none>";
        QTest::newRow("reader_panel_open closed") << "reader_panel_open" << QVariant(false) << "false";
        QTest::newRow("reader_panel_open unusable") << "reader_panel_open" << QVariant("maybe") << "true";
        // 5,000,000,000,000 does not fit in 32 bits, so this row fails if the value passes through
        // an int anywhere.
        QTest::newRow("storage_used_bytes 64-bit") << "storage_used_bytes" << QVariant(qint64(5'000'000'000'000))
                                                   << "5000000000000";
        // An unusable counter reads as 0. The acceptance time further down reads as absent,
        // because its getter is optional and 0 would be a real moment.
        QTest::newRow("storage_quota_bytes unusable") << "storage_quota_bytes" << QVariant("lots") << "0";
        QTest::newRow("terms_accepted_at") << "terms_accepted_at" << QVariant(qint64(1'716'000'000'000))
                                           << "1716000000000";
        QTest::newRow("terms_accepted_at unusable") << "terms_accepted_at" << QVariant("yesterday") << "<none>";
        // An INI file separates list entries with commas, and a list of one comes back as plain
        // text. The entry has to return whole and must not be split into "graphene" and "review".
        QTest::newRow("recent_searches one") << "recent_searches" << QVariant(QStringList{"graphene, review"})
                                             << "graphene, review";
        QTest::newRow("search_sources filtered") << "search_sources" << QVariant(QStringList{"arxiv", "unknown"})
                                                 << "arxiv";
        // A stored empty list means that all sources are switched off. It must not be taken for a
        // missing key, which gives the three defaults.
        QTest::newRow("search_sources empty") << "search_sources" << QVariant(QStringList()) << "";
    }

    void storedValuesAndFallbacks()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        seedFile({{key, stored}});
        auto s = load();

        // A row with a new key needs a branch below, otherwise the value stays empty and the
        // comparison says little about the reason. The search_sources rows keep to one source at
        // most, because a QSet has no fixed order and joining several would give a changing text.
        QString actual;
        if (key == QLatin1String("server_url"))
            actual = s->serverUrl() ? s->serverUrl()->toString() : QStringLiteral("<none>");
        else if (key == QLatin1String("font_family"))
            actual = s->fontFamily();
        else if (key == QLatin1String("font_size"))
            actual = QString::number(s->fontSize());
        else if (key == QLatin1String("app_locale"))
            actual = show(s->appLocale());
        else if (key == QLatin1String("app_theme"))
            actual = appThemeName(s->appTheme());
        else if (key == QLatin1String("theme"))
            actual = readerThemeName(s->theme());
        else if (key == QLatin1String("library_view"))
            actual = shelfViewName(s->libraryView());
        else if (key == QLatin1String("shelf_sort"))
            actual = shelfSortName(s->shelfSort());
        else if (key == QLatin1String("read_translated"))
            actual = s->readTranslated() ? QStringLiteral("true") : QStringLiteral("false");
        else if (key == QLatin1String("last_folder"))
            actual = show(s->lastFolder());
        else if (key == QLatin1String("reader_panel_open"))
            actual = s->readerPanelOpen() ? QStringLiteral("true") : QStringLiteral("false");
        else if (key == QLatin1String("storage_used_bytes"))
            actual = QString::number(s->storageUsedBytes());
        else if (key == QLatin1String("storage_quota_bytes"))
            actual = QString::number(s->storageQuotaBytes());
        else if (key == QLatin1String("terms_accepted_at"))
            actual = s->termsAcceptedAt() ? QString::number(*s->termsAcceptedAt()) : QStringLiteral("<none>");
        else if (key == QLatin1String("recent_searches"))
            actual = s->recentSearches().join(QLatin1Char('|'));
        else if (key == QLatin1String("search_sources"))
            actual = QStringList(s->enabledSources().values()).join(QLatin1Char('|'));
        QCOMPARE(actual, expected);

        // Reading never rewrites anything.
        flush();
        QSettings raw(file(), QSettings::IniFormat);
        // Exactly the seeded key may be there: no default was added for another key, and an
        // unusable value was not removed.
        QCOMPARE(raw.allKeys(), QStringList{key});
    }

    // The range is 14 to 28 with both ends allowed. A value inside it, such as 20.5, is kept
    // without rounding.
    void fontSizeIsClamped_data()
    {
        QTest::addColumn<double>("requested");
        QTest::addColumn<double>("stored");
        QTest::newRow("above") << 30.0 << 28.0;
        QTest::newRow("below") << 10.0 << 14.0;
        QTest::newRow("lowest") << 14.0 << 14.0;
        QTest::newRow("highest") << 28.0 << 28.0;
        QTest::newRow("between") << 20.5 << 20.5;
    }

    void fontSizeIsClamped()
    {
        QFETCH(double, requested);
        QFETCH(double, stored);
        auto s = load();
        s->setFontSize(requested);
        // The setter clamps before it stores, so 30 is written as 28. The stored key is read
        // directly because the getter clamps as well and would hide an unclamped value in the
        // file.
        QCOMPARE(m_prefs->getDouble(QStringLiteral("font_size")), stored);
        QCOMPARE(s->fontSize(), stored);
    }

    void appLocaleSetter()
    {
        auto s = load();
        s->setAppLocale(QStringLiteral("pt"));
        QCOMPARE(s->appLocale(), QStringLiteral("pt"));
        // A null string and nullopt both mean following the system, and both remove the key. An
        // empty text must not be left behind as if it were a language.
        s->setAppLocale(QString());
        QVERIFY(!m_prefs->contains(QStringLiteral("app_locale")));
        s->setAppLocale(QStringLiteral("en"));
        s->setAppLocale(std::nullopt);
        QVERIFY(!m_prefs->contains(QStringLiteral("app_locale")));
        QCOMPARE(s->appLocale(), std::nullopt);
    }

    void everySetterNotifies()
    {
        auto s = load();
        // The spy is made after load(), so only the notifications of the setters are counted.
        QSignalSpy spy(s.get(), &AppSettings::changed);
        s->setAppTheme(AppTheme::dark);
        s->setAppLocale(QStringLiteral("en"));
        s->setTheme(ReaderTheme::sepia);
        s->setFontFamily(QStringLiteral("Inter"));
        s->setFontSize(20);
        s->setLibraryView(ShelfView::list);
        s->setReadTranslated(true);
        s->setLastWorkId(QStringLiteral("w1"));
        s->setSourceEnabled(QStringLiteral("arxiv"), false);
        s->addRecentSearch(QStringLiteral("graphene"));
        s->clearRecentSearches();
        s->setLastFolder(QStringLiteral("/srv/papers"));
        s->setShelfSort(ShelfSort::year);
        // Thirteen calls and thirteen signals: each of the setters above notifies once.
        QCOMPARE(spy.count(), 13);
        velmo::waitFor(s->setServerUrl(server));
        velmo::waitFor(s->setServer(server, accessSecret, refreshSecret));
        velmo::waitFor(s->clearSession());
        // The three calls that wait for storage add one signal each, although setServer writes an
        // address and two tokens. Listeners therefore do not get a notification for a half-stored
        // session.
        QCOMPARE(spy.count(), 16);
        // Nothing to remember: no notification.
        s->addRecentSearch(QStringLiteral("   "));
        // The query is blank once trimmed, so nothing is stored and the count stays at 16.
        QCOMPARE(spy.count(), 16);
    }

    void valuesSurviveARestart()
    {
        {
            // The inner block destroys the first settings object, so what the second one returns
            // has to come from the file and the secure store and not from memory.
            auto s = load();
            s->setAppTheme(AppTheme::dark);
            s->setTheme(ReaderTheme::sepia);
            s->setFontFamily(QStringLiteral("Inter"));
            s->setFontSize(21.5);
            s->setLibraryView(ShelfView::collections);
            s->setShelfSort(ShelfSort::lastRead);
            s->setReadTranslated(true);
            s->setReaderPanelOpen(false);
            s->setLastWorkId(QStringLiteral("work-7"));
            s->setLastFolder(QStringLiteral("/srv/papers"));
            s->setSourceEnabled(QStringLiteral("crossref"), false);
            s->addRecentSearch(QStringLiteral("graphene"));
            s->setAppLocale(QStringLiteral("pt"));
            velmo::waitFor(s->setServer(server, accessSecret, refreshSecret));
            // setServer waited for the address to reach the disk.
            QSettings raw(file(), QSettings::IniFormat);
            // No flush comes first, on purpose: once the future of setServer has finished, the
            // address has to be readable.
            QCOMPARE(raw.value(QStringLiteral("server_url")).toString(), server.toString());
        }
        auto s = load();
        QCOMPARE(s->appTheme(), AppTheme::dark);
        QCOMPARE(s->theme(), ReaderTheme::sepia);
        QCOMPARE(s->fontFamily(), QStringLiteral("Inter"));
        QCOMPARE(s->fontSize(), 21.5);
        QCOMPARE(s->libraryView(), ShelfView::collections);
        QCOMPARE(s->shelfSort(), ShelfSort::lastRead);
        QCOMPARE(s->readTranslated(), true);
        QCOMPARE(s->readerPanelOpen(), false);
        QCOMPARE(s->lastWorkId(), QStringLiteral("work-7"));
        QCOMPARE(s->lastFolder(), QStringLiteral("/srv/papers"));
        // Disabling one source of the default set stores the other two, so after the restart the
        // list is read and the defaults no longer apply.
        QCOMPARE(s->enabledSources(), (QSet<QString>{QStringLiteral("openalex"), QStringLiteral("arxiv")}));
        QCOMPARE(s->recentSearches(), QStringList{QStringLiteral("graphene")});
        QCOMPARE(s->appLocale(), QStringLiteral("pt"));
        QCOMPARE(s->serverUrl(), server);
        QVERIFY(s->isConfigured());
        // The tokens come back from the secure store, which is the same object for both loads. The
        // preferences file does not hold them.
        QCOMPARE(s->accessToken(), accessSecret);
        QCOMPARE(s->refreshToken(), refreshSecret);
    }

    // ---- search sources and history ----------------------------------------------------------

    void searchSources_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("enable semanticscholar from default")
            << QVariant() << "semanticscholar" << true
            << QStringList{"openalex", "arxiv", "crossref", "semanticscholar"};
        QTest::newRow("disable arxiv from default") << QVariant() << "arxiv" << false
                                                    << QStringList{"openalex", "crossref"};
        // The stored order is fixed and does not follow the order of enabling: "openalex" is
        // switched on last here and still comes before "crossref".
        QTest::newRow("canonical order kept") << QVariant(QStringList{"crossref"}) << "openalex" << true
                                              << QStringList{"openalex", "crossref"};
        // Unknown ids disappear from the stored list at the next change, while merely reading
        // leaves them in the file.
        QTest::newRow("unknown stored ids dropped") << QVariant(QStringList{"arxiv", "unknown"}) << "crossref" << true
                                                    << QStringList{"arxiv", "crossref"};
        QTest::newRow("empty list stays empty") << QVariant(QStringList()) << "arxiv" << false << QStringList();
        // An id that is not among the known sources is neither added nor an error, and the stored
        // list stays as it was.
        QTest::newRow("unknown source ignored") << QVariant(QStringList{"arxiv"}) << "scholar" << true
                                                << QStringList{"arxiv"};
    }

    void searchSources()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, source);
        QFETCH(bool, enabled);
        QFETCH(QStringList, expected);
        // An invalid QVariant stands for a missing key. Seeding it would create the key and so
        // test another case.
        if (stored.isValid())
            seedFile({{QStringLiteral("search_sources"), stored}});
        auto s = load();
        s->setSourceEnabled(source, enabled);
        // The raw list checks the order, the set below only the members. Both are needed, because
        // enabledSources() gives no order.
        QCOMPARE(m_prefs->getStringList(QStringLiteral("search_sources")), expected);
        QCOMPARE(s->enabledSources(), QSet<QString>(expected.cbegin(), expected.cend()));
        // The list comes back the same after a restart (an empty one too).
        flush();
        // The flush has to come before this load, since the new store reads the file and would
        // miss values still waiting in the old one.
        QCOMPARE(load()->enabledSources(), QSet<QString>(expected.cbegin(), expected.cend()));
    }

    void recentSearches()
    {
        auto s = load();
        s->addRecentSearch(QStringLiteral("graphene"));
        s->addRecentSearch(QStringLiteral("perovskite"));
        s->addRecentSearch(QStringLiteral("  GrapHene  "));
        // The query is trimmed and compared without regard to case. The repeated one replaces the
        // old entry, takes the first place and keeps its latest spelling.
        QCOMPARE(s->recentSearches(), (QStringList{QStringLiteral("GrapHene"), QStringLiteral("perovskite")}));

        s->clearRecentSearches();
        // Eleven queries go into a list of at most ten, so the first one falls out and "query 2"
        // becomes the oldest.
        for (int i = 1; i <= 11; ++i)
            s->addRecentSearch(QStringLiteral("query %1").arg(i));
        QCOMPARE(s->recentSearches().size(), 10);
        QCOMPARE(s->recentSearches().first(), QStringLiteral("query 11"));
        QCOMPARE(s->recentSearches().last(), QStringLiteral("query 2"));

        // Repeating the oldest entry moves it to the front and drops nothing else.
        s->addRecentSearch(QStringLiteral("QUERY 2"));
        // The old "query 2" is taken out before the new spelling goes in, so the count stays at 10
        // and "query 3" is now the last. Trimming before removing the duplicate would give a
        // different list only when the query is not yet in it.
        QCOMPARE(s->recentSearches().size(), 10);
        QCOMPARE(s->recentSearches().first(), QStringLiteral("QUERY 2"));
        QCOMPARE(s->recentSearches().last(), QStringLiteral("query 3"));
    }

    // ---- loading -----------------------------------------------------------------------------

    void loadReadsTheSecureStore()
    {
        // The secure store uses the same two key names as the legacy entries in the preferences
        // file.
        m_secure->values = {{QStringLiteral("token"), accessSecret}, {QStringLiteral("refresh_token"), refreshSecret}};
        seedFile({{QStringLiteral("server_url"), server.toString()}});
        auto s = load();
        QVERIFY(s->secureAvailable());
        QVERIFY(s->isConfigured());
        QCOMPARE(s->accessToken(), accessSecret);
        QCOMPARE(s->refreshToken(), refreshSecret);
        // The whole log is compared: two reads, the access token first, and no write, since there
        // was nothing to migrate.
        QCOMPARE(m_secure->log, (QStringList{QStringLiteral("read token"), QStringLiteral("read refresh_token")}));
    }

    void loadMigratesLegacyTokens()
    {
        // Begins before the load, because the migration is the step that handles both tokens and
        // could log them.
        test::MessageCapture messages;
        seedFile({{QStringLiteral("server_url"), server.toString()},
                  {QStringLiteral("token"), accessSecret},
                  {QStringLiteral("refresh_token"), refreshSecret}});
        auto s = load();
        QVERIFY(s->secureAvailable());
        QCOMPARE(s->accessToken(), accessSecret);
        QCOMPARE(s->refreshToken(), refreshSecret);
        QCOMPARE(m_secure->values.value(QStringLiteral("token")), accessSecret);
        QCOMPARE(m_secure->values.value(QStringLiteral("refresh_token")), refreshSecret);
        // Both reads come before the first write, so migration starts only once it is known what
        // the secure store already holds.
        QCOMPARE(m_secure->log, (QStringList{QStringLiteral("read token"), QStringLiteral("read refresh_token"),
                                             QStringLiteral("write token"), QStringLiteral("write refresh_token")}));
        // The file was seeded with both tokens, so this also proves that the legacy entries were
        // removed after the copy.
        verifyNoTokenLeaked(messages);
    }

    void loadRemovesAStaleLegacyCopy()
    {
        // When both places hold a token the secure store wins. The legacy one is deleted without
        // being copied, otherwise an old token would overwrite the current one.
        m_secure->values = {{QStringLiteral("token"), QStringLiteral("current")}};
        seedFile({{QStringLiteral("token"), accessSecret}});
        test::MessageCapture messages;
        auto s = load();
        QCOMPARE(s->accessToken(), QStringLiteral("current"));
        QCOMPARE(m_secure->values.value(QStringLiteral("token")), QStringLiteral("current"));
        verifyNoTokenLeaked(messages);
    }

    // A failed copy into the secure store: the exact diagnostic line, the legacy value in use and
    // left where it was, and the secure store given up for the rest of the run.
    void migrationFailure_data()
    {
        QTest::addColumn<QString>("failingKey");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("stillInPreferences");
        // Migration goes key by key, with "token" first. If that write fails, both legacy entries
        // stay. If the second one fails, "token" has already been moved and removed, and only
        // "refresh_token" remains in the file.
        QTest::newRow("token") << "token" << "cofre falhou ao migrar token: "
                               << QStringList{"refresh_token", "token"};
        QTest::newRow("refresh_token") << "refresh_token" << "cofre falhou ao migrar refresh: "
                                       << QStringList{"refresh_token"};
    }

    void migrationFailure()
    {
        QFETCH(QString, failingKey);
        QFETCH(QString, prefix);
        QFETCH(QStringList, stillInPreferences);
        seedFile({{QStringLiteral("token"), QStringLiteral("legacy-access")},
                  {QStringLiteral("refresh_token"), QStringLiteral("legacy-refresh")}});
        // Only the write of this one key fails. The reads before it succeed, so the failure is met
        // in the migration and not earlier.
        m_secure->failOn(Op::write, failingKey, QStringLiteral("keyring locked"));

        test::MessageCapture messages;
        auto s = load();
        QVERIFY(!s->secureAvailable());
        // Both tokens are usable in either row, whether the value was moved or is still in the
        // file. A failed migration does not sign the user out.
        QCOMPARE(s->accessToken(), QStringLiteral("legacy-access"));
        QCOMPARE(s->refreshToken(), QStringLiteral("legacy-refresh"));
        QStringList tokenKeys;
        for (const QString &key : m_prefs->keys())
            tokenKeys.append(key);
        // The key lists are compared in alphabetical order, which is why "refresh_token" stands
        // before "token" in the table.
        QCOMPARE(tokenKeys, stillInPreferences);

        QStringList lines;
        for (const QString &message : messages.messages()) {
            if (message.startsWith(QStringLiteral("cofre falhou")))
                lines.append(message);
        }
        // One line even when the first key fails: the store is given up at once, so the second key
        // is not tried and adds no failure of its own.
        QCOMPARE(lines.size(), 1);
        // One line: the error, and no stack trace (those are for crashes).
        QCOMPARE(lines[0], prefix + QStringLiteral("keyring locked"));
        // The reason is kept as well as logged, so it can be given to the user at a later sign-in.
        QCOMPARE(s->secureFailure(), QStringLiteral("keyring locked"));
        QVERIFY(!messages.all().contains(QStringLiteral("legacy-access")));
        QVERIFY(!messages.all().contains(QStringLiteral("legacy-refresh")));
    }

    void readFailure_data()
    {
        QTest::addColumn<QString>("failingKey");
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<QString>("access");
        // The access and refresh tokens can come from different places. In the third row the first
        // is read from the secure store, and the second falls back to the legacy entry after its
        // read fails.
        QTest::addColumn<QString>("refresh");
        // The first read fails: nothing from the secure store; the legacy values stand in.
        QTest::newRow("first read, legacy present") << "token" << true << "legacy-access" << "legacy-refresh";
        QTest::newRow("first read, no legacy") << "token" << false << "<none>" << "<none>";
        // The second read fails: the first token read is kept.
        QTest::newRow("second read, legacy present") << "refresh_token" << true << "secure-access" << "legacy-refresh";
        QTest::newRow("second read, no legacy") << "refresh_token" << false << "secure-access" << "<none>";
    }

    void readFailure()
    {
        QFETCH(QString, failingKey);
        QFETCH(bool, legacy);
        QFETCH(QString, access);
        QFETCH(QString, refresh);
        // Secure and legacy values differ, so each result shows which of the two places it came
        // from.
        m_secure->values = {{QStringLiteral("token"), QStringLiteral("secure-access")},
                            {QStringLiteral("refresh_token"), QStringLiteral("secure-refresh")}};
        m_secure->failOn(Op::read, failingKey);
        if (legacy)
            seedFile({{QStringLiteral("token"), QStringLiteral("legacy-access")},
                      {QStringLiteral("refresh_token"), QStringLiteral("legacy-refresh")}});
        auto s = load();
        // One failed read is enough to give up the secure store for the rest of the run, even if
        // the other token was read.
        QVERIFY(!s->secureAvailable());
        QCOMPARE(show(s->accessToken()), access);
        QCOMPARE(show(s->refreshToken()), refresh);
        // Nothing is written to a secure store that failed.
        for (const QString &entry : std::as_const(m_secure->log))
            QVERIFY2(entry.startsWith(QStringLiteral("read")), qPrintable(entry));
    }

    void withoutSecureStoreTheUserStaysSignedInFromLegacy()
    {
        seedFile({{QStringLiteral("server_url"), server.toString()}, {QStringLiteral("token"), accessSecret}});
        // Opened by hand because load() passes the memory store, and this test needs a null one.
        m_prefs = QSettingsPreferencesStore::openFile(file());
        auto s = velmo::waitFor(AppSettings::load(m_prefs, nullptr, {}));
        QVERIFY(!s->secureAvailable());
        QVERIFY(s->isConfigured());
        // With no secure store there is nowhere to move the legacy token, so it is used from the
        // preferences file.
        QCOMPARE(s->accessToken(), accessSecret);
    }

    // ---- token writes ------------------------------------------------------------------------

    void setServerStoresTokensOnlyInTheSecureStore()
    {
        test::MessageCapture messages;
        auto s = load();
        velmo::waitFor(s->setServer(server, accessSecret, refreshSecret));
        QVERIFY(s->isConfigured());
        QCOMPARE(m_secure->values.value(QStringLiteral("token")), accessSecret);
        QCOMPARE(m_secure->values.value(QStringLiteral("refresh_token")), refreshSecret);

        // Without a refresh token the stored one is deleted.
        velmo::waitFor(s->setServer(server, QStringLiteral("typed-token")));
        // The second sign-in gives no refresh token. Keeping the old one would pair it with a
        // token from another sign-in, so it is removed from memory and from the secure store.
        QCOMPARE(s->refreshToken(), std::nullopt);
        QVERIFY(!m_secure->values.contains(QStringLiteral("refresh_token")));
        QCOMPARE(m_secure->values.value(QStringLiteral("token")), QStringLiteral("typed-token"));
        verifyNoTokenLeaked(messages);
        // No failure is recorded as long as every write succeeds, so a value here always points to
        // a real error.
        QCOMPARE(s->secureFailure(), std::nullopt);
    }

    // A secure store that failed when the settings were loaded: every session stored later lives
    // in memory only, and each sign-in says so with the reason of that first failure.
    void sessionStoredAfterAFailedLoadIsNotRemembered()
    {
        // Nothing is stored yet, but load() still reads both keys, and the first read is what
        // fails.
        m_secure->failEverything(QStringLiteral("no secret service"));
        auto s = load();
        QSignalSpy notRemembered(s.get(), &AppSettings::sessionNotRemembered);
        // The future finishes normally although nothing could be remembered. The caller learns of
        // that through the signal and not through an error.
        velmo::waitFor(s->setServer(server, accessSecret, refreshSecret));
        QVERIFY(s->isConfigured());
        QCOMPARE(notRemembered.count(), 1);
        QCOMPARE(notRemembered.at(0).at(0).toString(), QStringLiteral("no secret service"));

        // Uses the same preferences store again, this time with no secure store at all.
        auto without = velmo::waitFor(AppSettings::load(m_prefs, nullptr, {}));
        QSignalSpy noStore(without.get(), &AppSettings::sessionNotRemembered);
        velmo::waitFor(without->setServer(server, accessSecret));
        QCOMPARE(noStore.count(), 1);
        // Without a store there is no error text to pass on, so only the presence of some reason
        // is checked and not its wording.
        QVERIFY(!noStore.at(0).at(0).toString().isEmpty());
    }

    void failingSecureWriteKeepsTheSessionInMemory()
    {
        // Load finds a token in both places, keeps the secure one and removes the legacy one. The
        // later checks that the file holds no token depend on that.
        seedFile({{QStringLiteral("token"), QStringLiteral("old-legacy")}});
        m_secure->values = {{QStringLiteral("token"), QStringLiteral("old")}};
        test::MessageCapture messages;
        auto s = load();
        QVERIFY(s->secureAvailable());
        // Set after the load, so the store works at the start and fails only in the middle of the
        // run, when the new session is written.
        m_secure->failOn(Op::write, QStringLiteral("token"), QStringLiteral("keyring went away"));
        // Drops the entries of the load, so the comparison further down sees only what setServer
        // did.
        m_secure->log.clear();

        QSignalSpy spy(s.get(), &AppSettings::changed);
        QSignalSpy notRemembered(s.get(), &AppSettings::sessionNotRemembered);
        velmo::waitFor(s->setServer(server, accessSecret, refreshSecret));
        // The failed write adds no notification of its own: the whole sign-in is one change.
        QCOMPARE(spy.count(), 1);
        QVERIFY(!s->secureAvailable());
        // The user is to be told, with the reason; the diagnostic line carries no stack trace.
        QCOMPARE(notRemembered.count(), 1);
        QCOMPARE(notRemembered.at(0).at(0).toString(), QStringLiteral("keyring went away"));
        QCOMPARE(s->secureFailure(), QStringLiteral("keyring went away"));
        // A line break followed by "#" is how the frames of a stack trace would begin.
        QVERIFY2(!messages.all().contains(QStringLiteral("\n#")), qPrintable(messages.all()));
        QVERIFY(s->isConfigured());
        QCOMPARE(s->accessToken(), accessSecret);
        QCOMPARE(s->refreshToken(), refreshSecret);
        // The refresh token was not even tried once the secure store had failed.
        QCOMPARE(m_secure->log, QStringList{QStringLiteral("write token")});
        // The failed write must not fall back to the preferences file. Losing the session at the
        // next start is accepted, a token in plain text is not.
        QVERIFY(!m_prefs->contains(QStringLiteral("token")));
        QVERIFY(!m_prefs->contains(QStringLiteral("refresh_token")));
        QVERIFY(messages.all().contains(QStringLiteral("keyring went away")));
        // The log line names the key in quotes together with the error, which is enough to find
        // the cause without showing the value.
        QVERIFY(messages.all().contains(QStringLiteral("\"token\"")));
        verifyNoTokenLeaked(messages);

        // After a restart only what the secure store held before the failure comes back.
        m_secure->failureRule = {};
        auto restarted = load();
        // The failed write left the earlier token in place, so the restart brings back "old" and
        // not the session that lived in memory.
        QCOMPARE(restarted->accessToken(), QStringLiteral("old"));
    }

    // ---- profile mirror and signing out ------------------------------------------------------

    void applyProfile()
    {
        auto s = load();
        // Values that belong to an account are set first, so the test can see whether applyProfile
        // keeps or clears them.
        s->addRecentSearch(QStringLiteral("graphene"));
        s->setLastWorkId(QStringLiteral("w1"));
        s->setSourceEnabled(QStringLiteral("arxiv"), false);
        QSignalSpy spy(s.get(), &AppSettings::changed);

        // No account stored yet: not a change, nothing cleared.
        QCOMPARE(s->applyProfile(profile(QStringLiteral("u1"))), false);
        // All the profile fields are written under a single notification.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(s->accountId(), QStringLiteral("u1"));
        QCOMPARE(s->accountName(), QStringLiteral("Ana u1"));
        QCOMPARE(s->accountEmail(), QStringLiteral("u1@example.org"));
        QCOMPARE(s->storageUsedBytes(), 5'000'000'000'000);
        QCOMPARE(s->storageQuotaBytes(), 6'000'000'000'000);
        QCOMPARE(s->translationUsedChars(), 1200);
        QCOMPARE(s->translationQuotaChars(), 500000);
        QCOMPARE(s->termsAcceptedVersion(), QStringLiteral("2024-05"));
        QCOMPARE(s->termsAcceptedAt(), 1'716'000'000'000);
        QCOMPARE(s->recentSearches(), QStringList{QStringLiteral("graphene")});
        QCOMPARE(s->lastWorkId(), QStringLiteral("w1"));

        // The same account again: still no change.
        QCOMPARE(s->applyProfile(profile(QStringLiteral("u1"))), false);
        // The same account keeps its choice of sources. The check makes the removal further down
        // meaningful, since the key is known to exist before the change.
        QVERIFY(m_prefs->contains(QStringLiteral("search_sources")));

        // Another account without terms data: the per-account keys and both terms keys go.
        MeProfile other = profile(QStringLiteral("u2"));
        // An absent field in the profile has to remove the stored key. Otherwise the new account
        // would appear to have accepted the terms that the old one did.
        other.termsAcceptedVersion.reset();
        other.termsAcceptedAt.reset();
        QCOMPARE(s->applyProfile(other), true);
        QCOMPARE(s->accountId(), QStringLiteral("u2"));
        QCOMPARE(s->recentSearches(), QStringList());
        QCOMPARE(s->lastWorkId(), std::nullopt);
        // The key itself is removed, not emptied. An empty list would switch all sources off,
        // while a missing key gives the new account the defaults.
        QVERIFY(!m_prefs->contains(QStringLiteral("search_sources")));
        QCOMPARE(s->termsAcceptedVersion(), std::nullopt);
        QCOMPARE(s->termsAcceptedAt(), std::nullopt);
    }

    void clearSession()
    {
        test::MessageCapture messages;
        auto s = load();
        // Fills every group of values first: the session, the profile, the account's own lists and
        // the device preferences. Each check below then tells a cleared value from one that was
        // not set.
        velmo::waitFor(s->setServer(server, accessSecret, refreshSecret));
        s->applyProfile(profile(QStringLiteral("u1")));
        s->addRecentSearch(QStringLiteral("graphene"));
        s->setLastWorkId(QStringLiteral("w1"));
        s->setSourceEnabled(QStringLiteral("semanticscholar"), true);
        s->setAppTheme(AppTheme::dark);
        s->setFontSize(24);
        s->setAppLocale(QStringLiteral("pt"));
        s->setReadTranslated(true);
        s->setLibraryView(ShelfView::list);
        s->setLastFolder(QStringLiteral("/srv/papers"));

        // Made after all the preparation, so it counts the signals of clearSession alone.
        QSignalSpy spy(s.get(), &AppSettings::changed);
        velmo::waitFor(s->clearSession());
        // Many keys are removed under one notification, so a listener does not meet a half-cleared
        // session.
        QCOMPARE(spy.count(), 1);
        QVERIFY(!s->isConfigured());
        QCOMPARE(s->accessToken(), std::nullopt);
        QCOMPARE(s->refreshToken(), std::nullopt);
        QVERIFY(m_secure->values.isEmpty());
        QCOMPARE(s->serverUrl(), server);
        // The account id outlives the session. At the next sign-in applyProfile can compare it
        // with the new profile and report whether another account has come.
        QCOMPARE(s->accountId(), QStringLiteral("u1"));
        QCOMPARE(s->accountName(), std::nullopt);
        QCOMPARE(s->accountEmail(), std::nullopt);
        QCOMPARE(s->storageUsedBytes(), 0);
        QCOMPARE(s->storageQuotaBytes(), 0);
        QCOMPARE(s->translationUsedChars(), 0);
        QCOMPARE(s->translationQuotaChars(), 0);
        QCOMPARE(s->termsAcceptedVersion(), std::nullopt);
        QCOMPARE(s->termsAcceptedAt(), std::nullopt);
        QCOMPARE(s->recentSearches(), QStringList());
        QCOMPARE(s->lastWorkId(), std::nullopt);
        // Removed as on a change of account, so the sources are back to the defaults even if the
        // same user signs in again.
        QVERIFY(!m_prefs->contains(QStringLiteral("search_sources")));
        // Device preferences stay.
        QCOMPARE(s->appTheme(), AppTheme::dark);
        // The size and the other choices below differ from their defaults, so these checks would
        // fail if signing out reset them.
        QCOMPARE(s->fontSize(), 24.0);
        QCOMPARE(s->appLocale(), QStringLiteral("pt"));
        QCOMPARE(s->readTranslated(), true);
        QCOMPARE(s->libraryView(), ShelfView::list);
        QCOMPARE(s->lastFolder(), QStringLiteral("/srv/papers"));

        // clearSession waited for the preferences file.
        QSettings raw(file(), QSettings::IniFormat);
        // An invalid QVariant is what QSettings answers for a missing key, so this shows that the
        // name was removed and not stored empty.
        QCOMPARE(raw.value(QStringLiteral("account_name")), QVariant());
        QCOMPARE(raw.value(QStringLiteral("account_id")).toString(), QStringLiteral("u1"));
        verifyNoTokenLeaked(messages);
    }
};

// Runs the tests under a QCoreApplication without a graphical interface, which provides the event
// loop for the waits and needs no display.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
