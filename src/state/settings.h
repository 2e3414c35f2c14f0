#pragma once

// AppSettings: the one owner of everything Velmo remembers outside the library itself (preferences,
// the server address, the mirror of the signed-in account's profile and the session tokens).
// Preferences live in a PreferencesStore (synchronous reads, background persistence); the two
// session tokens live only in the SecureStore or, when that fails, in memory for this run.

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class ApiClient;
class AuthApi;
struct MeProfile;
class PreferencesStore;
class SecureStore;

// Application theme mode, stored under "app_theme" by name.
enum class AppTheme { system, light, dark };
// Reader page theme, stored under "theme" by name.
enum class ReaderTheme { light, sepia, dark };
// How the library shows the shelf, stored under "library_view" by name.
enum class ShelfView { grid, list, collections };
// The order of the shelf (the library and collection screens), stored under "shelf_sort" by name:
// date added (newest first, the default), title, first author, year (newest first), last read.
enum class ShelfSort { dateAdded, title, firstAuthor, year, lastRead };

[[nodiscard]] QString appThemeName(AppTheme theme);
[[nodiscard]] QString readerThemeName(ReaderTheme theme);
[[nodiscard]] QString shelfViewName(ShelfView view);
[[nodiscard]] QString shelfSortName(ShelfSort sort);
// The value with that stored name; none for any other text.
[[nodiscard]] std::optional<AppTheme> appThemeFromName(const QString &name);
[[nodiscard]] std::optional<ReaderTheme> readerThemeFromName(const QString &name);
[[nodiscard]] std::optional<ShelfView> shelfViewFromName(const QString &name);
[[nodiscard]] std::optional<ShelfSort> shelfSortFromName(const QString &name);

// Preference and secure-store keys.
namespace SettingsKeys {
inline constexpr char serverUrl[] = "server_url";
inline constexpr char accountId[] = "account_id";
inline constexpr char accountName[] = "account_name";
inline constexpr char accountEmail[] = "account_email";
inline constexpr char storageUsedBytes[] = "storage_used_bytes";
inline constexpr char storageQuotaBytes[] = "storage_quota_bytes";
inline constexpr char translationUsedChars[] = "translation_used_chars";
inline constexpr char translationQuotaChars[] = "translation_quota_chars";
inline constexpr char termsAcceptedVersion[] = "terms_accepted_version";
inline constexpr char termsAcceptedAt[] = "terms_accepted_at";
inline constexpr char recentSearches[] = "recent_searches";
inline constexpr char lastWorkId[] = "last_work_id";
inline constexpr char searchSources[] = "search_sources";
inline constexpr char appLocale[] = "app_locale";
inline constexpr char appTheme[] = "app_theme";
inline constexpr char theme[] = "theme";
inline constexpr char fontFamily[] = "font_family";
inline constexpr char fontSize[] = "font_size";
inline constexpr char libraryView[] = "library_view";
inline constexpr char shelfSort[] = "shelf_sort";
inline constexpr char readTranslated[] = "read_translated";
inline constexpr char lastFolder[] = "last_folder";
inline constexpr char readerPanelOpen[] = "reader_panel_open";
// Session tokens: in the secure store; in the preferences store only as a legacy location.
inline constexpr char token[] = "token";
inline constexpr char refreshToken[] = "refresh_token";
} // namespace SettingsKeys

class AppSettings : public QObject
{
    Q_OBJECT

public:
    // Makes a new account-API client, with its own HTTP client, for a server address.
    using AuthApiFactory = std::function<std::unique_ptr<AuthApi>(const QUrl &serverUrl)>;

    static constexpr int maxRecentSearches = 10;
    static constexpr double minFontSize = 14;
    static constexpr double maxFontSize = 28;
    static constexpr double defaultFontSize = 18;

    // Search source ids in their canonical order.
    [[nodiscard]] static QStringList knownSources();

    // Reads the session tokens (migrating legacy ones out of the preferences store) and answers
    // ready settings. `preferences` must already be loaded; `secure` may be null (no secure store:
    // the session then lives in memory only). The application passes defaultAuthApiFactory().
    // Never fails: secure-store failures fall back as described on secureAvailable().
    [[nodiscard]] static QCoro::Task<std::unique_ptr<AppSettings>>
    load(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<SecureStore> secure,
         AuthApiFactory authApiFactory);

    // A real AuthApi with a new HTTP client for the address (defined with the session operations).
    [[nodiscard]] static AuthApiFactory defaultAuthApiFactory();

    ~AppSettings() override;

    [[nodiscard]] PreferencesStore &preferences() const { return *m_preferences; }
    // False for the rest of the process after the first failure of the secure store; from then on
    // the session lives in memory only.
    [[nodiscard]] bool secureAvailable() const { return m_secureAvailable; }
    // Why the secure store is not used, as the platform worded it ("no secret service"); none
    // while it works.
    [[nodiscard]] const std::optional<QString> &secureFailure() const { return m_secureFailure; }
    [[nodiscard]] const AuthApiFactory &authApiFactory() const { return m_authApiFactory; }

    // Session.
    [[nodiscard]] const std::optional<QString> &accessToken() const { return m_accessToken; }
    [[nodiscard]] const std::optional<QString> &refreshToken() const { return m_refreshToken; }
    // True when the server address is known and the access token is non-empty.
    [[nodiscard]] bool isConfigured() const;

    // Server and account mirror. Every getter answers the default for an absent or unusable value.
    [[nodiscard]] std::optional<QUrl> serverUrl() const;
    [[nodiscard]] std::optional<QString> accountId() const;
    [[nodiscard]] std::optional<QString> accountName() const;
    [[nodiscard]] std::optional<QString> accountEmail() const;
    [[nodiscard]] qint64 storageUsedBytes() const;
    [[nodiscard]] qint64 storageQuotaBytes() const;
    [[nodiscard]] qint64 translationUsedChars() const;
    [[nodiscard]] qint64 translationQuotaChars() const;
    [[nodiscard]] std::optional<QString> termsAcceptedVersion() const;
    [[nodiscard]] std::optional<qint64> termsAcceptedAt() const;

    // Per-account preferences.
    [[nodiscard]] QStringList recentSearches() const;
    [[nodiscard]] std::optional<QString> lastWorkId() const;
    [[nodiscard]] QSet<QString> enabledSources() const;

    // Device preferences.
    [[nodiscard]] std::optional<QString> appLocale() const; // "pt", "en" or none (follow the system)
    [[nodiscard]] AppTheme appTheme() const;
    [[nodiscard]] ReaderTheme theme() const;
    [[nodiscard]] QString fontFamily() const; // "Literata" or "Inter"
    [[nodiscard]] double fontSize() const;
    [[nodiscard]] ShelfView libraryView() const;
    [[nodiscard]] ShelfSort shelfSort() const;
    [[nodiscard]] bool readTranslated() const;
    // The folder the last file dialog was answered in (opened from or saved into); none at first.
    [[nodiscard]] std::optional<QString> lastFolder() const;
    // Whether the reader shows its references panel (on wide windows); open until closed.
    [[nodiscard]] bool readerPanelOpen() const;

    // Plain setters: each writes its key and notifies; none waits for the write to reach the disk.
    void setAppTheme(AppTheme theme);
    void setAppLocale(const std::optional<QString> &locale); // none or empty removes the key
    void setTheme(ReaderTheme theme);
    void setFontFamily(const QString &family);
    void setFontSize(double size); // clamped to minFontSize..maxFontSize
    void setLibraryView(ShelfView view);
    void setShelfSort(ShelfSort sort);
    void setReadTranslated(bool readTranslated);
    void setReaderPanelOpen(bool open);
    void setLastWorkId(const std::optional<QString> &workId); // none removes the key
    void setLastFolder(const QString &folder); // empty removes the key

    void setSourceEnabled(const QString &source, bool enabled);
    void addRecentSearch(const QString &query);
    void clearRecentSearches();

    // Stores the address (waiting for that write) and both tokens, then notifies. Without
    // `refreshToken` the stored refresh token is deleted.
    QCoro::Task<> setServer(QUrl serverUrl, QString accessToken, std::optional<QString> refreshToken = std::nullopt);
    // Stores the address alone (waiting for the write), then notifies.
    QCoro::Task<> setServerUrl(QUrl serverUrl);
    // Mirrors the signed-in account's profile; answers whether a different account signed in, in
    // which case the per-account preferences were removed first.
    bool applyProfile(const MeProfile &profile);
    // Forgets the tokens, the per-account preferences and the profile mirror; keeps the server
    // address, the account id and the device preferences. Notifies.
    QCoro::Task<> clearSession();

    // The article-API client of the current session, whose unauthorized-handler refreshes the
    // session. Precondition: isConfigured().
    [[nodiscard]] std::unique_ptr<ApiClient> apiClient();
    // Refreshes the tokens with the refresh token; concurrent callers share one refresh. Answers
    // whether the session now holds new tokens; a refresh answered 401 clears the session.
    [[nodiscard]] QCoro::Task<bool> tryRefreshSession();

Q_SIGNALS:
    // Emitted after every change of a setting or of the session.
    void changed();
    // setServer stored a session that lives in memory only, because the secure store failed (now
    // or earlier in this run): it ends with the process. `reason` is secureFailure().
    void sessionNotRemembered(const QString &reason);

private:
    struct RefreshFlight; // the refresh in flight; defined with the session operations

    AppSettings(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<SecureStore> secure,
                bool secureAvailable, std::optional<QString> accessToken, std::optional<QString> refreshToken,
                AuthApiFactory authApiFactory);

    // One refresh attempt, without the single-flight bookkeeping.
    [[nodiscard]] QCoro::Task<bool> refreshSessionOnce();
    // A sign-in or a sign-out: clients of the session before stop refreshing.
    void beginSession();
    // Stores the address and both tokens, then notifies (setServer without starting a new session).
    QCoro::Task<> storeSession(QUrl serverUrl, QString accessToken, std::optional<QString> refreshToken);

    // Writes or (for none) deletes a token in the secure store and removes the key from the
    // preferences store. Never writes a token anywhere else.
    QCoro::Task<> writeToken(QString key, std::optional<QString> value);
    void markSecureUnavailable(const QString &reason);
    void removePerAccountPreferences();
    QCoro::Task<> storeServerUrl(QUrl serverUrl);

    std::shared_ptr<PreferencesStore> m_preferences;
    std::shared_ptr<SecureStore> m_secure;
    bool m_secureAvailable = true;
    std::optional<QString> m_secureFailure;
    std::optional<QString> m_accessToken;
    std::optional<QString> m_refreshToken;
    std::shared_ptr<RefreshFlight> m_refreshing;
    // Raised by every sign-in and sign-out; a client keeps the one it was made under.
    quint64 m_session = 0;
    AuthApiFactory m_authApiFactory;
};

} // namespace velmo
