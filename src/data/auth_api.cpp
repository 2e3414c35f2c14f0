/*
 * Turns account operations (sign-in, registration, profile, terms, OAuth) into HTTP requests and
 * their JSON answers into typed records. The public methods build a JSON body or a Request and
 * hand it, with the shared State, to a free coroutine; sendRequest is the single point where these
 * meet net::exchange. Most answers pass through objectCall, which throws an ApiException from
 * status 400 up and parses the body otherwise, while account deletion, the avatar, the provider
 * list and the OAuth result judge the answer themselves. The coroutines hold State by shared
 * pointer, so a request in flight keeps its address, limits and network manager even when the
 * AuthApi object is destroyed first.
 */
#include "data/auth_api.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#ifndef VELMO_DEFAULT_SERVER_URL
// Used only when the build does not define the macro itself; it must stay a plain string literal
// because QStringLiteral below takes nothing else.
#define VELMO_DEFAULT_SERVER_URL "http://127.0.0.1:8765"
#endif

namespace velmo {

QUrl defaultServerUrl()
{
    return QUrl(QStringLiteral(VELMO_DEFAULT_SERVER_URL));
}

// ---------------------------------------------------------------------------------------------
// Records

AuthTokens AuthTokens::fromJson(const Json &json)
{
    json::requireObject(json, "tokens");
    AuthTokens tokens{json::requiredString(json, "access_token"), json::requiredString(json, "refresh_token")};
    (void)json::optionalInteger(json, "expires_in"); // type-checked only
    return tokens;
}

AuthProviders AuthProviders::fromJson(const Json &json)
{
    json::requireObject(json, "providers");
    // Only a JSON true switches a provider on. A missing key, null, 1 or "true" all read as false,
    // so an odd answer hides a provider instead of failing the whole list.
    const auto literalTrue = [&](std::string_view key) {
        const Json *value = json::member(json, key);
        return value && value->is_boolean() && value->get<bool>();
    };
    return {literalTrue("google"), literalTrue("apple"), literalTrue("orcid")};
}

Registration Registration::fromJson(const Json &json)
{
    json::requireObject(json, "registration");
    const Json *verified = json::member(json, "email_verified");
    // A missing or non-boolean "email_verified" counts as not verified.
    return {verified && verified->is_boolean() && verified->get<bool>()};
}

namespace {

// An absent counter reads as 0, so a 0 in the profile can mean either "nothing" or "not sent".
qint64 counter(const Json &json, std::string_view key)
{
    return json::optionalInteger(json, key).value_or(0);
}

} // namespace

MeProfile MeProfile::fromJson(const Json &json)
{
    json::requireObject(json, "profile");
    MeProfile p;
    p.id = json::requiredString(json, "id");
    p.email = json::requiredString(json, "email");
    p.name = json::requiredString(json, "name");
    const Json *hasPassword = json::member(json, "has_password");
    // The default is the reverse of the other flags: only a literal false clears it.
    // {"has_password": false} gives false, while a missing key, null or "no" gives true.
    p.hasPassword = !(hasPassword && hasPassword->is_boolean() && !hasPassword->get<bool>());
    p.storageUsedBytes = counter(json, "storage_used_bytes");
    p.storageQuotaBytes = counter(json, "storage_quota_bytes");
    p.translationUsedChars = counter(json, "translation_used_chars");
    p.translationQuotaChars = counter(json, "translation_quota_chars");
    p.termsVersion = json::optionalString(json, "terms_version");
    p.termsAcceptedVersion = json::optionalString(json, "terms_accepted_version");
    p.termsAcceptedAt = json::optionalInteger(json, "terms_accepted_at");
    const Json *termsRequired = json::member(json, "terms_required");
    // Here a missing or non-boolean value reads as false, unlike hasPassword above.
    p.termsRequired = termsRequired && termsRequired->is_boolean() && termsRequired->get<bool>();
    (void)json::optionalString(json, "locale"); // type-checked only: a text or null
    return p;
}

// Writes the same keys that fromJson reads, so a stored profile can be loaded again. A field added
// to one of the two needs its counterpart in the other.
Json MeProfile::toJson() const
{
    Json json = Json::object();
    json["id"] = json::toStd(id);
    json["email"] = json::toStd(email);
    json["name"] = json::toStd(name);
    json["has_password"] = hasPassword;
    json["storage_used_bytes"] = storageUsedBytes;
    json["storage_quota_bytes"] = storageQuotaBytes;
    json["translation_used_chars"] = translationUsedChars;
    json["translation_quota_chars"] = translationQuotaChars;
    // The optional terms fields are left out when unset, so that reading the object back yields
    // none again.
    if (termsVersion)
        json["terms_version"] = json::toStd(*termsVersion);
    if (termsAcceptedVersion)
        json["terms_accepted_version"] = json::toStd(*termsAcceptedVersion);
    if (termsAcceptedAt)
        json["terms_accepted_at"] = *termsAcceptedAt;
    json["terms_required"] = termsRequired;
    return json;
}

// ---------------------------------------------------------------------------------------------
// AuthApi

struct AuthApi::State
{
    // Shared by the AuthApi object and the coroutines it starts; each of them takes its own
    // reference.
    QUrl baseUrl;
    AuthTimeouts timeouts;
    std::shared_ptr<QNetworkAccessManager> manager = net::makeManager();
};

namespace {

using StatePtr = std::shared_ptr<AuthApi::State>;
using std::chrono::milliseconds;

// Callers fill this aggregate by position, for example {"GET", path, std::nullopt, token}, so
// reordering the fields would silently change or break those calls.
struct Request
{
    QByteArray method;
    QString path;
    std::optional<Json> body = std::nullopt;
    std::optional<QString> accessToken = std::nullopt; // sent as bearer when given
    std::optional<net::Query> query = std::nullopt;
};

// The parameters are taken by value because a coroutine may resume after its caller's variables
// are gone; copies live in its own frame.
QCoro::Task<net::Answer> sendRequest(StatePtr state, Request request, milliseconds limit)
{
    const QUrl url = net::joinUrl(state->baseUrl, request.path, request.query);
    std::optional<QByteArray> body;
    if (request.body)
        body = json::dump(*request.body);
    // The starter captures copies of all it needs, so it does not depend on this frame when the
    // exchange calls it.
    net::Starter start = [url, body, method = request.method,
                          token = request.accessToken](QNetworkAccessManager &manager) -> QNetworkReply * {
        QNetworkRequest r(url);
        if (token)
            r.setRawHeader("authorization", net::bearer(*token));
        // No body means no content-type header either. Verbs other than GET go through
        // sendCustomRequest, which here gets an empty payload; a GET that did carry a body would
        // take the custom path below.
        if (!body)
            return method == "GET" ? manager.get(r) : manager.sendCustomRequest(r, method, QByteArray());
        r.setRawHeader("content-type", "application/json");
        return manager.sendCustomRequest(r, method, *body);
    };
    // Account calls are abandoned when the whole exchange takes longer than the limit.
    // (No temporaries inside co_await expressions: GCC 12 may destroy them twice.)
    auto pending = net::exchange(state->manager, std::move(start), net::Limits{limit, limit});
    co_return co_await pending;
}

// The charset named by a content type; UTF-8 for JSON without one; Latin-1 when none is named or
// the named one is unknown.
QString decodeErrorText(const QByteArray &contentType, const QByteArray &body)
{
    // Example: Application/Problem+JSON; charset="ISO-8859-1" splits into two parts. The first
    // becomes application/problem+json, the second yields ISO-8859-1 once the 8 characters of
    // "charset=" and the quotes are cut off. With several charset parameters the last one wins.
    const QList<QByteArray> params = contentType.split(';');
    const QByteArray mediaType = params.value(0).trimmed().toLower();
    std::optional<QByteArray> charset;
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray param = params.at(i).trimmed();
        if (param.toLower().startsWith("charset=")) {
            QByteArray name = param.mid(8).trimmed();
            // The size check matters for a lone quote, which both starts and ends with '"' and
            // would otherwise ask mid for a negative length.
            if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
                name = name.mid(1, name.size() - 2);
            charset = name;
        }
    }
    if (!charset && (mediaType == "application/json" || mediaType.endsWith("+json")))
        charset = "utf-8";
    if (charset) {
        QStringDecoder decoder(charset->constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    // Latin-1 maps every byte to a character, so this last resort cannot fail.
    return QString::fromLatin1(body);
}

// The error of an answer of 400 or above: the body's text "detail", or "Erro " and the status.
ApiException errorFor(const net::Answer &answer, bool readDetail = true)
{
    const QString fallback = QStringLiteral("Erro %1").arg(answer.status);
    if (!readDetail)
        return ApiException(answer.status, fallback);
    try {
        // The decoded text is turned back into UTF-8 for the JSON parser, whatever charset the
        // server used.
        const Json parsed = json::parse(decodeErrorText(answer.contentType, answer.body).toUtf8());
        if (parsed.is_object()) {
            // A "detail" that is missing or not a string, such as a list of validation errors,
            // falls through to the fallback. So does a body that is not JSON: a 502 with an HTML
            // page becomes "Erro 502".
            const auto it = parsed.find("detail");
            if (it != parsed.end() && it->is_string())
                return ApiException(answer.status, json::toQString(it->get_ref<const std::string &>()));
        }
    } catch (const DecodeError &) {
    }
    return ApiException(answer.status, fallback);
}

// A success body: UTF-8 JSON whose top level is an object. `emptyIsObject` makes an empty body an
// empty object (the shared POST path).
Json successObject(const QByteArray &body, bool emptyIsObject)
{
    // Only a body of zero bytes gets this treatment; one holding just whitespace still goes to the
    // parser.
    if (body.isEmpty() && emptyIsObject)
        return Json::object();
    Json parsed = json::parse(body);
    json::requireObject(parsed, "answer");
    return parsed;
}

// Sends a JSON request and answers the success object; errors read the body's detail.
QCoro::Task<Json> objectCall(StatePtr state, Request request, bool emptyIsObject)
{
    // The limit is read before state is moved into the call. Reading it within the argument list
    // could happen after the move, through a null pointer, since the order in which arguments are
    // evaluated is not fixed.
    const milliseconds limit = state->timeouts.request;
    auto pending = sendRequest(std::move(state), std::move(request), limit);
    const net::Answer answer = co_await pending;
    if (answer.status >= 400)
        throw errorFor(answer);
    co_return successObject(answer.body, emptyIsObject);
}

// The shared POST of the operations without their own handling.
QCoro::Task<Json> post(StatePtr state, QString path, Json body, std::optional<QString> accessToken = std::nullopt)
{
    Request request{"POST", std::move(path), std::move(body), std::move(accessToken)};
    auto pending = objectCall(std::move(state), std::move(request), true);
    co_return co_await pending;
}

// An empty answer reaches AuthTokens::fromJson as {}, so it is the record's required fields, not
// the transport step, that decide whether it is acceptable.
QCoro::Task<AuthTokens> tokensCall(StatePtr state, QString path, Json body)
{
    auto pending = post(std::move(state), std::move(path), std::move(body));
    const Json answer = co_await pending;
    co_return AuthTokens::fromJson(answer);
}

QCoro::Task<MeProfile> profileCall(StatePtr state, Request request)
{
    // Passing false sends an empty body to the parser, unlike post, because a profile cannot be
    // built from nothing.
    auto pending = objectCall(std::move(state), std::move(request), false);
    const Json answer = co_await pending;
    co_return MeProfile::fromJson(answer);
}

// The body of a success is ignored, so an empty 204 and a 200 with any content count the same.
QCoro::Task<> deleteAccount(StatePtr state, Request request)
{
    const milliseconds limit = state->timeouts.request;
    auto pending = sendRequest(std::move(state), std::move(request), limit);
    const net::Answer answer = co_await pending;
    if (answer.status >= 400)
        throw errorFor(answer);
}

QCoro::Task<std::optional<QByteArray>> avatar(StatePtr state, QString accessToken)
{
    const milliseconds limit = state->timeouts.request;
    Request request{"GET", QStringLiteral("/me/avatar"), std::nullopt, std::move(accessToken)};
    auto pending = sendRequest(std::move(state), std::move(request), limit);
    const net::Answer answer = co_await pending;
    // 404 means the account has no picture and is answered as none, so it must be tested before
    // the general error check. Any other status from 400 up throws with the plain "Erro N" text,
    // without looking at the body.
    if (answer.status == 404)
        co_return std::nullopt;
    if (answer.status >= 400)
        throw errorFor(answer, false);
    // The bytes are returned undecoded, and an empty body is an empty array, not none.
    co_return answer.body;
}

QCoro::Task<AuthProviders> providerList(StatePtr state)
{
    const milliseconds limit = state->timeouts.request;
    Request request{"GET", QStringLiteral("/auth/providers")};
    auto pending = sendRequest(std::move(state), std::move(request), limit);
    const net::Answer answer = co_await pending;
    if (answer.status >= 400)
        throw errorFor(answer, false);
    co_return AuthProviders::fromJson(successObject(answer.body, false));
}

QCoro::Task<QUrl> authorizeUrl(StatePtr state, Request request)
{
    auto pending = objectCall(std::move(state), std::move(request), false);
    const Json answer = co_await pending;
    const QUrl url(json::requiredString(answer, "url"), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw DecodeError("authorize answer: \"url\" must be a web address");
    co_return url;
}

// Separates three cases: a missing key or null is none, a string is its text, and any other type
// is none with wellFormed set to false. The flag is never set back to true, so one variable can
// collect the verdict of several calls; the caller must start it at true.
std::optional<QString> textOrNull(const Json &object, std::string_view key, bool &wellFormed)
{
    const Json *value = json::member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string()) {
        wellFormed = false;
        return std::nullopt;
    }
    return json::toQString(value->get_ref<const std::string &>());
}

// Answers none for every failure: no connection, a time limit, a status other than 200, or a
// malformed body. Callers therefore cannot tell these apart and get no exception from them. A
// well-formed object with neither "code" nor "error" is different: it gives a result whose two
// fields are both none.
QCoro::Task<std::optional<OAuthResult>> resultOf(StatePtr state, QString oauthState)
{
    const milliseconds limit = state->timeouts.oauthResult;
    Request request{"GET", QStringLiteral("/auth/oauth/result"), std::nullopt, std::nullopt,
                    net::Query{{QStringLiteral("state"), oauthState}}};
    // Declared outside the try block so that the answer is still there for the checks after it.
    net::Answer answer;
    try {
        auto pending = sendRequest(std::move(state), std::move(request), limit);
        answer = co_await pending;
    } catch (...) {
        co_return std::nullopt;
    }
    if (answer.status != 200)
        co_return std::nullopt;
    try {
        const Json body = json::parse(answer.body);
        if (!body.is_object())
            co_return std::nullopt;
        bool wellFormed = true;
        OAuthResult result{textOrNull(body, "code", wellFormed), textOrNull(body, "error", wellFormed)};
        if (!wellFormed)
            co_return std::nullopt;
        co_return result;
    } catch (...) {
        co_return std::nullopt;
    }
}

// Builds an object from key and value pairs; a key given twice keeps its last value.
Json object(std::initializer_list<std::pair<const char *, Json>> members)
{
    Json json = Json::object();
    for (const auto &[key, value] : members)
        json[key] = value;
    return json;
}

Json text(const QString &value)
{
    return json::toStd(value);
}

// The provider name is encoded as one path segment, so a "/" in it cannot lead to another
// endpoint, while rest is appended as it is. "google" with "/authorize" gives
// /auth/oauth/google/authorize.
QString providerPath(const QString &provider, const QString &rest = {})
{
    return QStringLiteral("/auth/oauth/") + net::segment(provider) + rest;
}

} // namespace

AuthApi::AuthApi(QUrl baseUrl, AuthTimeouts timeouts)
    : m_state(std::make_shared<State>())
{
    m_state->baseUrl = std::move(baseUrl);
    m_state->timeouts = timeouts;
}

// Dropping the object releases only its own reference to State; requests already under way are not
// aborted here.
AuthApi::~AuthApi() = default;

QUrl AuthApi::baseUrl() const
{
    return m_state->baseUrl;
}

QCoro::Task<AuthTokens> AuthApi::login(QString email, QString password)
{
    return tokensCall(m_state, QStringLiteral("/auth/login"), object({{"email", text(email)}, {"password", text(password)}}));
}

QCoro::Task<Registration> AuthApi::registerAccount(QString email, QString name, QString password)
{
    // m_state is copied into the call before the coroutine first suspends, and nothing after the
    // co_await touches this object, so it may be destroyed while the answer is pending.
    auto pending = post(m_state, QStringLiteral("/auth/register"),
                        object({{"email", text(email)},
                                {"password", text(password)},
                                {"name", text(name)},
                                {"locale", "pt"},
                                {"accepted_terms", true}}));
    const Json answer = co_await pending;
    co_return Registration::fromJson(answer);
}

QCoro::Task<AuthTokens> AuthApi::refresh(QString refreshToken)
{
    return tokensCall(m_state, QStringLiteral("/auth/refresh"), object({{"refresh_token", text(refreshToken)}}));
}

// The token travels in the authorization header; the body is an empty JSON object.
QCoro::Task<Json> AuthApi::logout(QString accessToken)
{
    return post(m_state, QStringLiteral("/auth/logout"), Json::object(), std::move(accessToken));
}

QCoro::Task<MeProfile> AuthApi::me(QString accessToken)
{
    return profileCall(m_state, {"GET", QStringLiteral("/me"), std::nullopt, std::move(accessToken)});
}

// A field passed as none is left out of the body, not sent as null, which keeps "do not change"
// apart from a new value. With both none the request still goes out, with {} as its body.
QCoro::Task<MeProfile> AuthApi::patchMe(QString accessToken, std::optional<QString> name, std::optional<QString> locale)
{
    Json body = Json::object();
    if (name)
        body["name"] = text(*name);
    if (locale)
        body["locale"] = text(*locale);
    return profileCall(m_state, {"PATCH", QStringLiteral("/me"), std::move(body), std::move(accessToken)});
}

QCoro::Task<> AuthApi::deleteMe(QString accessToken, std::optional<QString> password)
{
    // Without a password the body is {} and not absent, so the request still carries the JSON
    // content type.
    Json body = password ? object({{"password", text(*password)}}) : Json::object();
    return deleteAccount(m_state, {"DELETE", QStringLiteral("/me"), std::move(body), std::move(accessToken)});
}

// Only the address: it holds no token, which avatarBytes sends as a header.
QUrl AuthApi::avatarUrl() const
{
    return net::joinUrl(m_state->baseUrl, QStringLiteral("/me/avatar"));
}

QCoro::Task<std::optional<QByteArray>> AuthApi::avatarBytes(QString accessToken)
{
    return avatar(m_state, std::move(accessToken));
}

QCoro::Task<AuthProviders> AuthApi::providers()
{
    return providerList(m_state);
}

QCoro::Task<MeProfile> AuthApi::acceptTerms(QString accessToken, QString version)
{
    return profileCall(m_state, {"POST", QStringLiteral("/me/terms"), object({{"version", text(version)}}),
                                 std::move(accessToken)});
}

QCoro::Task<Json> AuthApi::forgotPassword(QString email)
{
    return post(m_state, QStringLiteral("/auth/forgot"), object({{"email", text(email)}}));
}

QCoro::Task<Json> AuthApi::resetPassword(QString password, QString token)
{
    return post(m_state, QStringLiteral("/auth/reset"), object({{"token", text(token)}, {"password", text(password)}}));
}

// The first step of an OAuth sign-in with PKCE: the challenge goes out here, and its matching
// verifier follows in oauthLogin. All parameters are QString, so two swapped arguments would still
// compile.
QCoro::Task<QUrl> AuthApi::oauthAuthorizeUrl(QString challenge, QString provider, QString state)
{
    return authorizeUrl(m_state, {"GET", providerPath(provider, QStringLiteral("/authorize")), std::nullopt,
                                  std::nullopt,
                                  net::Query{{QStringLiteral("redirect_uri"), QString::fromLatin1(oauthRedirectUri)},
                                             {QStringLiteral("state"), state},
                                             {QStringLiteral("code_challenge"), challenge}}});
}

QCoro::Task<AuthTokens> AuthApi::oauthLogin(QString code, QString verifier, QString provider, QString state)
{
    // The redirect address is the same constant as in oauthAuthorizeUrl, since OAuth requires the
    // code exchange to repeat the one used for authorization; change both together.
    return tokensCall(m_state, providerPath(provider),
                      object({{"code", text(code)},
                              {"redirect_uri", oauthRedirectUri},
                              {"code_verifier", text(verifier)},
                              {"state", text(state)}}));
}

QCoro::Task<std::optional<OAuthResult>> AuthApi::oauthResult(QString state)
{
    return resultOf(m_state, std::move(state));
}

} // namespace velmo
