// The server's side of the exchange with a provider: the token request, the ID token checks, the
// userinfo answer, and the provider's discovery document and published keys, kept for a while.

#include "accounts/crypto.h"
#include "oauth/oauth_crypto.h"
#include "oauth/oauth_service.h"
#include "oauth/oauth_wire.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

namespace velmo::server {

using namespace oauth::wire;

namespace {

// ID token times may differ this much from ours.
constexpr qint64 clockSkewSeconds = 60;
// Published keys and discovery documents are kept this long; unknown key ids are looked up again
// at most once a minute.
constexpr qint64 cacheTtlMs = 60LL * 60 * 1000;
constexpr qint64 keyRefreshMs = 60LL * 1000;
// One MiB; `fetch` aborts a reply that grows past it.
constexpr qint64 maxAnswerBytes = 1024 * 1024;

} // namespace

// Trades the code for tokens and gathers what is known of the person in `claims`: first from the
// ID token, then from userinfo for the gaps. `oauthDenied` means the provider refused or could not
// be asked, `oauthInvalid` that its answer did not hold up. The parameters are taken by value
// because the coroutine outlives the caller's expressions while it waits.
QCoro::Task<OAuthService::Outcome> OAuthService::identify(
    QString provider, QString code, QByteArray nonceHash, QString appleUser)
{
    // The service may be destroyed during a wait. `alive` turns null then, so it is tested after a
    // `co_await` before any member is used again.
    const QPointer<OAuthService> alive(this);
    Outcome denied{std::nullopt, oauthDenied};
    Outcome invalid{std::nullopt, oauthInvalid};
    auto finding = endpoints(provider);
    const std::optional<Endpoints> found = co_await finding;
    if (!alive || !found)
        co_return denied;
    const Endpoints ep = *found;
    const OAuthProviderConfig p = m_config.providers.value(provider);

    QString secret = p.clientSecret;
    // Such a provider has no fixed secret: a signed assertion is made for this request and sent as
    // `client_secret`. `now()` counts milliseconds and the assertion takes seconds, hence the
    // division by 1000. A key that cannot sign throws, which ends this sign-in only.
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
    // `redirect_uri` must equal the one sent to the authorization endpoint, or the provider
    // rejects the code; both come from `callbackUrl`.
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
    // A body that does not parse leaves `tokens` as constructed, so the object test below covers
    // broken JSON as well as JSON of another type.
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
        // An unknown key id is worth one more download, a bad signature is not. `keys` may still
        // answer from its cache here if the last download is under a minute old.
        if (jwks && !oauth::hasKeyFor(*jwt, *jwks)) {
            // The provider may have rotated its keys.
            auto reloading = keys(provider, true);
            jwks = co_await reloading;
            if (!alive)
                co_return invalid;
        }
        // Must come before the claims are read: until the signature verifies, they are only text
        // that somebody sent.
        if (!jwks || !oauth::verifyRs256(*jwt, *jwks)) {
            logRefusal(provider, "the ID token's signature does not verify");
            co_return invalid;
        }
        claims = jwt->claims;
        const qint64 nowSeconds = now() / 1000;
        // `aud` may be a string or a list. With a list, our client id must be in it, and if it has
        // more than one entry `azp` must name us too: `["a", "us"]` passes only with `azp` equal
        // to `us`.
        const Json *aud = json::member(claims, "aud");
        bool audienceOk = false;
        if (aud && aud->is_string())
            audienceOk = json::toQString(aud->get<std::string>()) == p.clientId;
        if (aud && aud->is_array()) {
            for (const Json &a : *aud)
                audienceOk = audienceOk || (a.is_string() && json::toQString(a.get<std::string>()) == p.clientId);
            if (aud->size() > 1)
                audienceOk = audienceOk && text(claims, "azp") == p.clientId;
        }
        const Json *exp = json::member(claims, "exp");
        const Json *iat = json::member(claims, "iat");
        // The first failing check decides what is logged; the browser learns only `oauth_invalid`.
        const char *problem = nullptr;
        // With 60 seconds of skew, a token with `exp` 1000 is accepted up to 1059 and refused from
        // 1060; one with `iat` 1000 is accepted from 940. A missing `exp` is refused, a missing
        // `iat` is not. The nonce is compared by hash because the attempt stores nothing else of
        // it.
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
        // Stored under the claim's usual key so that `nameFrom` finds it like any other name.
        claims["name"] = json::toStd(text(tokens, "name"));
    }

    // The userinfo answer fills in what the ID token left out, or names the person when there
    // is no ID token.
    const bool incomplete = identity.subject.isEmpty() || !verifiedEmail(claims) || nameFrom(claims).isEmpty();
    // A failed userinfo request is not an error by itself: with a subject already known, the
    // sign-in goes on without the missing e-mail or name.
    if (incomplete && !ep.userinfo.isEmpty() && !accessToken.isEmpty()) {
        auto asking = fetchJson(ep.userinfo, accessToken.toUtf8());
        const std::optional<Json> info = co_await asking;
        if (!alive)
            co_return invalid;
        const QString sub = info ? text(*info, "sub") : QString();
        // An answer about another subject is ignored as a whole. Mixing it in would give one
        // person the e-mail or name of another.
        if (!sub.isEmpty() && (identity.subject.isEmpty() || sub == identity.subject)) {
            identity.subject = sub;
            // Only absent claims are copied, so a value from the signed token is never replaced by
            // one from userinfo.
            for (const char *key : {"email", "email_verified", "name", "given_name", "family_name", "locale"})
                if (!json::member(claims, key) && json::member(*info, key))
                    claims[key] = (*info)[key];
        }
    }
    // Reached without a subject when there was no ID token and userinfo gave none either.
    if (identity.subject.isEmpty() || identity.subject.size() > 255) {
        logRefusal(provider, "no identity in the answer");
        co_return invalid;
    }
    identity.email = verifiedEmail(claims);
    identity.name = nameFrom(claims);
    identity.locale = text(claims, "locale");
    // This text comes with the browser's form and is not covered by the token's signature, so it
    // supplies nothing but a name, and only when the claims have none.
    if (identity.name.isEmpty() && !appleUser.isEmpty()) {
        // Apple tells the name once, in the form, and only on the first sign-in.
        try {
            const Json user = json::parse(appleUser.toUtf8());
            const Json *name = user.is_object() ? json::member(user, "name") : nullptr;
            // `simplified` drops the spare space when one part is missing: an empty first name and
            // `Silva` give `Silva`.
            if (name && name->is_object())
                identity.name = (text(*name, "firstName") + u' ' + text(*name, "lastName")).simplified();
        } catch (const DecodeError &) { }
    }
    co_return Outcome{identity, {}};
}

// Tries three sources in order: the configuration, the cached discovery document, then a new
// download. `userinfo` is optional throughout; the other three addresses must be present for an
// answer.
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
    QString address = issuer;
    // Avoids a double slash in the address. `issuer` itself keeps its slash, because the
    // comparison with the document below is exact.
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
        // A configured address wins over the document's; the document only fills gaps.
        if (!field->isEmpty())
            continue;
        const QString value = text(*document, key);
        const QUrl url(value);
        // Plain http is accepted for this machine only. Any other such address leaves the field
        // empty, which makes the lookup fail below, or for `userinfo` just skips that request.
        const bool local = url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost");
        if (!value.isEmpty()
            && (url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && local)))
            *field = value;
    }
    if (given.authorization.isEmpty() || given.token.isEmpty() || given.jwks.isEmpty())
        co_return std::nullopt;
    // Looked up only now, after the wait: a reference taken earlier could be stale if another
    // sign-in had added to the cache meanwhile. The keys in the same entry stay as they are.
    ProviderCache &entry = m_cache[provider];
    entry.endpoints = given;
    entry.endpointsAt = now();
    co_return given;
}

// Without `refresh`, keys up to an hour old are served. With it, only keys under a minute old are:
// a set loaded ten minutes ago is downloaded again, one loaded 30 seconds ago is not. This keeps
// tokens with invented key ids from causing a download each.
QCoro::Task<std::optional<Json>> OAuthService::keys(QString provider, bool refresh)
{
    const QPointer<OAuthService> alive(this);
    const ProviderCache cached = m_cache.value(provider);
    // `jwksAt` is 0 until a first download succeeds.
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
    // Written only on success, so a failed download leaves the earlier keys and their time in
    // place.
    ProviderCache &entry = m_cache[provider];
    entry.jwks = *jwks;
    entry.jwksAt = now();
    co_return jwks;
}

QCoro::Task<std::optional<Json>> OAuthService::fetchJson(QString url, QByteArray bearer)
{
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Accept", "application/json");
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer);
    auto asking = fetch(request, "GET", {});
    // No member is used after this wait, which is why there is no `alive` test here.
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

// Sends one request and gives back whatever status arrived; judging it is left to the caller.
// Nothing comes back when there is no network manager, no HTTP answer or a body of the wrong
// length.
QCoro::Task<std::optional<OAuthService::Fetched>> OAuthService::fetch(
    QNetworkRequest request, QByteArray verb, QByteArray body)
{
    const QPointer<OAuthService> alive(this);
    if (!m_network)
        co_return std::nullopt;
    // Only the provider's own endpoints are spoken to: no redirects.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // This timeout starts over whenever bytes move, so a slow trickle could hold the request open.
    // The `limit` timer below bounds the whole exchange. Both end in an abort, which finishes the
    // reply and resumes the wait.
    request.setTransferTimeout(m_config.providerTimeoutMs);
    QNetworkReply *reply = m_network->sendCustomRequest(request, verb, body);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit.start(m_config.providerTimeoutMs);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxAnswerBytes)
            reply->abort();
    });
    co_await reply;
    reply->deleteLater();
    if (!alive)
        co_return std::nullopt;
    limit.stop();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return std::nullopt; // no answer at all
    Fetched fetched{status.toInt(), reply->readAll()};
    // An aborted or broken transfer can still carry status 200. If 5000 bytes were announced and
    // 3000 came, the answer is dropped here.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() != fetched.body.size())
        co_return std::nullopt;
    co_return fetched;
}

} // namespace velmo::server
