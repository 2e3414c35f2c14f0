/*
 * Keeps the session tokens, server address, account mirror and preferences behind AppSettings.
 * load() gathers the two tokens from the secure store and from their legacy place in the
 * preferences store, then builds the object with the outcome. From then on the tokens are read
 * from memory, while getters for everything else go back to the preferences store and replace an
 * absent or unusable value with a default. Setters write one key and emit changed(), so listeners
 * can simply read again. The session operations are coroutines that share m_secureAvailable: the
 * first secure-store failure turns it off, and later token writes skip that store. Sign-in and
 * sign-out call beginSession() before their first suspension, so the old session's refresh is
 * dropped before any waiting starts.
 */
#include "state/settings.h"

#include "data/auth_api.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcSettings, "velmo.settings")

namespace velmo {

namespace Keys = SettingsKeys;

namespace {

// Uses the enum's numeric value as the index into its name table: ReaderTheme::sepia is 1, so it
// gives "sepia". A value beyond the table gives an empty string; a negative one turns into a huge
// index and ends the same way.
template <typename E, std::size_t N>
QString nameOf(E value, const char *const (&names)[N])
{
    const auto index = std::size_t(value);
    return index < N ? QString::fromLatin1(names[index]) : QString();
}

// The reverse of nameOf: the position of the matching name becomes the enum value, so "dark" in
// appThemeNames gives AppTheme(2). The comparison is exact, so "Dark" or an empty string gives
// none, and the callers' value_or supplies the default.
template <typename E, std::size_t N>
std::optional<E> fromName(const QString &name, const char *const (&names)[N])
{
    for (std::size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(names[i]))
            return E(i);
    }
    return std::nullopt;
}

// The order of each table must follow the declaration order of its enum in settings.h, because
// position is the only link between them. Renaming an entry makes values already stored under the
// old name read as the default.
const char *const appThemeNames[] = {"system", "light", "dark"};
const char *const readerThemeNames[] = {"light", "sepia", "dark"};
const char *const shelfViewNames[] = {"grid", "list", "collections"};
const char *const shelfSortNames[] = {"dateAdded", "title", "firstAuthor", "year", "lastRead"};

const QString literata = QStringLiteral("Literata");
const QString inter = QStringLiteral("Inter");

// Preferences that belong to one account: removed whenever the account changes or the session ends.
const char *const perAccountKeys[] = {Keys::recentSearches, Keys::lastWorkId, Keys::searchSources};

// The profile mirror that clearSession forgets (the account id stays).
const char *const profileMirrorKeys[] = {
    Keys::accountName,          Keys::accountEmail,          Keys::storageUsedBytes,     Keys::storageQuotaBytes,
    Keys::translationUsedChars, Keys::translationQuotaChars, Keys::termsAcceptedVersion, Keys::termsAcceptedAt,
};

// Keys are plain ASCII constants; this turns one into the QString that the stores take.
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// A diagnostic line: failures the user need not see. Never given a token.
void diagnostic(const QString &line)
{
    // noquote() prints the line as it is, without the quotes and escapes QDebug adds around a
    // QString.
    qCDebug(lcSettings).noquote() << line;
}

// Treats a stored empty string like a missing one, so an empty token neither counts as a session
// in isConfigured() nor gets migrated by load().
bool nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

QString appThemeName(AppTheme theme)
{
    return nameOf(theme, appThemeNames);
}

QString readerThemeName(ReaderTheme theme)
{
    return nameOf(theme, readerThemeNames);
}

QString shelfViewName(ShelfView view)
{
    return nameOf(view, shelfViewNames);
}

std::optional<AppTheme> appThemeFromName(const QString &name)
{
    return fromName<AppTheme>(name, appThemeNames);
}

std::optional<ReaderTheme> readerThemeFromName(const QString &name)
{
    return fromName<ReaderTheme>(name, readerThemeNames);
}

std::optional<ShelfView> shelfViewFromName(const QString &name)
{
    return fromName<ShelfView>(name, shelfViewNames);
}

QString shelfSortName(ShelfSort sort)
{
    return nameOf(sort, shelfSortNames);
}

std::optional<ShelfSort> shelfSortFromName(const QString &name)
{
    return fromName<ShelfSort>(name, shelfSortNames);
}

// The order carries meaning: enabledSources() takes the first three entries as the default set,
// and setSourceEnabled() stores its list in this order. Inserting a source before the last one
// changes the defaults.
QStringList AppSettings::knownSources()
{
    return {QStringLiteral("openalex"), QStringLiteral("arxiv"), QStringLiteral("crossref"),
            QStringLiteral("semanticscholar")};
}

// ---- loading -----------------------------------------------------------------------------------

QCoro::Task<std::unique_ptr<AppSettings>> AppSettings::load(std::shared_ptr<PreferencesStore> preferences,
                                                            std::shared_ptr<SecureStore> secure,
                                                            AuthApiFactory authApiFactory)
{
    // Starts from whether a store was given at all and drops to false at the first failure below;
    // the constructor receives the final value.
    bool secureAvailable = secure != nullptr;
    std::optional<QString> secureFailure;
    if (!secure)
        secureFailure = QStringLiteral("this system offers no secure store");
    // In this array and the ones below, index 0 is the access token and index 1 the refresh token,
    // which lets one loop treat both alike.
    std::optional<QString> tokens[2];
    const QString tokenKeys[2] = {key(Keys::token), key(Keys::refreshToken)};

    // 1. The secure store; a failure keeps what was read before it.
    if (secureAvailable) {
        // One try covers both reads. If the second one throws, tokens[0] keeps its value,
        // tokens[1] stays none, and the steps below run with the secure store marked as unusable.
        try {
            for (int i = 0; i < 2; ++i) {
                auto reading = secure->read(tokenKeys[i]);
                tokens[i] = co_await reading;
            }
        } catch (const SecureStoreError &error) {
            diagnostic(QStringLiteral("secure store unavailable, the session stays in memory: %1").arg(error.message()));
            secureAvailable = false;
            secureFailure = error.reason();
        }
    }

    // 2. The legacy location in the preferences store.
    const std::optional<QString> legacy[2] = {preferences->getString(tokenKeys[0]),
                                              preferences->getString(tokenKeys[1])};
    const QString migrationFailure[2] = {QStringLiteral("cofre falhou ao migrar token: "),
                                         QStringLiteral("cofre falhou ao migrar refresh: ")};

    // 3. Move legacy tokens into the secure store.
    for (int i = 0; i < 2; ++i) {
        // No legacy copy, or an empty one, means there is nothing to move; whatever the secure
        // store gave stays as it is.
        if (!nonEmpty(legacy[i]))
            continue;
        // A token from the secure store wins over the legacy copy. When that store failed after
        // this token was read, the legacy copy is left where it is.
        if (nonEmpty(tokens[i])) {
            // The secure store already holds this token: a clear-text copy left behind by an older
            // version only exposes it, so it goes.
            if (secureAvailable)
                preferences->remove(tokenKeys[i]);
            continue;
        }
        if (secureAvailable) {
            try {
                auto writing = secure->write(tokenKeys[i], *legacy[i]);
                // The removal must come after the awaited write. If the write throws, the next
                // line is skipped and the legacy copy survives, so the next start can try the move
                // again.
                co_await writing;
                preferences->remove(tokenKeys[i]);
            } catch (const SecureStoreError &error) {
                diagnostic(migrationFailure[i] + error.message());
                // Also stops the loop from trying the other token: if moving the access token
                // fails, the refresh token is taken from its legacy place without another attempt.
                secureAvailable = false;
                secureFailure = error.reason();
            }
        }
        // Reached whether the move worked, failed or was not tried, so the session can be used in
        // this run in all three cases.
        tokens[i] = legacy[i];
    }

    // 4. Without the secure store, a token still unknown comes from the legacy location.
    if (!secureAvailable) {
        for (int i = 0; i < 2; ++i) {
            if (!tokens[i])
                tokens[i] = legacy[i];
        }
    }

    // The constructor is private, so std::make_unique could not call it; load() is a member and
    // can use new directly.
    auto settings = std::unique_ptr<AppSettings>(new AppSettings(std::move(preferences), std::move(secure),
                                                                 secureAvailable, std::move(tokens[0]),
                                                                 std::move(tokens[1]), std::move(authApiFactory)));
    // The constructor does not take the reason, so it is set here, before the caller gets the
    // object.
    settings->m_secureFailure = std::move(secureFailure);
    co_return settings;
}

AppSettings::AppSettings(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<SecureStore> secure,
                         bool secureAvailable, std::optional<QString> accessToken,
                         std::optional<QString> refreshToken, AuthApiFactory authApiFactory)
    : m_preferences(std::move(preferences))
    , m_secure(std::move(secure))
    , m_secureAvailable(secureAvailable)
    , m_accessToken(std::move(accessToken))
    , m_refreshToken(std::move(refreshToken))
    , m_authApiFactory(std::move(authApiFactory))
{
}

AppSettings::~AppSettings() = default;

// ---- session -----------------------------------------------------------------------------------

bool AppSettings::isConfigured() const
{
    // Both halves are needed. After setServerUrl() alone, or after clearSession(), which keeps the
    // address, this is false because no access token is held.
    return serverUrl().has_value() && nonEmpty(m_accessToken);
}

void AppSettings::markSecureUnavailable(const QString &reason)
{
    // Nothing in this class's code here sets the flag back to true, so one failure settles it for
    // the life of the object. The flag and the reason change together, which lets storeSession()
    // report the cause later.
    m_secureAvailable = false;
    m_secureFailure = reason;
}

// The callers change m_accessToken or m_refreshToken before they call this, so a failing secure
// store does not lose the value for this run. SecureStoreError is caught here and does not reach
// them.
QCoro::Task<> AppSettings::writeToken(QString tokenKey, std::optional<QString> value)
{
    // The flag may be false although a store exists, after an earlier failure; the pointer is null
    // when load() was given none.
    if (m_secureAvailable && m_secure) {
        try {
            if (value) {
                auto writing = m_secure->write(tokenKey, *value);
                co_await writing;
            } else {
                auto removing = m_secure->remove(tokenKey);
                co_await removing;
            }
            // Comes after the awaited operation: a failure there jumps to the handler first, which
            // records the reason before the key is removed at the end of the function.
            m_preferences->remove(tokenKey);
            co_return;
        } catch (const SecureStoreError &error) {
            diagnostic(QStringLiteral("secure store failed for \"%1\", the session stays in memory: %2")
                           .arg(tokenKey, error.message()));
            // Execution continues after the handler with the removal from the preferences store,
            // so that key is gone on every path through this function.
            markSecureUnavailable(error.reason());
        }
    }
    // Without the secure store the token lives in memory only; a stale legacy copy still goes.
    m_preferences->remove(tokenKey);
}

// Sets the value first and then waits for the flush. A failed flush is logged and not reported to
// the caller, so setServer() and setServerUrl() carry on and still notify.
QCoro::Task<> AppSettings::storeServerUrl(QUrl serverUrl)
{
    m_preferences->setString(key(Keys::serverUrl), serverUrl.toString(QUrl::FullyEncoded));
    auto flushing = m_preferences->flush();
    const bool saved = co_await flushing;
    if (!saved)
        diagnostic(QStringLiteral("preferences could not be saved; the server address holds for this run only"));
}

QCoro::Task<> AppSettings::setServer(QUrl serverUrl, QString accessToken, std::optional<QString> refreshToken)
{
    // Has to come before storeSession(), which suspends while it writes: otherwise a caller could
    // join the previous session's refresh during those writes.
    beginSession();
    auto storing = storeSession(std::move(serverUrl), std::move(accessToken), std::move(refreshToken));
    co_await storing;
}

// Cancels nothing by itself. m_refreshing is a shared pointer, so the reset drops this object's
// share, and a refresh that others still hold can run to its end.
void AppSettings::beginSession()
{
    ++m_session;
    // A refresh still in flight belongs to the session before: nobody joins it any more.
    m_refreshing.reset();
}

QCoro::Task<> AppSettings::storeSession(QUrl serverUrl, QString accessToken, std::optional<QString> refreshToken)
{
    auto storingUrl = storeServerUrl(serverUrl);
    co_await storingUrl;
    // Memory is updated before the secure store is tried, so the session works even if
    // writeToken() finds the store unusable.
    m_accessToken = accessToken;
    auto storingToken = writeToken(key(Keys::token), accessToken);
    co_await storingToken;
    m_refreshToken = refreshToken;
    // With no refresh token this deletes the stored one, so a token from an earlier session is not
    // paired with the new access token.
    auto storingRefresh = writeToken(key(Keys::refreshToken), refreshToken);
    co_await storingRefresh;
    // Emitted after the address and both tokens are in place, so a listener that reads them in its
    // slot sees the whole new session.
    Q_EMIT changed();
    // Tested after both token writes, so it covers a failure during either of them as well as one
    // from earlier in the run. The fallback text serves the case where no reason was recorded.
    if (!m_secureAvailable)
        Q_EMIT sessionNotRemembered(m_secureFailure.value_or(QStringLiteral("the secure store is unavailable")));
}

// Leaves the tokens and the session number untouched, so a refresh in flight can still be joined.
QCoro::Task<> AppSettings::setServerUrl(QUrl serverUrl)
{
    auto storing = storeServerUrl(serverUrl);
    co_await storing;
    Q_EMIT changed();
}

void AppSettings::removePerAccountPreferences()
{
    for (const char *name : perAccountKeys)
        m_preferences->remove(key(name));
}

QCoro::Task<> AppSettings::clearSession()
{
    beginSession();
    // Both tokens leave memory before the first co_await, so isConfigured() is already false while
    // the stores are still being cleaned.
    m_accessToken.reset();
    m_refreshToken.reset();
    auto forgettingToken = writeToken(key(Keys::token), std::nullopt);
    co_await forgettingToken;
    auto forgettingRefresh = writeToken(key(Keys::refreshToken), std::nullopt);
    co_await forgettingRefresh;
    removePerAccountPreferences();
    // The account id is not in this list. applyProfile() needs it at the next sign-in to tell
    // whether the same account came back.
    for (const char *name : profileMirrorKeys)
        m_preferences->remove(key(name));
    // One flush after all the removals, so a single wait covers them. If it fails, sign-out still
    // completes for this run and changed() is still emitted.
    auto flushing = m_preferences->flush();
    const bool saved = co_await flushing;
    if (!saved)
        diagnostic(QStringLiteral("preferences could not be saved after signing out"));
    Q_EMIT changed();
}

bool AppSettings::applyProfile(const MeProfile &profile)
{
    // Must be read before the new id is written below, or the comparison would always find the
    // same account.
    const std::optional<QString> previous = accountId();
    // A first sign-in, with no id or an empty one stored, does not count as a change. With "a1"
    // stored, a profile with id "a2" does, and recent searches, last work and search sources are
    // removed; a profile with "a1" again keeps them.
    const bool accountChanged = nonEmpty(previous) && *previous != profile.id;
    if (accountChanged)
        removePerAccountPreferences();

    m_preferences->setString(key(Keys::accountId), profile.id);
    m_preferences->setString(key(Keys::accountName), profile.name);
    m_preferences->setString(key(Keys::accountEmail), profile.email);
    m_preferences->setInt(key(Keys::storageUsedBytes), profile.storageUsedBytes);
    m_preferences->setInt(key(Keys::storageQuotaBytes), profile.storageQuotaBytes);
    m_preferences->setInt(key(Keys::translationUsedChars), profile.translationUsedChars);
    m_preferences->setInt(key(Keys::translationQuotaChars), profile.translationQuotaChars);
    // An absent value removes the key, so the version accepted by a previously mirrored account
    // does not linger under the new one. The acceptance time below is handled the same way.
    if (profile.termsAcceptedVersion)
        m_preferences->setString(key(Keys::termsAcceptedVersion), *profile.termsAcceptedVersion);
    else
        m_preferences->remove(key(Keys::termsAcceptedVersion));
    if (profile.termsAcceptedAt)
        m_preferences->setInt(key(Keys::termsAcceptedAt), *profile.termsAcceptedAt);
    else
        m_preferences->remove(key(Keys::termsAcceptedAt));

    // One signal for the whole profile, sent after the last write, so listeners do not see half of
    // the old account and half of the new one.
    Q_EMIT changed();
    return accountChanged;
}

// ---- server and account mirror -------------------------------------------------------------

std::optional<QUrl> AppSettings::serverUrl() const
{
    // The text is parsed again on each call. Text that is missing, blank or not a valid URL counts
    // as no server, which also makes isConfigured() false.
    const std::optional<QString> text = m_preferences->getString(key(Keys::serverUrl));
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    // Spaces around a hand-edited address are dropped, and TolerantMode lets QUrl repair common
    // slips in the text that StrictMode would reject.
    const QUrl url(text->trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QString> AppSettings::accountId() const
{
    return m_preferences->getString(key(Keys::accountId));
}

std::optional<QString> AppSettings::accountName() const
{
    return m_preferences->getString(key(Keys::accountName));
}

std::optional<QString> AppSettings::accountEmail() const
{
    return m_preferences->getString(key(Keys::accountEmail));
}

// The four usage and quota getters answer 0 for an absent key, so a caller cannot tell "nothing
// mirrored yet" from a real zero.
qint64 AppSettings::storageUsedBytes() const
{
    return m_preferences->getInt(key(Keys::storageUsedBytes)).value_or(0);
}

qint64 AppSettings::storageQuotaBytes() const
{
    return m_preferences->getInt(key(Keys::storageQuotaBytes)).value_or(0);
}

qint64 AppSettings::translationUsedChars() const
{
    return m_preferences->getInt(key(Keys::translationUsedChars)).value_or(0);
}

qint64 AppSettings::translationQuotaChars() const
{
    return m_preferences->getInt(key(Keys::translationQuotaChars)).value_or(0);
}

std::optional<QString> AppSettings::termsAcceptedVersion() const
{
    return m_preferences->getString(key(Keys::termsAcceptedVersion));
}

std::optional<qint64> AppSettings::termsAcceptedAt() const
{
    return m_preferences->getInt(key(Keys::termsAcceptedAt));
}

// ---- per-account preferences ---------------------------------------------------------------

QStringList AppSettings::recentSearches() const
{
    return m_preferences->getStringList(key(Keys::recentSearches)).value_or(QStringList());
}

// Puts the query first and drops an older entry that differs only in case. With "Cats" and "dogs"
// stored, adding " cats " gives "cats", "dogs": the newest spelling wins. A blank query changes
// nothing and emits nothing.
void AppSettings::addRecentSearch(const QString &query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return;
    const QString folded = trimmed.toLower();
    QStringList list{trimmed};
    for (const QString &entry : recentSearches()) {
        // Checked before each append, and the list starts with the new query, so at most
        // maxRecentSearches - 1 old entries follow. With ten stored and a new eleventh, the first
        // nine stay and the last one falls out.
        if (list.size() >= maxRecentSearches)
            break;
        if (entry.toLower() != folded)
            list.append(entry);
    }
    m_preferences->setStringList(key(Keys::recentSearches), list);
    Q_EMIT changed();
}

void AppSettings::clearRecentSearches()
{
    m_preferences->remove(key(Keys::recentSearches));
    Q_EMIT changed();
}

std::optional<QString> AppSettings::lastWorkId() const
{
    return m_preferences->getString(key(Keys::lastWorkId));
}

void AppSettings::setLastWorkId(const std::optional<QString> &workId)
{
    if (workId)
        m_preferences->setString(key(Keys::lastWorkId), *workId);
    else
        m_preferences->remove(key(Keys::lastWorkId));
    Q_EMIT changed();
}

QSet<QString> AppSettings::enabledSources() const
{
    const QStringList known = knownSources();
    // A stored list counts even if it is empty or holds no known id: the user then has no source
    // enabled. The defaults apply when nothing is stored.
    if (const std::optional<QStringList> stored = m_preferences->getStringList(key(Keys::searchSources))) {
        QSet<QString> enabled;
        for (const QString &source : *stored) {
            // Skips ids that knownSources() does not list, such as one left from a time when the
            // list was different.
            if (known.contains(source))
                enabled.insert(source);
        }
        return enabled;
    }
    // The default set is picked by position, which leaves "semanticscholar" off until it is
    // enabled.
    return {known[0], known[1], known[2]};
}

void AppSettings::setSourceEnabled(const QString &source, bool enabled)
{
    // Starts from the effective set, defaults included. Turning "arxiv" off with nothing stored
    // therefore writes "openalex" and "crossref", and from then on the stored list decides.
    QSet<QString> set = enabledSources();
    if (enabled)
        set.insert(source);
    else
        set.remove(source);
    QStringList list;
    // A QSet has no stable order, so the list is rebuilt from knownSources(). This also drops an
    // unknown `source` passed in: it enters the set but not the stored list.
    for (const QString &known : knownSources()) {
        if (set.contains(known))
            list.append(known);
    }
    m_preferences->setStringList(key(Keys::searchSources), list);
    Q_EMIT changed();
}

// ---- device preferences ----------------------------------------------------------------------

std::optional<QString> AppSettings::appLocale() const
{
    const std::optional<QString> stored = m_preferences->getString(key(Keys::appLocale));
    // The setter stores any non-empty text, so the check is made here: a value such as "fr" is
    // kept in the store but reads as none.
    if (stored && (*stored == QLatin1String("pt") || *stored == QLatin1String("en")))
        return stored;
    return std::nullopt;
}

void AppSettings::setAppLocale(const std::optional<QString> &locale)
{
    if (nonEmpty(locale))
        m_preferences->setString(key(Keys::appLocale), *locale);
    else
        m_preferences->remove(key(Keys::appLocale));
    Q_EMIT changed();
}

AppTheme AppSettings::appTheme() const
{
    // An absent key becomes an empty string, which matches no name, so missing and unknown values
    // share one fallback. theme(), libraryView() and shelfSort() work the same way.
    return appThemeFromName(m_preferences->getString(key(Keys::appTheme)).value_or(QString()))
        .value_or(AppTheme::system);
}

void AppSettings::setAppTheme(AppTheme theme)
{
    m_preferences->setString(key(Keys::appTheme), appThemeName(theme));
    Q_EMIT changed();
}

ReaderTheme AppSettings::theme() const
{
    return readerThemeFromName(m_preferences->getString(key(Keys::theme)).value_or(QString()))
        .value_or(ReaderTheme::light);
}

void AppSettings::setTheme(ReaderTheme theme)
{
    m_preferences->setString(key(Keys::theme), readerThemeName(theme));
    Q_EMIT changed();
}

QString AppSettings::fontFamily() const
{
    const std::optional<QString> stored = m_preferences->getString(key(Keys::fontFamily));
    // setFontFamily() does not check its argument, so any other family is stored but reads back as
    // Literata.
    if (stored && (*stored == literata || *stored == inter))
        return *stored;
    return literata;
}

void AppSettings::setFontFamily(const QString &family)
{
    m_preferences->setString(key(Keys::fontFamily), family);
    Q_EMIT changed();
}

double AppSettings::fontSize() const
{
    // A hand-edited value outside the range reads clamped, like one set through the setter.
    const std::optional<double> stored = m_preferences->getDouble(key(Keys::fontSize));
    return stored ? std::clamp(*stored, minFontSize, maxFontSize) : defaultFontSize;
}

void AppSettings::setFontSize(double size)
{
    // NaN has to be stopped here, because std::clamp compares with < and would pass it through
    // unchanged. Infinities are ignored too and not clamped; finite sizes are, so 40 is stored as
    // 28 and 10 as 14.
    if (!std::isfinite(size))
        return;
    m_preferences->setDouble(key(Keys::fontSize), std::clamp(size, minFontSize, maxFontSize));
    Q_EMIT changed();
}

ShelfView AppSettings::libraryView() const
{
    return shelfViewFromName(m_preferences->getString(key(Keys::libraryView)).value_or(QString()))
        .value_or(ShelfView::grid);
}

void AppSettings::setLibraryView(ShelfView view)
{
    m_preferences->setString(key(Keys::libraryView), shelfViewName(view));
    Q_EMIT changed();
}

ShelfSort AppSettings::shelfSort() const
{
    return shelfSortFromName(m_preferences->getString(key(Keys::shelfSort)).value_or(QString()))
        .value_or(ShelfSort::dateAdded);
}

void AppSettings::setShelfSort(ShelfSort sort)
{
    m_preferences->setString(key(Keys::shelfSort), shelfSortName(sort));
    Q_EMIT changed();
}

bool AppSettings::readTranslated() const
{
    return m_preferences->getBool(key(Keys::readTranslated)).value_or(false);
}

void AppSettings::setReadTranslated(bool readTranslated)
{
    m_preferences->setBool(key(Keys::readTranslated), readTranslated);
    Q_EMIT changed();
}

std::optional<QString> AppSettings::lastFolder() const
{
    const std::optional<QString> folder = m_preferences->getString(key(Keys::lastFolder));
    // An empty stored path reads as none, matching setLastFolder(), which removes the key for an
    // empty folder.
    if (!folder || folder->isEmpty())
        return std::nullopt;
    return folder;
}

void AppSettings::setLastFolder(const QString &folder)
{
    if (folder.isEmpty())
        m_preferences->remove(key(Keys::lastFolder));
    else
        m_preferences->setString(key(Keys::lastFolder), folder);
    Q_EMIT changed();
}

bool AppSettings::readerPanelOpen() const
{
    return m_preferences->getBool(key(Keys::readerPanelOpen)).value_or(true);
}

void AppSettings::setReaderPanelOpen(bool open)
{
    m_preferences->setBool(key(Keys::readerPanelOpen), open);
    Q_EMIT changed();
}

} // namespace velmo
