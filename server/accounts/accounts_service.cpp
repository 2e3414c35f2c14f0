// Account endpoints: registration and e-mail verification, sign-in with rotating refresh tokens,
// the profile, the avatar, terms acceptance and password recovery.

#include "accounts/crypto.h"
#include "http/server_util.h"
#include "accounts/accounts_service.h"
#include "storage/quota.h"
#include "translation/translation_service.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUuid>
#include <QtConcurrent>

namespace velmo::server {

namespace {

// Serves the account requests with the help of a store, a mailer, a token issuer and a rate
// limiter that the constructor wires up from the configuration. A handler turns the JSON body into
// checked values, asks the limiter where one applies, then reads or changes the user record and
// answers with a status and a short code. Handlers that hash or verify a password are coroutines:
// the work runs on a worker thread, and afterwards they test whether the service still exists
// before using its members.
constexpr qint64 verifyTokenTtlMs = 48LL * 60 * 60 * 1000;
constexpr qint64 resetTokenTtlMs = 60LL * 60 * 1000;
// That is 2,097,152 bytes, and a body of exactly this size is still accepted.
constexpr qint64 maxAvatarBytes = 2LL * 1024 * 1024;
// Both bounds are inclusive and count code points: 8 and 128 characters pass, 7 and 129 do not.
constexpr int minPassword = 8;
constexpr int maxPassword = 128;
// Taken from the limiter, so that the window used here cannot drift away from the limiter's own
// bound.
constexpr qint64 eventWindowMs = RateLimiter::maxEventWindowMs; // registrations and recovery mails per hour

const char *const disposableDomains[] = {
    "mailinator.com", "guerrillamail.com", "guerrillamail.net", "sharklasers.com", "10minutemail.com", "tempmail.com",
    "temp-mail.org", "yopmail.com", "trashmail.com", "getnada.com", "dispostable.com", "maildrop.cc",
    "throwawaymail.com", "fakeinbox.com", "mailnesia.com", "mohmal.com", "emailondeck.com", "tempail.com",
    "mintemail.com", "moakt.com", "tempr.email", "discard.email", "mailcatch.com", "spamgourmet.com"};

// Every handler that takes an e-mail from a request passes it through here first. Without that
// step, a different spelling would miss the account and be counted under another limiter key.
QString normaliseEmail(const QString &email)
{
    return email.trimmed().toLower();
}

bool validEmail(const QString &email)
{
    static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"));
    return email.size() <= 254 && re.match(email).hasMatch();
}

// Expects a normalised address, because the comparison with the list is case-sensitive. Subdomains
// count as well: the added dot catches mx.yopmail.com but spares notyopmail.com.
bool disposable(const QString &email)
{
    const QString domain = email.section(u'@', -1);
    for (const char *d : disposableDomains) {
        const QString bad = QString::fromLatin1(d);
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

// Returns nothing for an acceptable password, otherwise a code with the limit behind the colon,
// such as password_too_short:8, which the handlers pass on unchanged with status 400.
std::optional<QString> passwordProblem(const QString &password)
{
    if (characters(password) < minPassword)
        return QStringLiteral("password_too_short:%1").arg(minPassword);
    if (characters(password) > maxPassword)
        return QStringLiteral("password_too_long:%1").arg(maxPassword);
    return std::nullopt;
}

bool validLocale(const Json &value)
{
    // The type test comes first, so text is extracted only from a JSON string; numbers and null
    // give false. The match is exact, so PT and pt-BR are refused.
    return value.is_string() && (value.get<std::string>() == "pt" || value.get<std::string>() == "en");
}

} // namespace

// translations may be null, which profileJson allows for. linkBase is a function and is called
// when a mail is written, so the address need not be known yet at construction. The cost of the
// dummy hash must follow the same switch as newPasswordHash, or unknown e-mails would take a
// different time to answer.
AccountsService::AccountsService(const ServerConfig &config, Store &store, Mailer &mailer, FileRemovals &removals,
    TranslationService *translations, std::function<QString()> linkBase, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_store(store)
    , m_mailer(mailer)
    , m_removals(removals)
    , m_translations(translations)
    , m_linkBase(std::move(linkBase))
    , m_tokens(store, TokenLifetimes{config.accessTokenTtlMs, config.refreshTokenTtlMs, config.sessionLifetimeMs},
          config.clock)
    , m_limiter(RateLimits{config.loginAttemptsPerAddress, config.loginAttempts, config.loginPaceMs,
                    config.loginWindowMs, config.maxRateLimitEntries},
          config.clock)
{
    // Unknown e-mails are checked against this, so that they cost what a real account costs.
    m_dummyHash = crypto::unmatchableHash(
        config.fastPasswordHashing ? crypto::HashCost::minimal : crypto::HashCost::interactive);
}

// The lambda copies the password and the cost, so the worker thread depends neither on this object
// nor on the caller's frame.
QCoro::Task<QByteArray> AccountsService::newPasswordHash(const QString &password)
{
    const QPointer<AccountsService> alive(this);
    const crypto::HashCost cost
        = m_config.fastPasswordHashing ? crypto::HashCost::minimal : crypto::HashCost::interactive;
    QFuture<QByteArray> hashFuture
        = QtConcurrent::run([password, cost] { return crypto::hashPassword(password, cost); });
    const QByteArray hash = co_await hashFuture;
    // The service can be destroyed during the wait; testing alive first keeps m_config from being
    // read through a dangling this.
    if (alive && m_config.passwordHashed)
        m_config.passwordHashed(hash);
    co_return hash;
}

// Members are used only before the await, which is why no guard is held here. A callback moved
// behind the await would need one.
QCoro::Task<bool> AccountsService::checkPassword(const QByteArray &hash, const QString &password)
{
    if (m_config.passwordHashed)
        m_config.passwordHashed(hash);
    QFuture<bool> okFuture = QtConcurrent::run([hash, password] { return crypto::verifyPassword(hash, password); });
    co_return co_await okFuture;
}

Json AccountsService::profileJson(const UserRecord &user)
{
    Json p = Json::object();
    p["id"] = json::toStd(user.id);
    p["email"] = json::toStd(user.email);
    p["name"] = json::toStd(user.name);
    p["has_password"] = user.passwordHash.has_value();
    p["locale"] = json::toStd(user.locale);
    p["email_verified"] = user.emailVerified;
    p["storage_used_bytes"] = m_store.storageUsed(user.id);
    p["storage_quota_bytes"] = user.storageQuotaBytes;
    // Without a translation service both figures are 0, so the fields are present in either case.
    p["translation_used_chars"] = m_translations ? m_translations->usedChars(user.id) : 0;
    p["translation_quota_chars"] = m_translations ? m_translations->quotaChars() : 0;
    p["terms_version"] = json::toStd(m_config.termsVersion);
    p["terms_accepted_version"] = json::fromOptional(user.termsAcceptedVersion);
    p["terms_accepted_at"] = json::fromOptional(user.termsAcceptedAt);
    // True as well for a user with no recorded acceptance, because an empty optional differs from
    // any string. A new version in the configuration therefore sets it for everyone who accepted
    // an earlier one.
    p["terms_required"] = user.termsAcceptedVersion != m_config.termsVersion;
    return p;
}

// The order of the checks matters: a request with bad fields is turned away before it counts
// against the hourly limit, and the costly hash comes after the limit and the lookup. Success
// creates the user but no session.
QCoro::Task<HttpResponse> AccountsService::registerAccount(const HttpRequest &request)
{
    // Set to null when the server goes away while this request awaits a worker.
    const QPointer<AccountsService> alive(this);
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        co_return HttpResponse::error(400, QStringLiteral("invalid_json"));
    const QString email = normaliseEmail(stringField(*body, "email").value_or(QString()));
    const QString name = stringField(*body, "name").value_or(QString()).simplified();
    const std::optional<QString> password = stringField(*body, "password");
    if (!validEmail(email))
        co_return HttpResponse::error(400, QStringLiteral("invalid_email"));
    // simplified has trimmed the name and collapsed inner white space, so a name of blanks is
    // empty here. The limit of 200 counts UTF-16 units, unlike the password length.
    if (name.isEmpty())
        co_return HttpResponse::error(400, QStringLiteral("name_required"));
    if (name.size() > 200)
        co_return HttpResponse::error(400, QStringLiteral("name_too_long"));
    // (No declarations in conditions inside coroutines: GCC 12 destroys them twice.)
    const std::optional<QString> problem = passwordProblem(password.value_or(QString()));
    if (problem)
        co_return HttpResponse::error(400, *problem);
    if (disposable(email))
        co_return HttpResponse::error(400, QStringLiteral("disposable_email"));
    const auto accepted = body->find("accepted_terms");
    // Only the JSON value true counts as consent; the string "true", the number 1 and a missing
    // field are refused.
    if (accepted == body->end() || !accepted->is_boolean() || !accepted->get<bool>())
        co_return HttpResponse::error(400, QStringLiteral("terms_not_accepted"));
    QString locale = QStringLiteral("pt");
    const auto l = body->find("locale");
    // A missing or null locale keeps the default pt.
    if (l != body->end() && !l->is_null()) {
        if (!validLocale(*l))
            co_return HttpResponse::error(400, QStringLiteral("invalid_locale"));
        locale = json::toQString(l->get<std::string>());
    }
    if (!m_limiter.allowEvent(QStringLiteral("register:") + request.peer.toString(), m_config.registrationsPerHour, eventWindowMs,
            nullptr))
        co_return HttpResponse::error(429, QStringLiteral("too_many_registrations"));
    if (m_store.userByEmail(email))
        co_return HttpResponse::error(409, QStringLiteral("email_taken"));

    auto hashing = newPasswordHash(*password);
    const QByteArray hash = co_await hashing;
    // Once alive is null, no member may be touched, so the answer is built from constants alone.
    if (!alive)
        co_return HttpResponse::error(503, QStringLiteral("server_stopping"));

    UserRecord user;
    user.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    user.email = email;
    user.name = name;
    user.passwordHash = hash;
    user.locale = locale;
    // In development mode the account starts out verified, which skips the mail below.
    user.emailVerified = m_config.dev;
    user.termsAcceptedVersion = m_config.termsVersion;
    user.termsAcceptedAt = now();
    user.createdAt = now();
    user.storageQuotaBytes = m_config.storageQuotaBytes;
    // Covers a parallel registration that took the address while the hash was being computed,
    // after the lookup above had found it free.
    if (!m_store.createUser(user))
        co_return HttpResponse::error(409, QStringLiteral("email_taken"));

    if (!user.emailVerified) {
        const QString token = crypto::randomToken();
        try {
            // Only the hash is stored; verifyToken hashes what comes back from the link and looks
            // that up. A StorageError here is handled like one from the mailer.
            m_store.createEmailToken(
                crypto::tokenHash(token), user.id, TokenPurpose::verifyEmail, now() + verifyTokenTtlMs);
            // All three values go into one arg call, which fills the markers in a single pass, so
            // a name that contains %3 is not expanded into the token.
            m_mailer.send(email, QStringLiteral("Confirme seu e-mail no Velmo / Confirm your Velmo email"),
                QStringLiteral("Olá, %1!\n\nAbra este link para confirmar seu e-mail:\n%2/auth/verify?token=%3\n\n"
                               "Hello! Open this link to confirm your email address.\n")
                    .arg(name, m_linkBase(), token),
                now());
        } catch (const StorageError &e) {
            // Without its mail the account could never be confirmed, and registering again would find
            // the address taken: take the account back, so that the answer is true and a retry works.
            qWarning("velmo-server: cannot send the confirmation mail, the account is not kept: %s", e.what());
            m_store.deleteUser(user.id);
            co_return HttpResponse::error(503, QStringLiteral("mail_unavailable"));
        }
    } else {
        qInfo().noquote() << "velmo-server: account" << email << "created and verified (development mode)";
    }
    co_return HttpResponse::json(201, Json{{"id", json::toStd(user.id)},
                                           {"email", json::toStd(email)},
                                           {"email_verified", user.emailVerified}});
}

// GET takes the token from the query, which is how the link in the mail arrives; other methods
// send it in a JSON body. Both end in verifyToken.
HttpResponse AccountsService::verifyEmail(const HttpRequest &request)
{
    if (request.method == "GET")
        return verifyToken(request.query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded));
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        return HttpResponse::error(400, QStringLiteral("invalid_json"));
    return verifyToken(stringField(*body, "token").value_or(QString()));
}

HttpResponse AccountsService::verifyToken(const QString &token)
{
    if (token.isEmpty())
        return HttpResponse::error(400, QStringLiteral("token_required"));
    const std::optional<QString> userId = m_store.consumeEmailToken(crypto::tokenHash(token), TokenPurpose::verifyEmail, now());
    // Stays empty for an unknown token and for a user deleted since the mail went out; both get
    // the same answer.
    std::optional<UserRecord> user = userId ? m_store.userById(*userId) : std::nullopt;
    if (!user)
        return HttpResponse::error(400, QStringLiteral("invalid_token"));
    user->emailVerified = true;
    m_store.updateUser(*user);
    return HttpResponse::json(200, Json{{"status", "verified"}});
}

// The limiter books the try as a failure before the await, and the booking is taken back only when
// the password was right or there was none to test. An early return added in between has to decide
// which of the two applies.
QCoro::Task<HttpResponse> AccountsService::login(const HttpRequest &request)
{
    // Set to null when the server goes away while this request awaits a worker.
    const QPointer<AccountsService> alive(this);
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        co_return HttpResponse::error(400, QStringLiteral("invalid_json"));
    const QString email = normaliseEmail(stringField(*body, "email").value_or(QString()));
    const QString password = stringField(*body, "password").value_or(QString());
    const QString address = request.peer.toString();
    const qint64 wait = m_limiter.reserveLoginAttempt(address, email);
    // Leaves before any lookup or hashing, so a throttled request costs little.
    if (wait > 0)
        co_return HttpResponse::error(429, QStringLiteral("too_many_attempts:%1").arg(wait));

    std::optional<UserRecord> user = m_store.userByEmail(email);
    if (user && !user->passwordHash) {
        m_limiter.releaseLoginAttempt(address, email);
        co_return HttpResponse::error(400, QStringLiteral("oauth_only_account"));
    }
    // An unknown e-mail is checked against a hash of the same cost as real ones: the answer takes as long.
    const QByteArray hash = user ? *user->passwordHash : m_dummyHash;
    auto checking = checkPassword(hash, password);
    const bool ok = co_await checking;
    if (!alive)
        co_return HttpResponse::error(503, QStringLiteral("server_stopping"));
    user = m_store.userByEmail(email); // the account may have changed meanwhile
    // A reset during the wait replaces the stored hash. The comparison then refuses the old
    // password, although it matched the hash that was checked.
    if (!ok || !user || !user->passwordHash || *user->passwordHash != hash)
        co_return HttpResponse::error(401, QStringLiteral("invalid_credentials")); // the reserved failure stays
    m_limiter.releaseLoginAttempt(address, email);
    // Reached only with the right password, so the booking is already released and the answer
    // tells strangers nothing about the account.
    if (!user->emailVerified)
        co_return HttpResponse::error(403, QStringLiteral("email_not_verified"));
    co_return HttpResponse::json(200, m_tokens.issue(user->id));
}

HttpResponse AccountsService::refresh(const HttpRequest &request)
{
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        return HttpResponse::error(400, QStringLiteral("invalid_json"));
    const QString token = stringField(*body, "refresh_token").value_or(QString());
    if (token.isEmpty())
        return HttpResponse::error(400, QStringLiteral("token_required"));
    // The refresh token is the only proof asked for here. The answer carries whatever m_tokens
    // issues in its place, or 401 if it returns nothing.
    const std::optional<Json> tokens = m_tokens.refresh(token);
    if (!tokens)
        return HttpResponse::error(401, QStringLiteral("invalid_token"));
    return HttpResponse::json(200, *tokens);
}

HttpResponse AccountsService::logout(const Caller &caller)
{
    // Ends just the session of this request, unlike resetPassword, which ends all sessions of the
    // user.
    m_store.deleteSession(caller.sessionId);
    return HttpResponse::json(200, Json{{"status", "signed_out"}});
}

HttpResponse AccountsService::me(const Caller &caller)
{
    const std::optional<UserRecord> user = m_store.userById(caller.userId);
    if (!user)
        return HttpResponse::error(401, QStringLiteral("unauthorized"));
    return HttpResponse::json(200, profileJson(*user));
}

// The record is written once, after both fields have passed, so a request that fails on its locale
// leaves the name unchanged too.
HttpResponse AccountsService::patchMe(const Caller &caller, const HttpRequest &request)
{
    std::optional<UserRecord> user = m_store.userById(caller.userId);
    if (!user)
        return HttpResponse::error(401, QStringLiteral("unauthorized"));
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        return HttpResponse::error(400, QStringLiteral("invalid_json"));
    if (const auto it = body->find("name"); it != body->end()) {
        // A name of another JSON type becomes an empty string and is refused as name_required.
        const QString name = it->is_string() ? json::toQString(it->get<std::string>()).simplified() : QString();
        if (name.isEmpty())
            return HttpResponse::error(400, QStringLiteral("name_required"));
        if (name.size() > 200)
            return HttpResponse::error(400, QStringLiteral("name_too_long"));
        user->name = name;
    }
    if (const auto it = body->find("locale"); it != body->end()) {
        // Here null is refused, while registration takes it as the default.
        if (!validLocale(*it))
            return HttpResponse::error(400, QStringLiteral("invalid_locale"));
        user->locale = json::toQString(it->get<std::string>());
    }
    m_store.updateUser(*user);
    return HttpResponse::json(200, profileJson(*user));
}

// Asks for the password again where there is one, as a session alone should not be enough to
// delete such an account. caller is read after the await and has to live until the task ends.
QCoro::Task<HttpResponse> AccountsService::deleteMe(const Caller &caller, const HttpRequest &request)
{
    // Set to null when the server goes away while this request awaits a worker.
    const QPointer<AccountsService> alive(this);
    std::optional<UserRecord> user = m_store.userById(caller.userId);
    if (!user)
        co_return HttpResponse::error(401, QStringLiteral("unauthorized"));
    Json body = Json::object();
    // An account without a password has nothing to send, so an empty body is fine; one that is
    // present must parse.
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
        // An empty password skips the hash work and ends in the same 403 as a wrong one.
        if (!password.isEmpty()) {
            auto checking = checkPassword(hash, password);
            ok = co_await checking;
            if (!alive)
                co_return HttpResponse::error(503, QStringLiteral("server_stopping"));
        }
        if (!ok)
            co_return HttpResponse::error(403, QStringLiteral("invalid_credentials"));
    }
    // Collected before deleteUser, as the ids are needed afterwards to remove the files.
    const QList<ArticleRecord> articles = m_store.articles(caller.userId);
    m_store.deleteUser(caller.userId);
    bool removed = true;
    // With remove on the left of && it runs for each article, even after an earlier one has
    // failed.
    for (const ArticleRecord &a : articles)
        removed = m_removals.remove(a.article.id) && removed;
    // Files that could not be removed yet are tried again; the answer says so.
    if (!removed)
        co_return HttpResponse::json(202, Json{{"status", "deleted"}, {"files", "pending_removal"}});
    co_return HttpResponse::json(200, Json{{"status", "deleted"}});
}

HttpResponse AccountsService::avatar(const Caller &caller)
{
    const auto found = m_store.avatar(caller.userId);
    if (!found)
        return HttpResponse::error(404, QStringLiteral("avatar_not_found"));
    HttpResponse r;
    r.body = found->first;
    r.contentType = found->second;
    return r;
}

HttpResponse AccountsService::putAvatar(const Caller &caller, const HttpRequest &request)
{
    const QByteArray &bytes = request.body;
    if (bytes.size() > maxAvatarBytes)
        return HttpResponse::error(413, QStringLiteral("avatar_too_large"));
    // Derived from the leading bytes and stored with the image; avatar sends it back as the
    // content type. Other formats and an empty body get 415.
    QByteArray type;
    if (bytes.startsWith("\xFF\xD8\xFF"))
        type = "image/jpeg";
    else if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        type = "image/png";
    else
        return HttpResponse::error(415, QStringLiteral("avatar_invalid_format"));
    const auto stored = m_store.avatar(caller.userId);
    // The size of the present avatar, or 0, goes along so that the check can allow for the bytes
    // being replaced.
    if (!fitsQuota(m_store, caller.userId, stored ? stored->first.size() : 0, bytes.size()))
        return HttpResponse::error(413, QStringLiteral("storage_quota_exceeded"));
    m_store.setAvatar(caller.userId, bytes, type);
    return me(caller);
}

HttpResponse AccountsService::deleteAvatar(const Caller &caller)
{
    // No lookup comes first, so removing an avatar that does not exist is not answered with 404.
    m_store.setAvatar(caller.userId, {}, {});
    return me(caller);
}

HttpResponse AccountsService::acceptTerms(const Caller &caller, const HttpRequest &request)
{
    std::optional<UserRecord> user = m_store.userById(caller.userId);
    if (!user)
        return HttpResponse::error(401, QStringLiteral("unauthorized"));
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        return HttpResponse::error(400, QStringLiteral("invalid_json"));
    // Refuses a missing version and one that is no longer current, so the acceptance stored below
    // refers to the text the client named.
    if (stringField(*body, "version") != m_config.termsVersion)
        return HttpResponse::error(400, QStringLiteral("invalid_terms_version"));
    user->termsAcceptedVersion = m_config.termsVersion;
    user->termsAcceptedAt = now();
    m_store.updateUser(*user);
    return HttpResponse::json(200, profileJson(*user));
}

HttpResponse AccountsService::forgotPassword(const HttpRequest &request)
{
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        return HttpResponse::error(400, QStringLiteral("invalid_json"));
    const QString email = normaliseEmail(stringField(*body, "email").value_or(QString()));
    if (!validEmail(email))
        return HttpResponse::error(400, QStringLiteral("invalid_email"));
    qint64 wait = 0;
    // The key is the e-mail asked about, not the sender's address, so one mailbox gets at most
    // five mails an hour wherever the requests come from. wait is filled in only on refusal.
    if (!m_limiter.allowEvent(QStringLiteral("forgot:") + email, 5, eventWindowMs, &wait))
        return HttpResponse::error(429, QStringLiteral("too_many_attempts:%1").arg(wait));
    // The answer is the same whether or not an account exists, so that addresses cannot be probed.
    if (const std::optional<UserRecord> user = m_store.userByEmail(email)) {
        const QString token = crypto::randomToken();
        // Kept in a local because it is needed twice: to store the token and to delete it if the
        // mail fails.
        const QByteArray tokenHash = crypto::tokenHash(token);
        m_store.createEmailToken(tokenHash, user->id, TokenPurpose::resetPassword, now() + resetTokenTtlMs);
        try {
            // arg replaces each occurrence of %1, so one argument fills both the link and the code
            // to paste.
            m_mailer.send(email, QStringLiteral("Redefinir sua senha do Velmo / Reset your Velmo password"),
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
            m_store.deleteEmailToken(tokenHash);
            return HttpResponse::error(503, QStringLiteral("mail_unavailable"));
        }
    }
    return HttpResponse::json(200, Json{{"status", "sent"}});
}

QCoro::Task<HttpResponse> AccountsService::resetPassword(const HttpRequest &request)
{
    // Set to null when the server goes away while this request awaits a worker.
    const QPointer<AccountsService> alive(this);
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        co_return HttpResponse::error(400, QStringLiteral("invalid_json"));
    const QString token = stringField(*body, "token").value_or(QString());
    const std::optional<QString> password = stringField(*body, "password");
    if (token.isEmpty() || !password || password->isEmpty())
        co_return HttpResponse::error(400, QStringLiteral("token_and_password_required"));
    // Comes before the token is consumed, so the same link still works after a password was
    // refused for its length.
    const std::optional<QString> problem = passwordProblem(*password);
    if (problem)
        co_return HttpResponse::error(400, *problem);
    // The token is used up before any password work: made-up tokens cost nothing, and one link
    // changes the password once however many requests race with it.
    const std::optional<QString> userId =
        m_store.consumeEmailToken(crypto::tokenHash(token), TokenPurpose::resetPassword, now());
    // The lookup spares the hash when the user has been deleted since the mail went out.
    if (!userId || !m_store.userById(*userId))
        co_return HttpResponse::error(400, QStringLiteral("invalid_token"));
    auto hashing = newPasswordHash(*password);
    const QByteArray hash = co_await hashing;
    if (!alive)
        co_return HttpResponse::error(503, QStringLiteral("server_stopping"));
    // The record from before the wait was not kept: writing it back could undo changes made
    // meanwhile, or the user may be gone.
    std::optional<UserRecord> user = m_store.userById(*userId);
    if (!user)
        co_return HttpResponse::error(400, QStringLiteral("invalid_token"));
    user->passwordHash = hash;
    user->emailVerified = true; // the link proved that the address is theirs
    m_store.updateUser(*user);
    // Whoever knew the old password, or holds a token of it, is signed out.
    m_store.deleteUserSessions(user->id);
    // Earlier failures were guesses at the old password and should not slow down the owner's next
    // sign-in.
    m_limiter.forgetAccount(user->email);
    co_return HttpResponse::json(200, Json{{"status", "password_reset"}});
}

} // namespace velmo::server
