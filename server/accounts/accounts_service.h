#pragma once

// Accounts: registration and e-mail verification, sign-in with rotating refresh tokens, the profile,
// the avatar, terms acceptance, password recovery and the deletion of an account. It owns the
// sessions' tokens and the sign-in limits; OAuth sign-in uses both.

#include "accounts/mailer.h"
#include "accounts/rate_limiter.h"
#include "accounts/token_issuer.h"
#include "articles/file_removals.h"
#include "http/route_table.h"
#include "server_config.h"

#include <QCoroTask>
#include <QObject>

#include <functional>

namespace velmo::server {

class TranslationService;

class AccountsService : public QObject
{
    Q_OBJECT
public:
    // `linkBase` is the server's address for links in mail; `translations` (may be null) gives the
    // profile's translation figures.
    AccountsService(const ServerConfig &config, Store &store, Mailer &mailer, FileRemovals &removals,
        TranslationService *translations, std::function<QString()> linkBase, QObject *parent = nullptr);

    [[nodiscard]] TokenIssuer &tokens() { return m_tokens; }
    [[nodiscard]] RateLimiter &limiter() { return m_limiter; }

    // Coroutines take their arguments by reference: every caller awaits them.
    QCoro::Task<HttpResponse> registerAccount(const HttpRequest &request);
    // GET with ?token=, or POST with {"token"}.
    HttpResponse verifyEmail(const HttpRequest &request);
    QCoro::Task<HttpResponse> login(const HttpRequest &request);
    HttpResponse refresh(const HttpRequest &request);
    HttpResponse logout(const Caller &caller);
    HttpResponse me(const Caller &caller);
    HttpResponse patchMe(const Caller &caller, const HttpRequest &request);
    QCoro::Task<HttpResponse> deleteMe(const Caller &caller, const HttpRequest &request);
    HttpResponse avatar(const Caller &caller);
    HttpResponse putAvatar(const Caller &caller, const HttpRequest &request);
    HttpResponse deleteAvatar(const Caller &caller);
    HttpResponse acceptTerms(const Caller &caller, const HttpRequest &request);
    HttpResponse forgotPassword(const HttpRequest &request);
    QCoro::Task<HttpResponse> resetPassword(const HttpRequest &request);

private:
    [[nodiscard]] qint64 now() const { return m_config.clock(); }
    HttpResponse verifyToken(const QString &token);
    Json profileJson(const UserRecord &user);
    // The password work of one request; `passwordHashed` sees the hash (tests).
    QCoro::Task<QByteArray> newPasswordHash(const QString &password);
    QCoro::Task<bool> checkPassword(const QByteArray &hash, const QString &password);

    const ServerConfig &m_config;
    Store &m_store;
    Mailer &m_mailer;
    FileRemovals &m_removals;
    TranslationService *m_translations;
    std::function<QString()> m_linkBase;
    TokenIssuer m_tokens;
    RateLimiter m_limiter;
    QByteArray m_dummyHash; // checked for unknown e-mails, with the cost of real hashes
};

} // namespace velmo::server
