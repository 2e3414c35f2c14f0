/*
 * Runs a provider sign-in over several requests that share one `OAuthAttempt` in the store.
 * `authorize` creates the attempt and answers the address to open; `callback`, or `devSignIn` in
 * development, claims it, and `finish` settles it with an account and a code, or an error. The
 * application receives the code through the page's link or by polling `result`, then trades it for
 * tokens in `exchange`. Two states are in play: the application's own and one made here for the
 * provider. The attempt holds them, the nonce and the code only hashed or sealed.
 */
#include "oauth/oauth_service.h"

#include "accounts/crypto.h"
#include "oauth/oauth_crypto.h"
#include "oauth/oauth_pages.h"
#include "oauth/oauth_wire.h"
#include "http/server_util.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

namespace velmo::server {

using namespace oauth::wire;

namespace {

// Where the application wants the result: the only redirect it may ask for.
constexpr char appCallback[] = "velmo://oauth/callback";

// The application's state and verifier: RFC 3986 unreserved characters (RFC 7636 §4.1).
bool unreserved(const QString &text, int minLength, int maxLength)
{
    // The pattern alone would accept an empty text; the length limits exclude it.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9._~-]*$"));
    return text.size() >= minLength && text.size() <= maxLength && re.match(text).hasMatch();
}

bool validChallenge(const QString &challenge)
{
    // An S256 challenge is a SHA-256 hash in base64url without padding: 256 bits at 6 bits a
    // character make 43 characters.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    return re.match(challenge).hasMatch();
}

// Any key but the first two yields the last name, so the key must have been checked against
// `oauthProviderKeys` before.
const char *providerName(const QString &key)
{
    if (key == QLatin1String("google"))
        return "Google";
    if (key == QLatin1String("apple"))
        return "Apple";
    return "ORCID";
}

} // namespace

// `network` may be null: `fetch` then answers nothing, and a sign-in that needs the provider ends
// as denied.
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

// A provider with real configuration always takes the real path, even in development mode.
bool OAuthService::usesDevSignIn(const QString &provider) const
{
    // Never outside development mode, whatever the configuration says.
    return m_dev && m_config.devSignIn && oauthProviderKeys.contains(provider) && !configured(provider);
}

// Lists every known provider, including those not offered, so the application can tell the two
// apart.
HttpResponse OAuthService::providers() const
{
    Json answer = Json::object();
    for (const QString &key : oauthProviderKeys)
        answer[json::toStd(key)] = offered(key);
    return HttpResponse::json(200, answer);
}

// Used for the authorization address and again for the token request, where the provider compares
// them. The result must end in `callback`: the development addresses are made by cutting that word
// off.
QString OAuthService::callbackUrl(const QString &provider) const
{
    QString base = m_config.callbackBase.isEmpty() ? m_host.publicBase() : m_config.callbackBase;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/auth/oauth/") + provider + QStringLiteral("/callback");
}

namespace {

// Also the answer where development sign-in is switched off, so that page looks as if it did not
// exist.
HttpResponse unknownProvider()
{
    return HttpResponse::error(404, QStringLiteral("not_found"));
}

} // namespace

// Reads `request` only before the first `co_await`, since the reference may not outlast the wait.
// The attempt is stored last, so a failed endpoint lookup leaves none behind.
QCoro::Task<HttpResponse> OAuthService::authorize(const HttpRequest &request, QString provider)
{
    if (!oauthProviderKeys.contains(provider))
        co_return unknownProvider();
    const QPointer<OAuthService> alive(this);
    // Counted per peer address, before any other work for a known provider. The limiter fills in
    // `wait`, which goes into the error text.
    qint64 wait = 0;
    if (!m_host.limiter.allowEvent(QStringLiteral("oauth-authorize:") + request.peer.toString(), m_config.requestsPerWindow,
            m_config.windowMs, &wait))
        co_return HttpResponse::error(429, QStringLiteral("too_many_attempts:%1").arg(wait));
    if (!offered(provider))
        co_return HttpResponse::error(400, QStringLiteral("oauth_not_configured"));
    const QUrlQuery &query = request.query;
    const QString redirect = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    const QString challenge = query.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded);
    const QString method = query.queryItemValue(QStringLiteral("code_challenge_method"), QUrl::FullyDecoded);
    // Results go back only to the application; the state must be one of its own kind.
    if (redirect != QLatin1String(appCallback) || !unreserved(state, 16, 128) || !validChallenge(challenge)
        || (!method.isEmpty() && method != QLatin1String("S256")))
        co_return HttpResponse::error(400, oauthInvalid);

    QString address;
    // The provider sees this fresh value and never the application's state, which is the key to
    // polling for the result.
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
        // An endpoint that already has a query is continued with `&` instead of a second `?`.
        address = found->authorization + (found->authorization.contains(u'?') ? u'&' : u'?')
            + QString::fromUtf8(formBody(fields));
    } else {
        // Cutting the 8 letters of `callback` leaves the provider's path, so `.../google/callback`
        // becomes `.../google/dev?state=...`.
        address = callbackUrl(provider);
        address.chop(int(qstrlen("callback")));
        address += QStringLiteral("dev?state=") + providerState;
    }

    m_oauthStore.pruneOAuthAttempts(now());
    OAuthAttempt attempt;
    attempt.stateHash = crypto::tokenHash(state);
    attempt.provider = provider;
    attempt.providerStateHash = crypto::tokenHash(providerState);
    // The application's state is sealed under the provider's state, of which the attempt keeps
    // only a hash. `finish` can open it once the browser has brought that state back.
    attempt.sealedState = oauth::seal(providerState, state.toUtf8());
    attempt.nonceHash = crypto::tokenHash(nonce);
    attempt.codeChallenge = challenge;
    attempt.createdAt = now();
    // Limits how long the person may take at the provider; `finish` sets a new limit for
    // collecting the result.
    attempt.expiresAt = now() + m_config.resultTtlMs;
    // A state serves one attempt.
    if (!m_oauthStore.insertOAuthAttempt(attempt))
        co_return HttpResponse::error(400, oauthInvalid);
    co_return HttpResponse::json(200, Json{{"url", json::toStd(address)}});
}

// Finds the attempt that a returning browser belongs to. `refusal` is written exactly when nothing
// is returned, so callers can pass it on without looking at it.
std::optional<OAuthAttempt> OAuthService::claim(
    const QString &provider, const QString &providerState, HttpResponse &refusal)
{
    // Bounds the input before it is hashed and looked up.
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

// Posted forms and queries go through the same parser, which is why the query is handed over still
// encoded. As in `authorize`, everything needed from `request` is copied before the wait.
QCoro::Task<HttpResponse> OAuthService::callback(const HttpRequest &request, QString provider)
{
    if (!oauthProviderKeys.contains(provider))
        co_return unknownProvider();
    const QPointer<OAuthService> alive(this);
    qint64 wait = 0;
    if (!m_host.limiter.allowEvent(QStringLiteral("oauth-callback:") + request.peer.toString(), m_config.requestsPerWindow,
            m_config.windowMs, &wait))
        co_return oauth::failurePage(429, QStringLiteral("too_many_attempts"));
    // Apple posts a form; the others come back with a query.
    const QHash<QString, QString> fields = request.method == "POST"
        ? formFields(request.body)
        : formFields(request.query.query(QUrl::FullyEncoded).toUtf8());
    // Development sign-ins come back through `devSignIn`, so without configuration there is
    // nothing to complete here.
    if (!configured(provider))
        co_return oauth::failurePage(400, QStringLiteral("oauth_expired"));
    const QString providerState = fields.value(QStringLiteral("state"));
    HttpResponse refusal;
    // Claimed before the provider's error or code is looked at, so those outcomes also reach
    // `finish` and a polling application hears of them.
    const std::optional<OAuthAttempt> claimed = claim(provider, providerState, refusal);
    if (!claimed)
        co_return refusal;

    Outcome outcome;
    const QString code = fields.value(QStringLiteral("code"));
    if (fields.contains(QStringLiteral("error"))) {
        // Consent refused, or the provider failed.
        logRefusal(provider, "the provider answered an error");
        outcome.error = oauthDenied;
    } else if (code.isEmpty() || code.size() > 4096) {
        // A missing or oversized code is settled without asking the provider.
        outcome.error = oauthInvalid;
    } else {
        auto identifying = identify(provider, code, claimed->nonceHash, fields.value(QStringLiteral("user")));
        outcome = co_await identifying;
        if (!alive)
            co_return oauth::failurePage(503, oauthInvalid);
    }
    co_return finish(*claimed, providerState, outcome);
}

// GET shows the form, any other method is treated as its submission. The state is not checked on
// GET; `claim` does that when the form comes back.
QCoro::Task<HttpResponse> OAuthService::devSignIn(const HttpRequest &request, QString provider)
{
    if (!oauthProviderKeys.contains(provider) || !usesDevSignIn(provider))
        co_return unknownProvider();
    if (request.method == "GET") {
        const QString state = request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        QString action = callbackUrl(provider);
        action.chop(int(qstrlen("callback")));
        co_return oauth::devSignInPage(
            QString::fromLatin1(providerName(provider)), action + QStringLiteral("dev"), state);
    }
    qint64 wait = 0;
    // Shares its counter with `callback`, so both draw on one allowance per address.
    if (!m_host.limiter.allowEvent(QStringLiteral("oauth-callback:") + request.peer.toString(), m_config.requestsPerWindow,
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
    if (!email.contains(u'@') || email.size() > 254)
        outcome.error = oauthInvalid;
    else
        outcome.identity = Identity{QStringLiteral("dev:") + email, email, email.section(u'@', 0, 0), QString()};
    co_return finish(*claimed, providerState, outcome);
}

// Settles a claimed attempt as failed or succeeded and returns the page for the browser. Both ways
// record the result before the page is returned, because the application may poll or exchange at
// once.
HttpResponse OAuthService::finish(OAuthAttempt attempt, const QString &providerState, const Outcome &outcome)
{
    const std::optional<QByteArray> appState = oauth::open(providerState, attempt.sealedState);
    QString error = outcome.error;
    std::optional<QString> userId;
    // Without the application's state no code could be sealed or returned for it, so no account is
    // looked up or created either.
    if (!appState) {
        error = oauthInvalid;
    } else if (outcome.identity) {
        const auto [found, problem] = account(attempt.provider, *outcome.identity);
        userId = found;
        error = problem;
    }
    // Counted from now, so time spent at the provider does not shorten the time for collecting the
    // result.
    attempt.expiresAt = now() + m_config.resultTtlMs;
    if (!userId) {
        attempt.phase = OAuthPhase::failed;
        // Ensures a failed attempt has an error to report, which the next lines rely on when they
        // dereference it.
        attempt.error = error.isEmpty() ? oauthInvalid : error;
        m_oauthStore.finishOAuthAttempt(attempt);
        return oauth::failurePage(attempt.error == oauthDenied ? 403 : 400, *attempt.error);
    }
    const QString code = crypto::randomToken();
    const QString state = QString::fromUtf8(*appState);
    attempt.phase = OAuthPhase::succeeded;
    attempt.userId = userId;
    // The code is kept in two forms: the hash lets `exchange` find the attempt, the sealed copy
    // lets `result` hand the code to whoever knows the application's state.
    attempt.codeHash = crypto::tokenHash(code);
    attempt.sealedCode = oauth::seal(state, code.toUtf8());
    m_oauthStore.finishOAuthAttempt(attempt);
    return oauth::successPage(QString::fromLatin1(appCallback) + QStringLiteral("?code=") + percent(code)
        + QStringLiteral("&state=") + percent(state));
}

// Returns a user id or an error code, never both. The order matters: the provider's subject is
// tried first, so someone already linked gets the same account even after changing their e-mail at
// the provider.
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
    // Falls back to the part before the `@`, or to the subject when there is no address, so the
    // account does not start without a name.
    QString name = identity.name.simplified();
    if (name.isEmpty())
        name = identity.email ? identity.email->section(u'@', 0, 0) : identity.subject;
    user.name = name.left(200);
    // `en-US` gives `en`; anything else, including `fr` or no locale at all, gives `pt`.
    user.locale = identity.locale.startsWith(QLatin1String("en")) ? QStringLiteral("en") : QStringLiteral("pt");
    user.emailVerified = true;
    user.createdAt = now();
    user.storageQuotaBytes = m_host.storageQuotaBytes;
    // No terms accepted yet: the application shows the terms screen first.
    const OAuthIdentity link{provider, identity.subject, user.id, identity.email, now()};
    // The store can still refuse after the check above, for instance if the address was taken in
    // between, so this gives the same error.
    if (!m_oauthStore.createUserWithIdentity(user, link))
        return {std::nullopt, QStringLiteral("oauth_email_conflict")};
    qInfo().noquote() << "velmo-server: account created by sign-in with" << provider;
    return {user.id, {}};
}

// Trades a code for tokens. The caller must present the code, the application's state and the
// verifier behind the challenge given to `authorize`; a code picked up from the link alone is not
// enough.
HttpResponse OAuthService::exchange(const HttpRequest &request, const QString &provider)
{
    if (!oauthProviderKeys.contains(provider))
        return unknownProvider();
    if (!offered(provider))
        return HttpResponse::error(400, QStringLiteral("oauth_not_configured"));
    const std::optional<Json> body = jsonObject(request);
    if (!body)
        return HttpResponse::error(400, oauthInvalid);
    // Missing fields become empty strings and fail the checks below; an empty verifier, for
    // example, is shorter than the required 43 characters.
    const QString code = stringField(*body, "code").value_or(QString());
    const QString state = stringField(*body, "state").value_or(QString());
    const QString verifier = stringField(*body, "code_verifier").value_or(QString());
    if (stringField(*body, "redirect_uri") != QLatin1String(appCallback) || code.isEmpty() || code.size() > 256)
        return HttpResponse::error(400, oauthInvalid);
    // The code serves once, whatever follows.
    const std::optional<OAuthAttempt> attempt = m_oauthStore.takeOAuthCode(crypto::tokenHash(code), now());
    // The code is already spent at this point, so a wrong provider, state or verifier means
    // starting the sign-in again.
    if (!attempt || attempt->provider != provider || !attempt->userId
        || !oauth::sameBytes(attempt->stateHash, crypto::tokenHash(state)))
        return HttpResponse::error(400, oauthInvalid);
    // This is the PKCE check: hashing the verifier must give the stored challenge, which only the
    // application that began the sign-in can arrange.
    if (!unreserved(verifier, 43, 128)
        || !oauth::sameBytes(oauth::s256(verifier).toLatin1(), attempt->codeChallenge.toLatin1())) {
        logRefusal(provider, "the code verifier does not match the challenge");
        return HttpResponse::error(400, oauthInvalid);
    }
    // The account may have been removed between the callback and this request.
    if (!m_store.userById(*attempt->userId))
        return HttpResponse::error(400, oauthInvalid);
    return HttpResponse::json(200, m_host.tokens.issue(*attempt->userId));
}

// Lets the application poll with its own state when the link back does not reach it. Status 202
// means keep asking; 200 carries either a code or an error, with the other one null.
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
    // The attempt was found by the hash of this state, and the state itself is the key that opens
    // the code.
    const std::optional<QByteArray> code = oauth::open(state, attempt->sealedCode);
    if (!code)
        return HttpResponse::error(404, QStringLiteral("oauth_not_found"));
    return HttpResponse::json(200, Json{{"code", code->toStdString()}, {"error", nullptr}});
}

} // namespace velmo::server
