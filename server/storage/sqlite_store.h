/*
 * Puts accounts, sessions, articles, usage counts, annotations and OAuth attempts behind one
 * object with two interfaces, so code holding a Store and code holding an OAuthStore reach the
 * same database. The constructor brings the schema up to date before any method can run. Calls
 * then go through the one shared member, which picks the connection for the calling thread.
 * Records come back by value, and lookups that may find nothing answer an empty optional.
 */
#pragma once

// Store on one SQLite file (WAL, versioned migrations, bound parameters only). Usable from any thread:
// each thread has its own connection; SQLite serialises the writers (BEGIN IMMEDIATE, busy timeout).

#include "oauth/oauth_store.h"
#include "storage/storage.h"
#include "storage/thread_connections.h"

namespace velmo::server {

class SqliteStore final : public Store, public OAuthStore
{
public:
    // Opens or creates the database and runs pending migrations; throws StorageError.
    explicit SqliteStore(const QString &path);
    ~SqliteStore() override;

    [[nodiscard]] int schemaVersion();
    // The threads that have a connection open (tests).
    [[nodiscard]] int connections() const { return m_db.count(); }

    bool createUser(const UserRecord &user) override;
    std::optional<UserRecord> userById(const QString &id) override;
    std::optional<UserRecord> userByEmail(const QString &email) override;
    void updateUser(const UserRecord &user) override;
    void deleteUser(const QString &id) override;
    qint64 storageUsed(const QString &userId) override;
    void setAvatar(const QString &userId, const QByteArray &bytes, const QByteArray &contentType) override;
    // Bytes first, content type second; both are QByteArray, so a swapped pair still compiles.
    std::optional<std::pair<QByteArray, QByteArray>> avatar(const QString &userId) override;

    void createSession(const SessionRecord &session, const QByteArray &accessHash,
                       const QByteArray &refreshHash) override;
    std::optional<SessionRecord> sessionByAccessHash(const QByteArray &accessHash) override;
    // Use the expiries in the answered session, not the ones passed in: with expiresAt 1000 and
    // refreshExpiresAt 1200, the session comes back with 1000. An empty answer may also mean that
    // a replayed token has just ended the session.
    std::optional<SessionRecord> rotateSession(const QByteArray &oldRefreshHash, qint64 now,
                                               const QByteArray &accessHash, const QByteArray &refreshHash,
                                               qint64 accessExpiresAt, qint64 refreshExpiresAt) override;
    void deleteSession(const QString &sessionId) override;
    void deleteUserSessions(const QString &userId) override;
    void purgeExpired(qint64 now) override;

    void createEmailToken(const QByteArray &tokenHash, const QString &userId, TokenPurpose purpose,
                          qint64 expiresAt) override;
    void deleteEmailToken(const QByteArray &tokenHash) override;
    std::optional<QString> consumeEmailToken(const QByteArray &tokenHash, TokenPurpose purpose,
                                             qint64 now) override;

    void insertArticle(const ArticleRecord &record) override;
    std::optional<ArticleRecord> article(const QString &userId, const QString &id) override;
    QList<ArticleRecord> articles(const QString &userId) override;
    std::optional<ArticleRecord> articleBySha256(const QString &userId, const QString &sha256) override;
    void updateArticle(const ArticleRecord &record) override;
    bool deleteArticle(const QString &userId, const QString &id, qint64 now) override;
    QList<ArticleRecord> unfinishedArticles() override;
    // An article left converting by a crash answers none here, since only a queued one can start;
    // it has to be queued again first. After interruptConversion the count drops back, so a first
    // attempt that was interrupted is answered as 1 again.
    std::optional<int> startConversion(const QString &userId, const QString &id) override;
    int conversionAttempts(const QString &id) override;
    void resetConversionAttempts(const QString &id) override;
    void interruptConversion(const QString &id) override;
    // ArticleFiles::sweep removes the files of ids missing from its list, so a partial list given
    // to it would cost live articles their PDFs.
    QStringList allArticleIds() override;
    QList<ArticleRecord> unfinishedTranslations() override;
    qint64 translationUsed(const QString &userId, const QString &month) override;
    void addTranslationUsage(const QString &userId, const QString &month, qint64 chars) override;

    Json putAnnotation(const QString &userId, const QString &kind, const QString &id, const Json &record) override;
    // With changes at revisions 5, 6 and 9, since 4 and limit 2 answer 5 and 6 with rev 6 and more
    // set; asking again from 6 answers 9.
    AnnotationChanges annotationsSince(const QString &userId, qint64 since, qsizetype limit) override;
    qint64 annotationSize(const QString &userId, const QString &kind, const QString &id) override;

    std::optional<QString> userForIdentity(const QString &provider, const QString &subject) override;
    bool createUserWithIdentity(const UserRecord &user, const OAuthIdentity &identity) override;
    bool insertOAuthAttempt(const OAuthAttempt &attempt) override;
    // Attempts are looked up by three different hashes: this one with the provider, then stateHash
    // and codeHash below. They share a type, so the compiler won't catch a mix-up.
    std::optional<OAuthAttempt> claimOAuthCallback(
        const QString &provider, const QByteArray &providerStateHash, qint64 now) override;
    void finishOAuthAttempt(const OAuthAttempt &attempt) override;
    std::optional<OAuthAttempt> oauthAttempt(const QByteArray &stateHash, qint64 now) override;
    std::optional<OAuthAttempt> takeOAuthCode(const QByteArray &codeHash, qint64 now) override;
    void pruneOAuthAttempts(qint64 now) override;

private:
    void migrate();

    // An SQLite transaction belongs to its connection, so its steps must all run on the thread
    // that began it.
    ThreadConnections m_db; // converts to the calling thread's connection
};

} // namespace velmo::server
