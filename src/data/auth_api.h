#pragma once

// AuthApi: the client of the server's account endpoints (sign-in, registration, token refresh,
// sign-out, the profile, the avatar, sign-in providers, terms, password recovery and the server side
// of OAuth sign-in). It holds no token: calls made for the user take the access token as an
// argument, and it never refreshes by itself (AppSettings owns the session).
//
// Failures are ApiException: the server's "detail" code, or "Erro " and the status when the error
// body carries none; transport failures give ApiException(none, "server_offline"). A success answer
// of the wrong shape fails with DecodeError instead.

#include "data/api_client.h"
#include "data/json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace velmo {

// The server address used when none is stored (a build setting).
[[nodiscard]] QUrl defaultServerUrl();

// The redirect address of OAuth sign-in: the application's own link scheme.
inline constexpr char oauthRedirectUri[] = "velmo://oauth/callback";

// A new pair of session tokens (sign-in and refresh).
struct AuthTokens
{
    QString accessToken;
    QString refreshToken;

    // "access_token" and "refresh_token" are required texts; "expires_in", when present and not
    // null, must be an integer.
    [[nodiscard]] static AuthTokens fromJson(const Json &json);
    friend bool operator==(const AuthTokens &, const AuthTokens &) = default;
};

// The OAuth providers the server has configured. A flag is set only by the literal JSON true.
struct AuthProviders
{
    bool google = false;
    bool apple = false;
    bool orcid = false;

    // All off: what provider buttons show until the server has answered.
    [[nodiscard]] static constexpr AuthProviders none() { return {}; }
    [[nodiscard]] static AuthProviders fromJson(const Json &json);
    friend bool operator==(const AuthProviders &, const AuthProviders &) = default;
};

// The answer to a registration: whether the account is verified already (a server that confirms
// addresses without mail), so it can sign in at once; only the literal true counts, anything else
// means a confirmation link was sent.
struct Registration
{
    bool emailVerified = false;

    [[nodiscard]] static Registration fromJson(const Json &json);
};

// The signed-in user.
struct MeProfile
{
    QString id;
    QString email;
    QString name;
    bool hasPassword = true;
    qint64 storageUsedBytes = 0;
    qint64 storageQuotaBytes = 0;
    qint64 translationUsedChars = 0;
    qint64 translationQuotaChars = 0;
    std::optional<QString> termsVersion;
    std::optional<QString> termsAcceptedVersion;
    std::optional<qint64> termsAcceptedAt;
    bool termsRequired = false;

    // "id", "email" and "name" are required texts; "has_password" is false only for the literal
    // false; the counters read absent or null as 0 and must otherwise be integers; "terms_required"
    // is true only for the literal true; "locale", when present, must be a text or null.
    [[nodiscard]] static MeProfile fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
    friend bool operator==(const MeProfile &, const MeProfile &) = default;
};

// The server's answer about an OAuth attempt: a code to exchange, an error, or neither yet.
struct OAuthResult
{
    std::optional<QString> code;
    std::optional<QString> error;
    friend bool operator==(const OAuthResult &, const OAuthResult &) = default;
};

struct AuthTimeouts
{
    std::chrono::milliseconds request{20000};
    std::chrono::milliseconds oauthResult{10000};
};

class AuthApi
{
public:
    explicit AuthApi(QUrl baseUrl, AuthTimeouts timeouts = {});
    ~AuthApi();
    AuthApi(const AuthApi &) = delete;
    AuthApi &operator=(const AuthApi &) = delete;

    [[nodiscard]] QUrl baseUrl() const;

    [[nodiscard]] QCoro::Task<AuthTokens> login(QString email, QString password);
    [[nodiscard]] QCoro::Task<Registration> registerAccount(QString email, QString name, QString password);
    [[nodiscard]] QCoro::Task<AuthTokens> refresh(QString refreshToken);
    QCoro::Task<Json> logout(QString accessToken);

    [[nodiscard]] QCoro::Task<MeProfile> me(QString accessToken);
    // Sends only the fields given.
    [[nodiscard]] QCoro::Task<MeProfile> patchMe(QString accessToken, std::optional<QString> name,
                                                 std::optional<QString> locale = std::nullopt);
    QCoro::Task<> deleteMe(QString accessToken, std::optional<QString> password = std::nullopt);
    [[nodiscard]] QUrl avatarUrl() const;
    // The avatar's bytes; none when the user has no avatar (404).
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> avatarBytes(QString accessToken);
    [[nodiscard]] QCoro::Task<AuthProviders> providers();
    [[nodiscard]] QCoro::Task<MeProfile> acceptTerms(QString accessToken, QString version);

    QCoro::Task<Json> forgotPassword(QString email);
    QCoro::Task<Json> resetPassword(QString password, QString token);

    // The provider's sign-in address (http or https only: it is opened in the user's browser).
    [[nodiscard]] QCoro::Task<QUrl> oauthAuthorizeUrl(QString challenge, QString provider, QString state);
    [[nodiscard]] QCoro::Task<AuthTokens> oauthLogin(QString code, QString verifier, QString provider, QString state);
    // Never fails: anything but a 200 answer with a well-formed object gives none.
    [[nodiscard]] QCoro::Task<std::optional<OAuthResult>> oauthResult(QString state);

    struct State; // shared with the requests in flight

private:
    std::shared_ptr<State> m_state;
};

} // namespace velmo
