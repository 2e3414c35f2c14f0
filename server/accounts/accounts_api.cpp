// Account endpoints: registration and e-mail verification, sign-in with rotating refresh tokens,
// the profile, the avatar, terms acceptance and password recovery.

#include "accounts/crypto.h"
#include "http/server_util.h"
#include "velmo_server.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUuid>
#include <QtConcurrent>

namespace velmo::server {

namespace {

// Answers the account requests and keeps the counters that throttle them. Registration, sign-in
// and recovery mails are counted against a limit before an account is looked up. Password hashing
// runs on worker threads while the coroutine waits, and after such a wait a handler first checks
// that the server still exists, since its members may be gone by then. Access, refresh and mail
// tokens leave in plain text while the store gets their hashes, so a token that comes back is
// hashed before it is looked up.
constexpr qint64 verifyTokenTtlMs = 48LL * 60 * 60 * 1000;
// The recovery mail states one hour in both languages, so its text has to change together with
// this value.
constexpr qint64 resetTokenTtlMs = 60LL * 60 * 1000;
constexpr qint64 maxAvatarBytes = 2LL * 1024 * 1024;
constexpr int minPassword = 8;
constexpr int maxPassword = 128;
constexpr qint64 eventWindowMs = 60LL * 60 * 1000; // registrations and recovery mails per hour

// Entries must be lower case and without a leading dot: they are compared with addresses that
// normaliseEmail has lowered, and disposable adds the dot for subdomains itself.
const char *const disposableDomains[] = {
    "mailinator.com", "guerrillamail.com", "guerrillamail.net", "sharklasers.com", "10minutemail.com", "tempmail.com",
    "temp-mail.org", "yopmail.com", "trashmail.com", "getnada.com", "dispostable.com", "maildrop.cc",
    "throwawaymail.com", "fakeinbox.com", "mailnesia.com", "mohmal.com", "emailondeck.com", "tempail.com",
    "mintemail.com", "moakt.com", "tempr.email", "discard.email", "mailcatch.com", "spamgourmet.com"};

QString normaliseEmail(const QString &email)
{
    return email.trimmed().toLower();
}

bool validEmail(const QString &email)
{
    static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"));
    return email.size() <= 254 && re.match(email).hasMatch();
}

bool disposable(const QString &email)
{
    const QString domain = email.section(u'@', -1);
    for (const char *d : disposableDomains) {
        const QString bad = QString::fromLatin1(d);
        // The dot makes the suffix test respect label borders: mx.yopmail.com is caught,
        // notyopmail.com is not.
        if (domain == bad || domain.endsWith(u'.' + bad))
            return true;
    }
    return false;
}

// Length in characters (code points), so that a password of emoji is not counted twice.
qsizetype characters(const QString &text)
{
    return text.toUcs4().size();
}

std::optional<QString> passwordProblem(const QString &password)
{
    // Seven emoji can take 14 UTF-16 units but count as 7 here and are refused; QString::size
    // would have let them through.
    if (characters(password) < minPassword)
        return QStringLiteral("password_too_short:%1").arg(minPassword);
    if (characters(password) > maxPassword)
        return QStringLiteral("password_too_long:%1").arg(maxPassword);
    return std::nullopt;
}

bool validLocale(const Json &value)
{
    return value.is_string() && (value.get<std::string>() == "pt" || value.get<std::string>() == "en");
}

} // namespace

QString VelmoServer::linkBase() const
{
    return m_config.publicUrl.isEmpty() ? baseUrl() : m_config.publicUrl;
}

namespace {

qint64 secondsUntil(qint64 moment, qint64 now)
{
    // Rounds up, so that a client that waits the stated time does not come back too early: 1,500
    // ms left give (1500 + 999) / 1000 = 2 seconds, exactly 1,000 ms give 1. The floor of 1
    // matters to reserveLoginAttempt, where 0 means that the attempt may go on.
    return std::max<qint64>(1, (moment - now + 999) / 1000);
}

QString accountKey(const QString &email)
{
    return QStringLiteral("login-account:") + email;
}

} // namespace

// Finds or creates the entry of a key and drops the failures that have left the window, so callers
// can take failures.size() as the current count. With a window of 60,000 ms a failure of that age
// goes and one of 59,999 ms stays. The reference is good only until m_attempts next gains or loses
// an entry.
VelmoServer::Attempts &VelmoServer::attempts(const QString &key)
{
    Attempts &a = m_attempts[key];
    const qint64 t = now();
    a.failures.erase(
        std::remove_if(a.failures.begin(), a.failures.end(), [&](qint64 f) { return t - f >= m_config.loginWindowMs; }),
        a.failures.end());
    return a;
}

// Decides whether a password may be tried now and, if so, books the try at once under three keys:
// the address, the account and the pair of both. Returns 0 when it is booked, otherwise the
// seconds to wait, and then no failure is added. The booking stands as a failure unless
// releaseLoginAttempt takes it back.
qint64 VelmoServer::reserveLoginAttempt(const QString &address, const QString &email)
{
    // The cleanup erases entries, so it has to run before the references below are taken.
    if (m_attempts.size() + m_events.size() > m_config.maxRateLimitEntries)
        dropStaleRateLimits();
    const QString addressKey = QStringLiteral("login-address:") + address;
    const QString pairKey = QStringLiteral("login-pair:") + email + u'\n' + address;
    // All three entries exist before references are taken: inserting into a QHash moves its entries.
    attempts(addressKey);
    attempts(accountKey(email));
    attempts(pairKey);
    Attempts &byAddress = m_attempts[addressKey];
    Attempts &byAccount = m_attempts[accountKey(email)];
    Attempts &pair = m_attempts[pairKey];
    const qint64 t = now();

    // The address first: a stranger's guesses lock out the stranger, whichever accounts they try.
    if (byAddress.lockedUntil <= t && byAddress.failures.size() >= m_config.loginAttemptsPerAddress)
        byAddress.lockedUntil = t + m_config.loginWindowMs;
    // The lock lasts a full window from the moment it is set, not until the oldest failure ages
    // out. With a limit of 20, the 21st try within the window sets it. Refused tries are not
    // booked, so they do not prolong the lock, and when it ends the failures behind it have aged
    // out too.
    if (byAddress.lockedUntil > t)
        return secondsUntil(byAddress.lockedUntil, t);
    // An account under attack only slows down the addresses that failed on it; its owner, signing in
    // from an address without failures, is not held up.
    if (byAccount.failures.size() >= m_config.loginAttempts && !pair.failures.isEmpty()
        && pair.lastAttempt + m_config.loginPaceMs > t)
        return secondsUntil(pair.lastAttempt + m_config.loginPaceMs, t);

    // Counted as a failure until the password proves right, so that parallel guesses all count.
    byAddress.failures.append(t);
    byAccount.failures.append(t);
    pair.failures.append(t);
    // Pacing is measured from the last booked try. With a pace of 5,000 ms and a booked try at 0,
    // a try at 2,000 ms is told to wait 3 seconds and one at 5,000 ms goes on.
    pair.lastAttempt = t;
    return 0;
}

// Takes back what reserveLoginAttempt booked; it needs the same address and the same normalised
// e-mail to find the keys. login calls it when the password was right and when the account has no
// password to test.
void VelmoServer::releaseLoginAttempt(const QString &address, const QString &email)
{
    for (const QString &key : {QStringLiteral("login-address:") + address, accountKey(email)}) {
        // The entry may be gone or empty by now, as a cleanup, pruning or a password reset can run
        // while login waits for the hash. find, unlike the subscript operator, does not create it
        // again.
        const auto it = m_attempts.find(key);
        if (it != m_attempts.end() && !it->failures.isEmpty())
            it->failures.removeLast();
    }
    // The right password from this address: its earlier typos no longer count against it.
    m_attempts.remove(QStringLiteral("login-pair:") + email + u'\n' + address);
}

// Sliding-window limiter for actions that count whether they succeed or not. A limit of 0 or less
// allows the event but still records it. retryAfterSeconds may be null and is written only on
// refusal. Windows longer than eventWindowMs would not hold, because dropStaleRateLimits forgets
// keys that were quiet for that long.
bool VelmoServer::allowEvent(const QString &key, int limit, qint64 windowMs, qint64 *retryAfterSeconds)
{
    if (m_attempts.size() + m_events.size() > m_config.maxRateLimitEntries)
        dropStaleRateLimits();
    QList<qint64> &events = m_events[key];
    const qint64 t = now();
    events.erase(std::remove_if(events.begin(), events.end(), [&](qint64 e) { return t - e >= windowMs; }), events.end());
    if (limit > 0 && events.size() >= limit) {
        // Events are in time order, so the wait ends when the first one leaves the window. With a
        // limit of 5 per hour and events at minutes 0, 10, 20, 30 and 40, a request at minute 45
        // is told to wait 900 seconds.
        if (retryAfterSeconds)
            *retryAfterSeconds = secondsUntil(events.first() + windowMs, t);
        return false;
    }
    // Refused events are not recorded, so asking again too early does not push the wait further
    // out.
    events.append(t);
    return true;
}

// Bounds both maps in two passes: entries that can no longer influence a decision go first, then,
// if the cap is still exceeded, the least recently active ones, whatever they still count.
void VelmoServer::dropStaleRateLimits()
{
    const qint64 t = now();
    const qint64 window = m_config.loginWindowMs;
    for (auto it = m_attempts.begin(); it != m_attempts.end();) {
        const Attempts &a = *it;
        // The newest failure must have left the window, no lock may be running and the pacing
        // delay must be over; dropping the entry earlier would lift a limit that still applies.
        const bool stale = (a.failures.isEmpty() || t - a.failures.last() >= window) && a.lockedUntil <= t
            && a.lastAttempt + m_config.loginPaceMs <= t;
        it = stale ? m_attempts.erase(it) : std::next(it);
    }
    // Events are limited within an hour at most.
    for (auto it = m_events.begin(); it != m_events.end();)
        it = it->isEmpty() || t - it->last() >= eventWindowMs ? m_events.erase(it) : std::next(it);

    // Still too many (a flood of fresh keys): forget the least recently active half.
    const qsizetype cap = std::max(1, m_config.maxRateLimitEntries);
    if (m_attempts.size() + m_events.size() <= cap)
        return;
    // Each key is paired with the time of its latest activity. For attempts that is the newest of
    // the last failure, the last booked try and the moment the lock was set, which is lockedUntil
    // minus the window.
    QList<std::pair<qint64, QString>> activity;
    for (auto it = m_attempts.cbegin(); it != m_attempts.cend(); ++it)
        activity.append(
            {std::max({it->failures.isEmpty() ? 0 : it->failures.last(), it->lockedUntil - window, it->lastAttempt}),
                it.key()});
    for (auto it = m_events.cbegin(); it != m_events.cend(); ++it)
        activity.append({it->isEmpty() ? 0 : it->last(), it.key()});
    // Goes down to half the cap, so that the next new key does not start this work again. With a
    // cap of 1,000 and 1,001 keys, 1,001 - 500 = 501 are dropped and 500 stay. The size exceeds
    // the cap here, so drop is at least 1 and the index drop - 1 is valid.
    const qsizetype drop = activity.size() - cap / 2;
    // This only partitions: the first drop elements become the least recently active ones, in no
    // particular order, which is enough here and cheaper than a full sort.
    std::nth_element(activity.begin(), activity.begin() + (drop - 1), activity.end());
    for (qsizetype i = 0; i < drop; ++i) {
        // The list does not say which map a key came from, so both are asked; removing an absent
        // key does nothing.
        m_attempts.remove(activity[i].second);
        m_events.remove(activity[i].second);
    }
}

// Hashes on a pool thread, since a password hash is slow by design and would hold up the other
// work of this thread. The lambda owns copies of its inputs, so the worker does not read from the
// server object or the caller's frame.
QCoro::Task<QByteArray> VelmoServer::newPasswordHash(const QString &password)
{
    const QPointer<VelmoServer> alive(this);
    const crypto::HashCost cost
        = m_config.fastPasswordHashing ? crypto::HashCost::minimal : crypto::HashCost::interactive;
    QFuture<QByteArray> hashFuture
        = QtConcurrent::run([password, cost] { return crypto::hashPassword(password, cost); });
    const QByteArray hash = co_await hashFuture;
    // The server may have been destroyed during the wait, so the guard is tested before m_config
    // is read. The hash is a local and can be returned either way.
    if (alive && m_config.passwordHashed)
        m_config.passwordHashed(hash);
    co_return hash;
}

// The callback runs before the work starts. No member is used after the await, so this coroutine
// needs no QPointer; code added behind the await that reads a member would.
QCoro::Task<bool> VelmoServer::checkPassword(const QByteArray &hash, const QString &password)
{
    if (m_config.passwordHashed)
        m_config.passwordHashed(hash);
    QFuture<bool> okFuture = QtConcurrent::run([hash, password] { return crypto::verifyPassword(hash, password); });
    co_return co_await okFuture;
}

Json VelmoServer::profileJson(const UserRecord &user)
{
    Json p = Json::object();
    p["id"] = json::toStd(user.id);
    p["email"] = json::toStd(user.email);
    p["name"] = json::toStd(user.name);
    p["has_password"] = user.passwordHash.has_value();
    p["locale"] = json::toStd(user.locale);
    p["email_verified"] = user.emailVerified;
    p["storage_used_bytes"] = m_store->storageUsed(user.id);
    p["storage_quota_bytes"] = user.storageQuotaBytes;
    p["translation_used_chars"] = m_translations ? m_translations->usedChars(user.id) : 0;
    p["translation_quota_chars"] = m_translations ? m_translations->quotaChars() : 0;
    p["terms_version"] = json::toStd(m_config.termsVersion);
    p["terms_accepted_version"] = json::fromOptional(user.termsAcceptedVersion);
    p["terms_accepted_at"] = json::fromOptional(user.termsAcceptedAt);
    // An empty optional differs from any string, so a user without a recorded acceptance is
    // flagged just like one who accepted another version.
    p["terms_required"] = user.termsAcceptedVersion != m_config.termsVersion;
    return p;
}

// Checks nothing about the user: the caller must have established who is signing in, as login
// does.
Json VelmoServer::issueTokens(const QString &userId)
{
    const QString access = crypto::randomToken();
    const QString refreshToken = crypto::randomToken();
    const qint64 t = now();
    // One moment is the base of all three deadlines: access token, refresh token and the session
    // as a whole. refresh later passes new values for the first two only.
    SessionRecord session{QUuid::createUuid().toString(QUuid::WithoutBraces), userId, t + m_config.accessTokenTtlMs,
        t + m_config.refreshTokenTtlMs, t + m_config.sessionLifetimeMs};
    m_store->createSession(session, crypto::tokenHash(access), crypto::tokenHash(refreshToken));
    // expires_in is in whole seconds and promises no more than the session has left: with 900,000
    // ms for the access token and 600,000 ms for the session it is 600.
    return Json{{"access_token", json::toStd(access)}, {"refresh_token", json::toStd(refreshToken)},
        {"token_type", "bearer"}, {"expires_in", (std::min(session.accessExpiresAt, session.expiresAt) - t) / 1000}};
}

// Checks run from cheap to costly: the fields, the hourly limit, the lookup and the hash last. A
// malformed request therefore uses up none of the registrations allowed per address, while one for
// a taken e-mail does. The new user gets no session here and signs in through login.
QCoro::Task<HttpResponse> VelmoServer::registerAccount(const HttpRequest &request)
{
    // Set to null when the server goes away while this request awaits a worker.
    const QPointer<VelmoServer> alive(this);
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        co_return HttpResponse::error(400, QStringLiteral("invalid_json"));
    const QString email = normaliseEmail(stringField(*body, "email").value_or(QString()));
    const QString name = stringField(*body, "name").value_or(QString()).simplified();
    const std::optional<QString> password = stringField(*body, "password");
    if (!validEmail(email))
        co_return HttpResponse::error(400, QStringLiteral("invalid_email"));
    if (name.isEmpty())
        co_return HttpResponse::error(400, QStringLiteral("name_required"));
    if (name.size() > 200)
        co_return HttpResponse::error(400, QStringLiteral("name_too_long"));
    // (No declarations in conditions inside coroutines: GCC 12 destroys them twice.)
    const std::optional<QString> problem = passwordProblem(password.value_or(QString()));
    // A missing password was replaced by an empty string and stops here as too short, which is
    // what makes the later *password valid.
    if (problem)
        co_return HttpResponse::error(400, *problem);
    if (disposable(email))
        co_return HttpResponse::error(400, QStringLiteral("disposable_email"));
    const auto accepted = body->find("accepted_terms");
    if (accepted == body->end() || !accepted->is_boolean() || !accepted->get<bool>())
        co_return HttpResponse::error(400, QStringLiteral("terms_not_accepted"));
    QString locale = QStringLiteral("pt");
    const auto l = body->find("locale");
    if (l != body->end() && !l->is_null()) {
        if (!validLocale(*l))
            co_return HttpResponse::error(400, QStringLiteral("invalid_locale"));
        locale = json::toQString(l->get<std::string>());
    }
    if (!allowEvent(QStringLiteral("register:") + request.peer.toString(), m_config.registrationsPerHour, eventWindowMs,
            nullptr))
        co_return HttpResponse::error(429, QStringLiteral("too_many_registrations"));
    // Saves the hash for an address known to be taken. createUser has to decide again, as another
    // registration can finish during the wait below.
    if (m_store->userByEmail(email))
        co_return HttpResponse::error(409, QStringLiteral("email_taken"));

    auto hashing = newPasswordHash(*password);
    const QByteArray hash = co_await hashing;
    if (!alive)
        co_return HttpResponse::error(503, QStringLiteral("server_stopping"));

    UserRecord user;
    user.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    user.email = email;
    user.name = name;
    user.passwordHash = hash;
    user.locale = locale;
    user.emailVerified = m_config.dev;
    user.termsAcceptedVersion = m_config.termsVersion;
    user.termsAcceptedAt = now();
    user.createdAt = now();
    user.storageQuotaBytes = m_config.storageQuotaBytes;
    if (!m_store->createUser(user))
        co_return HttpResponse::error(409, QStringLiteral("email_taken"));

    if (!user.emailVerified) {
        const QString token = crypto::randomToken();
        try {
            // The store gets the hash, the mail the plain token. Both calls stand inside the try,
            // so a StorageError from either one takes the account back.
            m_store->createEmailToken(
                crypto::tokenHash(token), user.id, TokenPurpose::verifyEmail, now() + verifyTokenTtlMs);
            // A single arg call replaces the markers in one pass. With chained calls, a name that
            // contains %2 or %3 would have later values inserted into it.
            m_mailer->send(email, QStringLiteral("Confirme seu e-mail no Velmo / Confirm your Velmo email"),
                QStringLiteral("Olá, %1!\n\nAbra este link para confirmar seu e-mail:\n%2/auth/verify?token=%3\n\n"
                               "Hello! Open this link to confirm your email address.\n")
                    .arg(name, linkBase(), token),
                now());
        } catch (const StorageError &e) {
            // Without its mail the account could never be confirmed, and registering again would find
            // the address taken: take the account back, so that the answer is true and a retry works.
            qWarning("velmo-server: cannot send the confirmation mail, the account is not kept: %s", e.what());
            m_store->deleteUser(user.id);
            co_return HttpResponse::error(503, QStringLiteral("mail_unavailable"));
        }
    } else {
        qInfo().noquote() << "velmo-server: account" << email << "created and verified (development mode)";
    }
    co_return HttpResponse::json(201, Json{{"id", json::toStd(user.id)},
                                           {"email", json::toStd(email)},
                                           {"email_verified", user.emailVerified}});
}

HttpResponse VelmoServer::verifyEmail(const QString &token)
{
    if (token.isEmpty())
        return HttpResponse::error(400, QStringLiteral("token_required"));
    const std::optional<QString> userId = m_store->consumeEmailToken(crypto::tokenHash(token), TokenPurpose::verifyEmail, now());
    // The user may have been deleted since the mail went out; that is answered like an unknown
    // token.
    std::optional<UserRecord> user = userId ? m_store->userById(*userId) : std::nullopt;
    if (!user)
        return HttpResponse::error(400, QStringLiteral("invalid_token"));
    user->emailVerified = true;
    m_store->updateUser(*user);
    return HttpResponse::json(200, Json{{"status", "verified"}});
}

// Books the try, looks up the account, checks the password on a worker, reads the account again,
// takes the booking back and issues tokens. The booking comes before the await, so parallel
// requests cannot all slip through before the first failure is counted.
QCoro::Task<HttpResponse> VelmoServer::login(const HttpRequest &request)
{
    // Set to null when the server goes away while this request awaits a worker.
    const QPointer<VelmoServer> alive(this);
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        co_return HttpResponse::error(400, QStringLiteral("invalid_json"));
    const QString email = normaliseEmail(stringField(*body, "email").value_or(QString()));
    const QString password = stringField(*body, "password").value_or(QString());
    const QString address = request.peer.toString();
    const qint64 wait = reserveLoginAttempt(address, email);
    if (wait > 0)
        co_return HttpResponse::error(429, QStringLiteral("too_many_attempts:%1").arg(wait));

    std::optional<UserRecord> user = m_store->userByEmail(email);
    if (user && !user->passwordHash) {
        releaseLoginAttempt(address, email);
        co_return HttpResponse::error(400, QStringLiteral("oauth_only_account"));
    }
    // An unknown e-mail is checked against a hash of the same cost as real ones: the answer takes as long.
    const QByteArray hash = user ? *user->passwordHash : m_dummyHash;
    auto checking = checkPassword(hash, password);
    const bool ok = co_await checking;
    if (!alive)
        co_return HttpResponse::error(503, QStringLiteral("server_stopping"));
    user = m_store->userByEmail(email); // the account may have changed meanwhile
    // Comparing the hashes catches a password that was changed during the wait: the old one
    // matched the old hash but must not open a session now.
    if (!ok || !user || !user->passwordHash || *user->passwordHash != hash)
        co_return HttpResponse::error(401, QStringLiteral("invalid_credentials")); // the reserved failure stays
    releaseLoginAttempt(address, email);
    // Tested after the password, so this answer goes only to someone who knows it.
    if (!user->emailVerified)
        co_return HttpResponse::error(403, QStringLiteral("email_not_verified"));
    co_return HttpResponse::json(200, issueTokens(user->id));
}

HttpResponse VelmoServer::refresh(const HttpRequest &request)
{
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        return HttpResponse::error(400, QStringLiteral("invalid_json"));
    const QString token = stringField(*body, "refresh_token").value_or(QString());
    if (token.isEmpty())
        return HttpResponse::error(400, QStringLiteral("token_required"));
    // Both new tokens are made before the outcome is known, because rotateSession takes the old
    // hash and the new ones in a single call. If there is no session they are discarded.
    const QString access = crypto::randomToken();
    const QString refreshToken = crypto::randomToken();
    const qint64 t = now();
    const std::optional<SessionRecord> session
        = m_store->rotateSession(crypto::tokenHash(token), t, crypto::tokenHash(access),
            crypto::tokenHash(refreshToken), t + m_config.accessTokenTtlMs, t + m_config.refreshTokenTtlMs);
    if (!session)
        return HttpResponse::error(401, QStringLiteral("invalid_token"));
    return HttpResponse::json(200,
        Json{{"access_token", json::toStd(access)}, {"refresh_token", json::toStd(refreshToken)},
            {"token_type", "bearer"}, {"expires_in", (session->accessExpiresAt - t) / 1000}});
}

HttpResponse VelmoServer::logout(const Caller &caller)
{
    m_store->deleteSession(caller.sessionId);
    return HttpResponse::json(200, Json{{"status", "signed_out"}});
}

HttpResponse VelmoServer::me(const Caller &caller)
{
    const std::optional<UserRecord> user = m_store->userById(caller.userId);
    if (!user)
        return HttpResponse::error(401, QStringLiteral("unauthorized"));
    return HttpResponse::json(200, profileJson(*user));
}

// Changes a copy of the record and writes it once at the end, so a valid name next to an invalid
// locale changes nothing. Absent fields keep their values.
HttpResponse VelmoServer::patchMe(const Caller &caller, const HttpRequest &request)
{
    std::optional<UserRecord> user = m_store->userById(caller.userId);
    if (!user)
        return HttpResponse::error(401, QStringLiteral("unauthorized"));
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        return HttpResponse::error(400, QStringLiteral("invalid_json"));
    if (const auto it = body->find("name"); it != body->end()) {
        const QString name = it->is_string() ? json::toQString(it->get<std::string>()).simplified() : QString();
        if (name.isEmpty())
            return HttpResponse::error(400, QStringLiteral("name_required"));
        if (name.size() > 200)
            return HttpResponse::error(400, QStringLiteral("name_too_long"));
        user->name = name;
    }
    if (const auto it = body->find("locale"); it != body->end()) {
        if (!validLocale(*it))
            return HttpResponse::error(400, QStringLiteral("invalid_locale"));
        user->locale = json::toQString(it->get<std::string>());
    }
    m_store->updateUser(*user);
    return HttpResponse::json(200, profileJson(*user));
}

// An account with a password must prove it again before it is deleted. caller has to outlive the
// task, as its userId is read after the await.
QCoro::Task<HttpResponse> VelmoServer::deleteMe(const Caller &caller, const HttpRequest &request)
{
    // Set to null when the server goes away while this request awaits a worker.
    const QPointer<VelmoServer> alive(this);
    std::optional<UserRecord> user = m_store->userById(caller.userId);
    if (!user)
        co_return HttpResponse::error(401, QStringLiteral("unauthorized"));
    Json body = Json::object();
    if (!request.body.trimmed().isEmpty()) {
        const std::optional<Json> parsed = jsonObject(request);
        if (!parsed)
            co_return HttpResponse::error(400, QStringLiteral("invalid_json"));
        body = *parsed;
    }
    if (user->passwordHash) {
        const QString password = stringField(body, "password").value_or(QString());
        const QByteArray hash = *user->passwordHash;
        bool ok = false;
        if (!password.isEmpty()) {
            auto checking = checkPassword(hash, password);
            ok = co_await checking;
            if (!alive)
                co_return HttpResponse::error(503, QStringLiteral("server_stopping"));
        }
        if (!ok)
            co_return HttpResponse::error(403, QStringLiteral("invalid_credentials"));
    }
    // The article ids have to be collected while the account still exists, because the files are
    // removed after it.
    const QList<ArticleRecord> articles = m_store->articles(caller.userId);
    m_store->deleteUser(caller.userId);
    bool removed = true;
    // The call stands left of && so that it runs for each article; the other way round, one
    // failure would skip the files of the remaining ones.
    for (const ArticleRecord &a : articles)
        removed = removeArticleFiles(a.article.id) && removed;
    // Files that could not be removed yet are tried again; the answer says so.
    if (!removed)
        co_return HttpResponse::json(202, Json{{"status", "deleted"}, {"files", "pending_removal"}});
    co_return HttpResponse::json(200, Json{{"status", "deleted"}});
}

HttpResponse VelmoServer::avatar(const Caller &caller)
{
    const auto found = m_store->avatar(caller.userId);
    if (!found)
        return HttpResponse::error(404, QStringLiteral("avatar_not_found"));
    HttpResponse r;
    r.body = found->first;
    r.contentType = found->second;
    return r;
}

HttpResponse VelmoServer::putAvatar(const Caller &caller, const HttpRequest &request)
{
    const QByteArray &bytes = request.body;
    if (bytes.size() > maxAvatarBytes)
        return HttpResponse::error(413, QStringLiteral("avatar_too_large"));
    // The type is taken from the leading bytes, and avatar later serves it as the content type. An
    // empty body matches neither signature and gets 415.
    QByteArray type;
    if (bytes.startsWith("\xFF\xD8\xFF"))
        type = "image/jpeg";
    else if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        type = "image/png";
    else
        return HttpResponse::error(415, QStringLiteral("avatar_invalid_format"));
    const auto stored = m_store->avatar(caller.userId);
    if (!fitsQuota(caller.userId, stored ? stored->first.size() : 0, bytes.size()))
        return HttpResponse::error(413, QStringLiteral("storage_quota_exceeded"));
    m_store->setAvatar(caller.userId, bytes, type);
    return me(caller);
}

HttpResponse VelmoServer::deleteAvatar(const Caller &caller)
{
    m_store->setAvatar(caller.userId, {}, {});
    return me(caller);
}

HttpResponse VelmoServer::acceptTerms(const Caller &caller, const HttpRequest &request)
{
    std::optional<UserRecord> user = m_store->userById(caller.userId);
    if (!user)
        return HttpResponse::error(401, QStringLiteral("unauthorized"));
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        return HttpResponse::error(400, QStringLiteral("invalid_json"));
    // The client names the version it accepts, so consent is not recorded for a text that has been
    // replaced meanwhile. A missing version differs too.
    if (stringField(*body, "version") != m_config.termsVersion)
        return HttpResponse::error(400, QStringLiteral("invalid_terms_version"));
    user->termsAcceptedVersion = m_config.termsVersion;
    user->termsAcceptedAt = now();
    m_store->updateUser(*user);
    return HttpResponse::json(200, profileJson(*user));
}

HttpResponse VelmoServer::forgotPassword(const HttpRequest &request)
{
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        return HttpResponse::error(400, QStringLiteral("invalid_json"));
    const QString email = normaliseEmail(stringField(*body, "email").value_or(QString()));
    if (!validEmail(email))
        return HttpResponse::error(400, QStringLiteral("invalid_email"));
    qint64 wait = 0;
    // Counted before the lookup, so unknown addresses meet the limit like known ones. Five
    // requests pass within an hour, the sixth is refused.
    if (!allowEvent(QStringLiteral("forgot:") + email, 5, eventWindowMs, &wait))
        return HttpResponse::error(429, QStringLiteral("too_many_attempts:%1").arg(wait));
    // The answer is the same whether or not an account exists, so that addresses cannot be probed.
    if (const std::optional<UserRecord> user = m_store->userByEmail(email)) {
        const QString token = crypto::randomToken();
        const QByteArray tokenHash = crypto::tokenHash(token);
        m_store->createEmailToken(tokenHash, user->id, TokenPurpose::resetPassword, now() + resetTokenTtlMs);
        try {
            m_mailer->send(email, QStringLiteral("Redefinir sua senha do Velmo / Reset your Velmo password"),
                           QStringLiteral("Abra este link no computador com o Velmo para escolher uma nova senha "
                                          "(válido por uma hora):\nvelmo://auth/reset?token=%1\n\n"
                                          "Ou cole este código no Velmo:\n%1\n\n"
                                          "Open the link above on the computer with Velmo to choose a new password "
                                          "(valid for one hour), or paste the code into Velmo.\n")
                               .arg(token),
                           now());
        } catch (const StorageError &e) {
            // Nobody received this token: it goes again, and the answer says that mail is down (as
            // registration does), so that asking again later is the obvious thing to do.
            qWarning("velmo-server: cannot send the password reset mail: %s", e.what());
            m_store->deleteEmailToken(tokenHash);
            return HttpResponse::error(503, QStringLiteral("mail_unavailable"));
        }
    }
    return HttpResponse::json(200, Json{{"status", "sent"}});
}

QCoro::Task<HttpResponse> VelmoServer::resetPassword(const HttpRequest &request)
{
    // Set to null when the server goes away while this request awaits a worker.
    const QPointer<VelmoServer> alive(this);
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        co_return HttpResponse::error(400, QStringLiteral("invalid_json"));
    const QString token = stringField(*body, "token").value_or(QString());
    const std::optional<QString> password = stringField(*body, "password");
    if (token.isEmpty() || !password || password->isEmpty())
        co_return HttpResponse::error(400, QStringLiteral("token_and_password_required"));
    // Judged before the token is consumed, so a password that is too short does not use up the
    // link.
    const std::optional<QString> problem = passwordProblem(*password);
    if (problem)
        co_return HttpResponse::error(400, *problem);
    // The token is used up before any password work: made-up tokens cost nothing, and one link
    // changes the password once however many requests race with it.
    const std::optional<QString> userId =
        m_store->consumeEmailToken(crypto::tokenHash(token), TokenPurpose::resetPassword, now());
    if (!userId || !m_store->userById(*userId))
        co_return HttpResponse::error(400, QStringLiteral("invalid_token"));
    auto hashing = newPasswordHash(*password);
    const QByteArray hash = co_await hashing;
    if (!alive)
        co_return HttpResponse::error(503, QStringLiteral("server_stopping"));
    // Read afresh, as updateUser is handed the whole record: a copy from before the wait could
    // undo changes made meanwhile.
    std::optional<UserRecord> user = m_store->userById(*userId);
    if (!user)
        co_return HttpResponse::error(400, QStringLiteral("invalid_token"));
    user->passwordHash = hash;
    user->emailVerified = true; // the link proved that the address is theirs
    m_store->updateUser(*user);
    // Whoever knew the old password, or holds a token of it, is signed out.
    m_store->deleteUserSessions(user->id);
    // Failures against the old password should not slow down the owner of the new one. The
    // counters of addresses stay.
    m_attempts.remove(accountKey(user->email));
    co_return HttpResponse::json(200, Json{{"status", "password_reset"}});
}

} // namespace velmo::server
