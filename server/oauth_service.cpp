/*
 * Carries one sign-in through a stored attempt. authorize writes it and answers the provider's
 * address; callback or devSignIn claims it by the provider's state, and finish writes the outcome,
 * which result reads and exchange trades for tokens. identify turns a provider's code into an
 * identity, drawing on endpoints and keys, which share the in-memory cache m_cache, and on fetch,
 * which sends the outgoing requests. A coroutine that needs the service after a wait first checks
 * its QPointer, since the service can be destroyed while the coroutine is suspended.
 */
#include "oauth_service.h"

#include "crypto.h"
#include "oauth_crypto.h"
#include "oauth_pages.h"
#include "server_util.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace velmo::server {

namespace {

// Where the application wants the result: the only redirect it may ask for.
constexpr char appCallback[] = "velmo://oauth/callback";
// ID token times may differ this much from ours.
constexpr qint64 clockSkewSeconds = 60;
// Published keys and discovery documents are kept this long; unknown key ids are looked up again
// at most once a minute.
constexpr qint64 cacheTtlMs = 60LL * 60 * 1000;
constexpr qint64 keyRefreshMs = 60LL * 1000;
constexpr qint64 maxAnswerBytes = 1024 * 1024;

const QString oauthInvalid = QStringLiteral("oauth_invalid");
const QString oauthDenied = QStringLiteral("oauth_denied");

// The application's state and verifier: RFC 3986 unreserved characters (RFC 7636 §4.1).
bool unreserved(const QString &text, int minLength, int maxLength)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9._~-]*$"));
    return text.size() >= minLength && text.size() <= maxLength && re.match(text).hasMatch();
}

// An S256 challenge is a SHA-256 digest in base64url without padding: 256 bits at 6 bits a
// character make 43 characters.
bool validChallenge(const QString &challenge)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    return re.match(challenge).hasMatch();
}

QString percent(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// An application/x-www-form-urlencoded body or query: "+" is a blank.
QHash<QString, QString> formFields(const QByteArray &encoded)
{
    QHash<QString, QString> fields;
    for (const QByteArray &pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first "=" separates, so a=b=c gives a the value b=c. A pair without one is a
        // name with an empty value, which is enough for callback's test on "error".
        const qsizetype eq = pair.indexOf('=');
        // The plus is replaced before the percent decoding; the other way round, an encoded plus
        // (%2B) would end up as a blank.
        auto decode = [](QByteArray part) {
            return QString::fromUtf8(QByteArray::fromPercentEncoding(part.replace('+', ' ')));
        };
        const QString name = decode(eq < 0 ? pair : pair.left(eq));
        if (!fields.contains(name))
            fields.insert(name, eq < 0 ? QString() : decode(pair.mid(eq + 1)));
    }
    return fields;
}

QByteArray formBody(const QList<std::pair<QString, QString>> &fields)
{
    QStringList parts;
    for (const auto &[name, value] : fields)
        parts.append(percent(name) + u'=' + percent(value));
    return parts.join(u'&').toUtf8();
}

QString text(const Json &object, const char *key)
{
    const Json *value = json::member(object, key);
    return value && value->is_string() ? json::toQString(value->get<std::string>()).trimmed() : QString();
}

// Apple sends "email_verified" as the text "true".
bool isTrue(const Json &object, const char *key)
{
    const Json *value = json::member(object, key);
    return value
        && ((value->is_boolean() && value->get<bool>()) || (value->is_string() && value->get<std::string>() == "true"));
}

std::optional<QString> verifiedEmail(const Json &claims)
{
    const QString email = text(claims, "email").toLower();
    if (email.isEmpty() || !isTrue(claims, "email_verified") || !email.contains(u'@') || email.size() > 254)
        return std::nullopt;
    return email;
}

QString nameFrom(const Json &claims)
{
    QString name = text(claims, "name");
    if (name.isEmpty())
        name = (text(claims, "given_name") + u' ' + text(claims, "family_name")).simplified();
    return name;
}

const char *providerName(const QString &key)
{
    if (key == QLatin1String("google"))
        return "Google";
    if (key == QLatin1String("apple"))
        return "Apple";
    return "ORCID";
}

void logRefusal(const QString &provider, const char *why)
{
    qInfo().noquote() << "velmo-server: OAuth sign-in with" << provider << "refused:" << why;
}

} // namespace

// Both stores are kept as references and have to outlive the service. The network manager is held
// through a QPointer, so fetch finds null once it is gone and answers nothing.
OAuthService::OAuthService(OAuthConfig config, bool dev, Store &store, OAuthStore &oauthStore,
    QNetworkAccessManager *network, Clock clock, Host host, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_dev(dev)
    , m_store(store)
    , m_oauthStore(oauthStore)
    , m_network(network)
    , m_clock(std::move(clock))
    , m_host(std::move(host))
{ }

bool OAuthService::usesDevSignIn(const QString &provider) const
{
    // Never outside development mode, whatever the configuration says.
    return m_dev && m_config.devSignIn && oauthProviderKeys.contains(provider) && !configured(provider);
}

HttpResponse OAuthService::providers() const
{
    Json answer = Json::object();
    for (const QString &key : oauthProviderKeys)
        answer[json::toStd(key)] = offered(key);
    return HttpResponse::json(200, answer);
}

// authorize and identify both take the redirect address from here, because OAuth wants the token
// request to repeat the one from the authorization request exactly. The address has to end in
// "callback": authorize and devSignIn cut that word off to reach the "dev" step beside it.
QString OAuthService::callbackUrl(const QString &provider) const
{
    QString base = m_config.callbackBase.isEmpty() ? m_host.publicBase() : m_config.callbackBase;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/auth/oauth/") + provider + QStringLiteral("/callback");
}

// Routes by the path's segments: three are the poll or an exchange, four are a provider's step.
// "result" stands where a provider's key would, so it is tested first. The request is held by
// reference across the waits, so the caller has to keep it until the task ends.
QCoro::Task<HttpResponse> OAuthService::handle(const HttpRequest &request)
{
    const QStringList &s = request.segments;
    const QByteArray &m = request.method;
    const HttpResponse methodNotAllowed = HttpResponse::error(405, QStringLiteral("method_not_allowed"));
    if (s.size() == 3 && s[2] == QLatin1String("result"))
        co_return m == "GET" ? result(request) : methodNotAllowed;
    const QString provider = s.value(2);
    if (!oauthProviderKeys.contains(provider))
        co_return HttpResponse::error(404, QStringLiteral("not_found"));
    if (s.size() == 3) {
        if (m != "POST")
            co_return methodNotAllowed;
        co_return exchange(request, provider);
    }
    if (s.size() != 4)
        co_return HttpResponse::error(404, QStringLiteral("not_found"));
    const QString step = s[3];
    if (step == QLatin1String("authorize")) {
        if (m != "GET")
            co_return methodNotAllowed;
        co_return co_await authorize(request, provider);
    }
    if (step == QLatin1String("callback")) {
        if (m != "GET" && m != "POST")
            co_return methodNotAllowed;
        co_return co_await callback(request, provider);
    }
    if (step == QLatin1String("dev") && usesDevSignIn(provider)) {
        if (m != "GET" && m != "POST")
            co_return methodNotAllowed;
        co_return co_await devSignIn(request, provider);
    }
    co_return HttpResponse::error(404, QStringLiteral("not_found"));
}

QCoro::Task<HttpResponse> OAuthService::authorize(const HttpRequest &request, QString provider)
{
    const QPointer<OAuthService> alive(this);
    // The limit comes before the other checks, so requests refused below pass through it as well.
    // It has its own key per peer; callback and the development form share a second one, so
    // starting sign-ins does not use up the allowance for finishing them.
    qint64 wait = 0;
    if (!m_host.allowEvent(QStringLiteral("oauth-authorize:") + request.peer.toString(), m_config.requestsPerWindow,
            m_config.windowMs, &wait))
        co_return HttpResponse::error(429, QStringLiteral("too_many_attempts:%1").arg(wait));
    if (!offered(provider))
        co_return HttpResponse::error(400, QStringLiteral("oauth_not_configured"));
    const QUrlQuery &query = request.query;
    const QString redirect = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    const QString challenge = query.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded);
    // A missing method passes the check below and means S256, the one method exchange computes.
    const QString method = query.queryItemValue(QStringLiteral("code_challenge_method"), QUrl::FullyDecoded);
    // Results go back only to the application; the state must be one of its own kind.
    if (redirect != QLatin1String(appCallback) || !unreserved(state, 16, 128) || !validChallenge(challenge)
        || (!method.isEmpty() && method != QLatin1String("S256")))
        co_return HttpResponse::error(400, oauthInvalid);

    QString address;
    const QString providerState = crypto::randomToken();
    const QString nonce = crypto::randomToken();
    if (configured(provider)) {
        auto finding = endpoints(provider);
        const std::optional<Endpoints> found = co_await finding;
        if (!alive)
            co_return HttpResponse::error(503, QStringLiteral("server_stopping"));
        if (!found)
            co_return HttpResponse::error(502, oauthDenied);
        const OAuthProviderConfig p = m_config.providers.value(provider);
        QList<std::pair<QString, QString>> fields{{QStringLiteral("response_type"), QStringLiteral("code")},
            {QStringLiteral("client_id"), p.clientId}, {QStringLiteral("redirect_uri"), callbackUrl(provider)},
            {QStringLiteral("scope"), p.scope}, {QStringLiteral("state"), providerState},
            {QStringLiteral("nonce"), nonce}};
        if (p.formPost)
            fields.append({QStringLiteral("response_mode"), QStringLiteral("form_post")});
        address = found->authorization + (found->authorization.contains(u'?') ? u'&' : u'?')
            + QString::fromUtf8(formBody(fields));
    } else {
        // Cutting "callback" from .../google/callback leaves .../google/, to which the "dev" step
        // and the state are added.
        address = callbackUrl(provider);
        address.chop(int(qstrlen("callback")));
        address += QStringLiteral("dev?state=") + providerState;
    }

    m_oauthStore.pruneOAuthAttempts(now());
    OAuthAttempt attempt;
    attempt.stateHash = crypto::tokenHash(state);
    attempt.provider = provider;
    attempt.providerStateHash = crypto::tokenHash(providerState);
    attempt.sealedState = oauth::seal(providerState, state.toUtf8());
    attempt.nonceHash = crypto::tokenHash(nonce);
    attempt.codeChallenge = challenge;
    attempt.createdAt = now();
    // This time has to cover the whole visit to the provider; finish sets it anew for picking up
    // the outcome. With a lifetime of 600000 ms, an attempt made at 0 and finished at 300000 lasts
    // to 900000.
    attempt.expiresAt = now() + m_config.resultTtlMs;
    // A state serves one attempt.
    if (!m_oauthStore.insertOAuthAttempt(attempt))
        co_return HttpResponse::error(400, oauthInvalid);
    co_return HttpResponse::json(200, Json{{"url", json::toStd(address)}});
}

// Sets refusal just when it returns nothing. The store moves the attempt to completing in the same
// call, so a second callback with the same state, such as a reloaded page, gets the expired page
// instead of a second run.
std::optional<OAuthAttempt> OAuthService::claim(
    const QString &provider, const QString &providerState, HttpResponse &refusal)
{
    if (providerState.isEmpty() || providerState.size() > 256) {
        refusal = oauth::failurePage(400, QStringLiteral("oauth_expired"));
        return std::nullopt;
    }
    std::optional<OAuthAttempt> attempt
        = m_oauthStore.claimOAuthCallback(provider, crypto::tokenHash(providerState), now());
    if (!attempt) {
        logRefusal(provider, "unknown, used or expired state");
        refusal = oauth::failurePage(400, QStringLiteral("oauth_expired"));
    }
    return attempt;
}

QCoro::Task<HttpResponse> OAuthService::callback(const HttpRequest &request, QString provider)
{
    const QPointer<OAuthService> alive(this);
    qint64 wait = 0;
    if (!m_host.allowEvent(QStringLiteral("oauth-callback:") + request.peer.toString(), m_config.requestsPerWindow,
            m_config.windowMs, &wait))
        co_return oauth::failurePage(429, QStringLiteral("too_many_attempts"));
    // Apple posts a form; the others come back with a query.
    const QHash<QString, QString> fields = request.method == "POST"
        ? formFields(request.body)
        : formFields(request.query.query(QUrl::FullyEncoded).toUtf8());
    // configured() and not offered(): a development sign-in comes back through devSignIn. The test
    // stands before the claim, so a call here leaves such an attempt unspent.
    if (!configured(provider))
        co_return oauth::failurePage(400, QStringLiteral("oauth_expired"));
    const QString providerState = fields.value(QStringLiteral("state"));
    HttpResponse refusal;
    const std::optional<OAuthAttempt> claimed = claim(provider, providerState, refusal);
    if (!claimed)
        co_return refusal;

    // The attempt is claimed by now, so an error from the provider or a missing code also goes
    // through finish, and a polling application learns of the failure without waiting for the
    // expiry.
    Outcome outcome;
    const QString code = fields.value(QStringLiteral("code"));
    if (fields.contains(QStringLiteral("error"))) {
        // Consent refused, or the provider failed.
        logRefusal(provider, "the provider answered an error");
        outcome.error = oauthDenied;
    } else if (code.isEmpty() || code.size() > 4096) {
        outcome.error = oauthInvalid;
    } else {
        auto identifying = identify(provider, code, claimed->nonceHash, fields.value(QStringLiteral("user")));
        outcome = co_await identifying;
        if (!alive)
            co_return oauth::failurePage(503, oauthInvalid);
    }
    co_return finish(*claimed, providerState, outcome);
}

QCoro::Task<HttpResponse> OAuthService::devSignIn(const HttpRequest &request, QString provider)
{
    if (request.method == "GET") {
        const QString state = request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        QString action = callbackUrl(provider);
        action.chop(int(qstrlen("callback")));
        co_return oauth::devSignInPage(
            QString::fromLatin1(providerName(provider)), action + QStringLiteral("dev"), state);
    }
    qint64 wait = 0;
    if (!m_host.allowEvent(QStringLiteral("oauth-callback:") + request.peer.toString(), m_config.requestsPerWindow,
            m_config.windowMs, &wait))
        co_return oauth::failurePage(429, QStringLiteral("too_many_attempts"));
    const QHash<QString, QString> fields = formFields(request.body);
    const QString providerState = fields.value(QStringLiteral("state"));
    const QString email = fields.value(QStringLiteral("email")).trimmed().toLower();
    HttpResponse refusal;
    const std::optional<OAuthAttempt> claimed = claim(provider, providerState, refusal);
    if (!claimed)
        co_return refusal;
    Outcome outcome;
    // The claim is spent at this point, so a mistyped address fails the attempt and the
    // application has to start over. Otherwise ana@host gives the subject dev:ana@host and the
    // name ana; trimming and lower case above make later sign-ins reach the same subject.
    if (!email.contains(u'@') || email.size() > 254)
        outcome.error = oauthInvalid;
    else
        outcome.identity = Identity{QStringLiteral("dev:") + email, email, email.section(u'@', 0, 0), QString()};
    co_return finish(*claimed, providerState, outcome);
}

// Works on its own copy of the attempt and writes it back once on either path. The provider's
// state opens the application's state, without which the code could neither be sealed nor sent
// back in the link; if it does not open, account() is not called and so no account is made.
HttpResponse OAuthService::finish(OAuthAttempt attempt, const QString &providerState, const Outcome &outcome)
{
    const std::optional<QByteArray> appState = oauth::open(providerState, attempt.sealedState);
    QString error = outcome.error;
    std::optional<QString> userId;
    if (!appState) {
        error = oauthInvalid;
    } else if (outcome.identity) {
        const auto [found, problem] = account(attempt.provider, *outcome.identity);
        userId = found;
        error = problem;
    }
    attempt.expiresAt = now() + m_config.resultTtlMs;
    if (!userId) {
        attempt.phase = OAuthPhase::failed;
        attempt.error = error.isEmpty() ? oauthInvalid : error;
        m_oauthStore.finishOAuthAttempt(attempt);
        return oauth::failurePage(attempt.error == oauthDenied ? 403 : 400, *attempt.error);
    }
    const QString code = crypto::randomToken();
    const QString state = QString::fromUtf8(*appState);
    attempt.phase = OAuthPhase::succeeded;
    attempt.userId = userId;
    // Two forms of the code are kept for two readers: exchange looks the attempt up by the hash,
    // and result opens the sealed copy for an application that polls with its state, as a hash
    // cannot be turned back.
    attempt.codeHash = crypto::tokenHash(code);
    attempt.sealedCode = oauth::seal(state, code.toUtf8());
    m_oauthStore.finishOAuthAttempt(attempt);
    return oauth::successPage(QString::fromLatin1(appCallback) + QStringLiteral("?code=") + percent(code)
        + QStringLiteral("&state=") + percent(state));
}

// Gives either an account id or an error code. The link is looked up before the e-mail, so someone
// whose address has changed at the provider still reaches the account linked earlier; only an
// identity without a link goes on to the e-mail check.
std::pair<std::optional<QString>, QString> OAuthService::account(const QString &provider, const Identity &identity)
{
    const std::optional<QString> linked = m_oauthStore.userForIdentity(provider, identity.subject);
    if (linked)
        return {linked, {}};
    // An address that already has an account is never linked silently: its owner signs in as before.
    if (identity.email && m_store.userByEmail(*identity.email)) {
        logRefusal(provider, "the e-mail belongs to another account");
        return {std::nullopt, QStringLiteral("oauth_email_conflict")};
    }
    UserRecord user;
    user.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Without a verified address the account is named by the identity, which no password
    // account can take (it is not an e-mail address).
    user.email = identity.email.value_or(provider + u':' + identity.subject);
    QString name = identity.name.simplified();
    if (name.isEmpty())
        name = identity.email ? identity.email->section(u'@', 0, 0) : identity.subject;
    user.name = name.left(200);
    // en-GB gives en; an empty locale, as from the development form, gives pt.
    user.locale = identity.locale.startsWith(QLatin1String("en")) ? QStringLiteral("en") : QStringLiteral("pt");
    user.emailVerified = true;
    user.createdAt = now();
    user.storageQuotaBytes = m_host.storageQuotaBytes;
    // No terms accepted yet: the application shows the terms screen first.
    const OAuthIdentity link{provider, identity.subject, user.id, identity.email, now()};
    // The lookups above and this insert are separate steps, so the address or the identity can
    // have been taken in between. The store checks both in its transaction, and the application
    // gets the same code as for a known conflict.
    if (!m_oauthStore.createUserWithIdentity(user, link))
        return {std::nullopt, QStringLiteral("oauth_email_conflict")};
    qInfo().noquote() << "velmo-server: account created by sign-in with" << provider;
    return {user.id, {}};
}

HttpResponse OAuthService::exchange(const HttpRequest &request, const QString &provider)
{
    if (!offered(provider))
        return HttpResponse::error(400, QStringLiteral("oauth_not_configured"));
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        return HttpResponse::error(400, oauthInvalid);
    // What can be checked without the attempt is checked first, because taking the code removes
    // the attempt: after that, a wrong state or verifier costs the application a new sign-in,
    // while a malformed request before it costs nothing.
    const QString code = stringField(*body, "code").value_or(QString());
    const QString state = stringField(*body, "state").value_or(QString());
    const QString verifier = stringField(*body, "code_verifier").value_or(QString());
    if (stringField(*body, "redirect_uri") != QLatin1String(appCallback) || code.isEmpty() || code.size() > 256)
        return HttpResponse::error(400, oauthInvalid);
    // The code serves once, whatever follows.
    const std::optional<OAuthAttempt> attempt = m_oauthStore.takeOAuthCode(crypto::tokenHash(code), now());
    // The code has to come with the provider it was issued for and the state the attempt began
    // with. Digests are compared, since the state itself is not stored in the clear.
    if (!attempt || attempt->provider != provider || !attempt->userId
        || !oauth::sameBytes(attempt->stateHash, crypto::tokenHash(state)))
        return HttpResponse::error(400, oauthInvalid);
    if (!unreserved(verifier, 43, 128)
        || !oauth::sameBytes(oauth::s256(verifier).toLatin1(), attempt->codeChallenge.toLatin1())) {
        logRefusal(provider, "the code verifier does not match the challenge");
        return HttpResponse::error(400, oauthInvalid);
    }
    // The account can have been removed since finish stored its id.
    if (!m_store.userById(*attempt->userId))
        return HttpResponse::error(400, oauthInvalid);
    return HttpResponse::json(200, m_host.issueTokens(*attempt->userId));
}

// Reading leaves the attempt in place, so the application can poll repeatedly and gets the same
// code as the link carries. Once exchange has taken the code the attempt is gone, and the poll
// answers 404 as it does for an expired or unknown state.
HttpResponse OAuthService::result(const HttpRequest &request)
{
    const QString state = request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    const std::optional<OAuthAttempt> attempt
        = state.isEmpty() ? std::nullopt : m_oauthStore.oauthAttempt(crypto::tokenHash(state), now());
    if (!attempt)
        return HttpResponse::error(404, QStringLiteral("oauth_not_found"));
    switch (attempt->phase) {
    case OAuthPhase::awaitingProvider:
    case OAuthPhase::completing:
        return HttpResponse::json(202, Json{{"code", nullptr}, {"error", nullptr}});
    case OAuthPhase::failed:
        return HttpResponse::json(200, Json{{"code", nullptr}, {"error", json::fromOptional(attempt->error)}});
    case OAuthPhase::succeeded:
        break;
    }
    const std::optional<QByteArray> code = oauth::open(state, attempt->sealedCode);
    if (!code)
        return HttpResponse::error(404, QStringLiteral("oauth_not_found"));
    return HttpResponse::json(200, Json{{"code", code->toStdString()}, {"error", nullptr}});
}

// ---------------------------------------------------------------------------------------------
// Talking to the provider

QCoro::Task<OAuthService::Outcome> OAuthService::identify(
    QString provider, QString code, QByteArray nonceHash, QString appleUser)
{
    const QPointer<OAuthService> alive(this);
    // denied covers the way up to the token answer: no endpoints, no client assertion, a refused
    // code. invalid covers what comes after it, an answer that does not hold up. finish turns them
    // into a 403 and a 400 page.
    Outcome denied{std::nullopt, oauthDenied};
    Outcome invalid{std::nullopt, oauthInvalid};
    auto finding = endpoints(provider);
    const std::optional<Endpoints> found = co_await finding;
    if (!alive || !found)
        co_return denied;
    const Endpoints ep = *found;
    const OAuthProviderConfig p = m_config.providers.value(provider);

    QString secret = p.clientSecret;
    // Such a provider takes a freshly signed assertion in place of a fixed secret. An exception
    // from making it would leave the callback without an outcome, so it is logged and ends as
    // denied.
    if (p.usesClientAssertion()) {
        try {
            secret = QString::fromLatin1(oauth::clientAssertion(
                p.privateKeyPem, p.keyId, p.teamId, p.clientId, p.issuers.value(0), now() / 1000));
        } catch (const std::exception &e) {
            qWarning().noquote() << "velmo-server: OAuth sign-in with" << provider << "failed:" << e.what();
            co_return denied;
        }
    }
    QNetworkRequest tokenRequest{QUrl(ep.token)};
    tokenRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    tokenRequest.setRawHeader("Accept", "application/json");
    const QByteArray form = formBody({{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), code}, {QStringLiteral("redirect_uri"), callbackUrl(provider)},
        {QStringLiteral("client_id"), p.clientId}, {QStringLiteral("client_secret"), secret}});
    auto posting = fetch(tokenRequest, "POST", form);
    const std::optional<Fetched> answered = co_await posting;
    if (!alive)
        co_return denied;
    if (!answered || answered->status != 200) {
        logRefusal(provider, "the token endpoint refused the code or did not answer");
        co_return denied;
    }
    Json tokens;
    try {
        tokens = json::parse(answered->body);
    } catch (const DecodeError &) { }
    if (!tokens.is_object())
        co_return invalid;
    const QString accessToken = text(tokens, "access_token");
    const QString idToken = text(tokens, "id_token");

    Identity identity;
    Json claims = Json::object();
    if (!idToken.isEmpty()) {
        const std::optional<oauth::Jwt> jwt = oauth::parseJwt(idToken.toLatin1());
        if (!jwt) {
            logRefusal(provider, "the ID token is not a JWT");
            co_return invalid;
        }
        auto loading = keys(provider, false);
        std::optional<Json> jwks = co_await loading;
        if (!alive)
            co_return invalid;
        // Cached keys can be up to an hour old, so a token signed with a newer key would fail
        // without this reload. It depends on the key being missing, not on a failed signature, and
        // keys() limits how often it reaches the provider.
        if (jwks && !oauth::hasKeyFor(*jwt, *jwks)) {
            // The provider may have rotated its keys.
            auto reloading = keys(provider, true);
            jwks = co_await reloading;
            if (!alive)
                co_return invalid;
        }
        if (!jwks || !oauth::verifyRs256(*jwt, *jwks)) {
            logRefusal(provider, "the ID token's signature does not verify");
            co_return invalid;
        }
        claims = jwt->claims;
        const qint64 nowSeconds = now() / 1000;
        const Json *aud = json::member(claims, "aud");
        bool audienceOk = false;
        if (aud && aud->is_string())
            audienceOk = json::toQString(aud->get<std::string>()) == p.clientId;
        // A token for several audiences has to name this client in "azp" as well: with the client
        // a, ["a","b"] passes only if azp is a, while ["a"] passes without it. An empty list
        // passes for nobody.
        if (aud && aud->is_array()) {
            for (const Json &a : *aud)
                audienceOk = audienceOk || (a.is_string() && json::toQString(a.get<std::string>()) == p.clientId);
            if (aud->size() > 1)
                audienceOk = audienceOk && text(claims, "azp") == p.clientId;
        }
        // Times are in seconds. With the tolerance of 60, an exp of 1000 is accepted up to 1059
        // and refused from 1060, and an iat of 1000 is accepted from 940. exp is required; iat
        // counts only when it is an integer.
        const Json *exp = json::member(claims, "exp");
        const Json *iat = json::member(claims, "iat");
        // The first check that fails names the problem, for the log; the application gets
        // oauth_invalid for each. The nonce ties the token to this attempt: authorize stored the
        // hash of the one it sent, so a token issued for another sign-in does not match.
        const char *problem = nullptr;
        if (!p.issuers.contains(text(claims, "iss")))
            problem = "the ID token's issuer";
        else if (!audienceOk)
            problem = "the ID token's audience";
        else if (!exp || !json::isInteger(*exp) || exp->get<qint64>() + clockSkewSeconds <= nowSeconds)
            problem = "the ID token has expired";
        else if (iat && json::isInteger(*iat) && iat->get<qint64>() > nowSeconds + clockSkewSeconds)
            problem = "the ID token is issued in the future";
        else if (!oauth::sameBytes(crypto::tokenHash(text(claims, "nonce")), nonceHash))
            problem = "the ID token's nonce";
        else if (text(claims, "sub").isEmpty())
            problem = "the ID token names nobody";
        if (problem) {
            logRefusal(provider, problem);
            co_return invalid;
        }
        identity.subject = text(claims, "sub");
    } else if (provider == QLatin1String("orcid") && !text(tokens, "orcid").isEmpty()) {
        // ORCID's plain OAuth answers the iD with the token.
        identity.subject = text(tokens, "orcid");
        claims["name"] = json::toStd(text(tokens, "name"));
    }

    // The userinfo answer fills in what the ID token left out, or names the person when there
    // is no ID token.
    const bool incomplete = identity.subject.isEmpty() || !verifiedEmail(claims) || nameFrom(claims).isEmpty();
    if (incomplete && !ep.userinfo.isEmpty() && !accessToken.isEmpty()) {
        auto asking = fetchJson(ep.userinfo, accessToken.toUtf8());
        const std::optional<Json> info = co_await asking;
        if (!alive)
            co_return invalid;
        // An answer about another subject than the ID token's is ignored, as OpenID Connect
        // requires. Without an ID token or an ORCID iD, the subject is taken from here.
        const QString sub = info ? text(*info, "sub") : QString();
        if (!sub.isEmpty() && (identity.subject.isEmpty() || sub == identity.subject)) {
            identity.subject = sub;
            for (const char *key : {"email", "email_verified", "name", "given_name", "family_name", "locale"})
                if (!json::member(claims, key) && json::member(*info, key))
                    claims[key] = (*info)[key];
        }
    }
    if (identity.subject.isEmpty() || identity.subject.size() > 255) {
        logRefusal(provider, "no identity in the answer");
        co_return invalid;
    }
    identity.email = verifiedEmail(claims);
    identity.name = nameFrom(claims);
    identity.locale = text(claims, "locale");
    // This text comes through the browser's form and is not signed, so it supplies a display name
    // and nothing else, and just when the claims have none. If it cannot be parsed, the sign-in
    // goes on without a name.
    if (identity.name.isEmpty() && !appleUser.isEmpty()) {
        // Apple tells the name once, in the form, and only on the first sign-in.
        try {
            const Json user = json::parse(appleUser.toUtf8());
            const Json *name = user.is_object() ? json::member(user, "name") : nullptr;
            if (name && name->is_object())
                identity.name = (text(*name, "firstName") + u' ' + text(*name, "lastName")).simplified();
        } catch (const DecodeError &) { }
    }
    co_return Outcome{identity, {}};
}

// Tries the configuration, then the cache, then the provider's discovery document. Authorization,
// token and key addresses are required; userinfo may stay empty, and identify then skips that
// request.
QCoro::Task<std::optional<OAuthService::Endpoints>> OAuthService::endpoints(QString provider)
{
    const QPointer<OAuthService> alive(this);
    const OAuthProviderConfig p = m_config.providers.value(provider);
    Endpoints given{p.authorizationEndpoint, p.tokenEndpoint, p.jwksUri, p.userinfoEndpoint};
    if (!given.authorization.isEmpty() && !given.token.isEmpty() && !given.jwks.isEmpty())
        co_return given;
    const ProviderCache cached = m_cache.value(provider);
    if (cached.endpoints && now() - cached.endpointsAt < cacheTtlMs)
        co_return cached.endpoints;

    const QString issuer = p.issuers.value(0);
    // Slashes are cut for building the address only; the document's issuer is compared with the
    // configured text as it stands, so a final slash has to be there in both or in neither.
    QString address = issuer;
    while (address.endsWith(u'/'))
        address.chop(1);
    auto asking = fetchJson(address + QStringLiteral("/.well-known/openid-configuration"), {});
    const std::optional<Json> document = co_await asking;
    if (!alive || !document)
        co_return std::nullopt;
    // The document speaks for the configured issuer only.
    if (text(*document, "issuer") != issuer) {
        logRefusal(provider, "the discovery document names another issuer");
        co_return std::nullopt;
    }
    const std::pair<QString *, const char *> members[] = {{&given.authorization, "authorization_endpoint"},
        {&given.token, "token_endpoint"}, {&given.jwks, "jwks_uri"}, {&given.userinfo, "userinfo_endpoint"}};
    for (const auto &[field, key] : members) {
        if (!field->isEmpty())
            continue;
        const QString value = text(*document, key);
        const QUrl url(value);
        // Plain http is accepted for this machine alone. Another http address leaves the field
        // empty, and the lookup fails below if the field is a required one.
        const bool local = url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost");
        if (!value.isEmpty()
            && (url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && local)))
            *field = value;
    }
    if (given.authorization.isEmpty() || given.token.isEmpty() || given.jwks.isEmpty())
        co_return std::nullopt;
    // The entry is looked up after the wait, as other coroutines may have changed the hash
    // meanwhile and a reference from before could dangle. Failures return earlier and are not
    // cached, so the next call asks the provider again.
    ProviderCache &entry = m_cache[provider];
    entry.endpoints = given;
    entry.endpointsAt = now();
    co_return given;
}

QCoro::Task<std::optional<Json>> OAuthService::keys(QString provider, bool refresh)
{
    const QPointer<OAuthService> alive(this);
    const ProviderCache cached = m_cache.value(provider);
    // A time of 0 means no keys yet, even if the entry already holds endpoints. Keys 30 seconds
    // old are answered from the cache even when a refresh is asked for; at 2 minutes a refresh
    // loads them again, while a plain call keeps using them for up to an hour.
    const bool fresh = cached.jwksAt > 0 && now() - cached.jwksAt < cacheTtlMs;
    const bool recent = cached.jwksAt > 0 && now() - cached.jwksAt < keyRefreshMs;
    if (fresh && (!refresh || recent))
        co_return cached.jwks;
    auto finding = endpoints(provider);
    const std::optional<Endpoints> found = co_await finding;
    if (!alive || !found)
        co_return std::nullopt;
    auto asking = fetchJson(found->jwks, {});
    const std::optional<Json> jwks = co_await asking;
    if (!alive || !jwks)
        co_return std::nullopt;
    ProviderCache &entry = m_cache[provider];
    entry.jwks = *jwks;
    entry.jwksAt = now();
    co_return jwks;
}

// No answer, a status other than 200, broken JSON and JSON that is not an object all come back as
// nothing. No member is used after the wait, so no check on the service is needed.
QCoro::Task<std::optional<Json>> OAuthService::fetchJson(QString url, QByteArray bearer)
{
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Accept", "application/json");
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer);
    auto asking = fetch(request, "GET", {});
    const std::optional<Fetched> answered = co_await asking;
    if (!answered || answered->status != 200)
        co_return std::nullopt;
    try {
        Json value = json::parse(answered->body);
        if (value.is_object())
            co_return value;
    } catch (const DecodeError &) { }
    co_return std::nullopt;
}

// Hands back an answer of whatever status, such as 404 or 500, so callers have to check it.
// Nothing comes back without a network manager, without a status, or when the body's size differs
// from the announced one.
QCoro::Task<std::optional<OAuthService::Fetched>> OAuthService::fetch(
    QNetworkRequest request, QByteArray verb, QByteArray body)
{
    const QPointer<OAuthService> alive(this);
    if (!m_network)
        co_return std::nullopt;
    // Only the provider's own endpoints are spoken to: no redirects.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_config.providerTimeoutMs);
    QNetworkReply *reply = m_network->sendCustomRequest(request, verb, body);
    // The transfer timeout above starts over while data keeps moving, so a slow trickle could
    // outlast it; this timer bounds the request as a whole.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit.start(m_config.providerTimeoutMs);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxAnswerBytes)
            reply->abort();
    });
    co_await reply;
    // Comes before the check on the service, so the reply is released even if the service is gone.
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    if (!alive)
        co_return std::nullopt;
    limit.stop();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return std::nullopt; // no answer at all
    Fetched fetched{status.toInt(), reply->readAll()};
    // A body that broke off can still come with a valid status. If 500 bytes were announced and
    // 300 arrived, the answer is dropped here instead of being parsed as whole.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() != fetched.body.size())
        co_return std::nullopt;
    co_return fetched;
}

} // namespace velmo::server
