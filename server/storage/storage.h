#pragma once

// The server's storage, behind interfaces so that a larger deployment can swap SQLite for another
// database (Store) and the local disk for object storage (ArticleFiles). Every query is scoped to
// one account by the caller passing that account's id.

#include "data/json.h"
#include "data/models.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace velmo::server {

// A storage failure (database or disk); answered as "database_unavailable" / 503.
class StorageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct UserRecord
{
    QString id;
    QString email; // normalised: trimmed, lower case
    QString name;
    std::optional<QByteArray> passwordHash; // none for accounts without a password
    QString locale = QStringLiteral("pt");
    bool emailVerified = false;
    std::optional<QString> termsAcceptedVersion;
    std::optional<qint64> termsAcceptedAt;
    qint64 createdAt = 0;
    qint64 storageQuotaBytes = 0;
};

struct SessionRecord
{
    QString id;
    QString userId;
    qint64 accessExpiresAt = 0;
    qint64 refreshExpiresAt = 0;
    // The absolute end of the session: refreshing never carries either token past it.
    qint64 expiresAt = 0;
};

// One article of one account: the wire record plus what only the server needs.
struct ArticleRecord
{
    QString userId;
    Article article;
    qint64 pdfSize = 0;
    std::optional<QString> contentDir; // the conversion folder now served, relative to the article folder
    std::optional<QString> sourceUrl;
    bool cslEdited = false; // the user corrected the record: a new conversion keeps it
};

struct AnnotationChanges
{
    QList<Json> items; // each with "kind", "id", "deleted" and the record's fields
    qint64 rev = 0; // the revision to ask from next time
    bool more = false; // a page ended before the newest change
};

struct ArticleChanges
{
    QList<ArticleRecord> articles; // changed (or, when full, every live one), newest first
    QStringList deleted; // ids deleted since, oldest deletion first
    qint64 rev = 0;
    bool full = false;
};

// One annotation record to store: `record` carries its "id" and "updated_at".
struct AnnotationWrite
{
    QString kind;
    QString id;
    Json record;
};

struct AnnotationWritten
{
    enum class Outcome { stored, kept, overQuota }; // kept: a newer version was already stored
    Outcome outcome = Outcome::stored;
    Json record; // what is stored afterwards (none when over the quota)
};

enum class TokenPurpose { verifyEmail, resetPassword };

class Store
{
public:
    virtual ~Store() = default;

    // Accounts. createUser answers false when the e-mail is taken.
    virtual bool createUser(const UserRecord &user) = 0;
    [[nodiscard]] virtual std::optional<UserRecord> userById(const QString &id) = 0;
    [[nodiscard]] virtual std::optional<UserRecord> userByEmail(const QString &email) = 0;
    virtual void updateUser(const UserRecord &user) = 0;
    // Removes the account and everything it owns (sessions, tokens, articles, annotations).
    virtual void deleteUser(const QString &id) = 0;
    // Bytes the account stores: PDFs, CSL records, annotation bodies and the avatar (a counter kept
    // with each write).
    [[nodiscard]] virtual qint64 storageUsed(const QString &userId) = 0;
    // Recounts every account's storage and corrects the counters that were wrong; answers how many.
    virtual int repairStorageUsed() = 0;
    virtual void setAvatar(const QString &userId, const QByteArray &bytes, const QByteArray &contentType) = 0;
    // The avatar bytes and their content type, or none.
    [[nodiscard]] virtual std::optional<std::pair<QByteArray, QByteArray>> avatar(const QString &userId) = 0;

    // Sessions: tokens are stored only as hashes.
    virtual void createSession(const SessionRecord &session, const QByteArray &accessHash,
                               const QByteArray &refreshHash) = 0;
    [[nodiscard]] virtual std::optional<SessionRecord> sessionByAccessHash(const QByteArray &accessHash) = 0;
    // Replaces both tokens of the session holding `oldRefreshHash` when it has not expired at `now`;
    // answers the updated session (its expiries capped at the session's absolute end), or none. A
    // refresh token that was already replaced ends its whole session: a second use means it leaked.
    [[nodiscard]] virtual std::optional<SessionRecord> rotateSession(const QByteArray &oldRefreshHash, qint64 now,
                                                                     const QByteArray &accessHash,
                                                                     const QByteArray &refreshHash,
                                                                     qint64 accessExpiresAt,
                                                                     qint64 refreshExpiresAt) = 0;
    virtual void deleteSession(const QString &sessionId) = 0;
    virtual void deleteUserSessions(const QString &userId) = 0;
    // Removes sessions past their end, replaced refresh tokens of ended sessions, and mail tokens
    // that were used or have expired.
    virtual void purgeExpired(qint64 now) = 0;

    // One-time e-mail tokens (verification, password reset).
    virtual void createEmailToken(const QByteArray &tokenHash, const QString &userId, TokenPurpose purpose,
                                  qint64 expiresAt) = 0;
    // Removes a token that was never handed out (its mail could not be sent).
    virtual void deleteEmailToken(const QByteArray &tokenHash) = 0;
    // Marks the token used and answers its account when it exists, is unused and has not expired.
    [[nodiscard]] virtual std::optional<QString> consumeEmailToken(const QByteArray &tokenHash,
                                                                   TokenPurpose purpose, qint64 now) = 0;

    // Articles.
    virtual void insertArticle(const ArticleRecord &record) = 0;
    [[nodiscard]] virtual std::optional<ArticleRecord> article(const QString &userId, const QString &id) = 0;
    [[nodiscard]] virtual QList<ArticleRecord> articles(const QString &userId) = 0;
    // The articles changed after revision `since` and the ids deleted after it, with the account's
    // revision now; everything live (`full`) for 0 or a revision the account never reached.
    [[nodiscard]] virtual ArticleChanges articlesSince(const QString &userId, qint64 since) = 0;
    // The account's article whose uploaded PDF has this SHA-256 (the oldest when several do), or none.
    [[nodiscard]] virtual std::optional<ArticleRecord> articleBySha256(const QString &userId, const QString &sha256) = 0;
    virtual void updateArticle(const ArticleRecord &record) = 0;
    // Removes the article and turns its highlights into tombstones (deleted, `updated_at` at least
    // `now`), each a new annotation change; false when the account has no such article.
    virtual bool deleteArticle(const QString &userId, const QString &id, qint64 now) = 0;
    // Articles of every account whose status is queued or converting (for resuming after a restart).
    [[nodiscard]] virtual QList<ArticleRecord> unfinishedArticles() = 0;
    // Moves a queued article to converting and counts one more attempt; answers the attempts so far
    // with this one, or none when the article is gone or no longer queued.
    [[nodiscard]] virtual std::optional<int> startConversion(const QString &userId, const QString &id) = 0;
    // Conversions started since the article was uploaded or last asked to convert again.
    [[nodiscard]] virtual int conversionAttempts(const QString &id) = 0;
    virtual void resetConversionAttempts(const QString &id) = 0;
    // A converting article goes back to queued without counting the attempt (the server stopped).
    virtual void interruptConversion(const QString &id) = 0;
    [[nodiscard]] virtual QStringList allArticleIds() = 0;
    // Articles of every account whose translation is queued or translating (for resuming after a restart).
    [[nodiscard]] virtual QList<ArticleRecord> unfinishedTranslations() = 0;

    // Characters translated for an account in one month ("2026-12").
    [[nodiscard]] virtual qint64 translationUsed(const QString &userId, const QString &month) = 0;
    virtual void addTranslationUsage(const QString &userId, const QString &month, qint64 chars) = 0;

    // Annotations. Stores the records in order, in one transaction: a record older ("updated_at") than
    // the stored one keeps the stored one; one that would take the account beyond `quotaBytes` is
    // refused (a version no larger than the stored one always fits). Every change raises the
    // account's revision.
    [[nodiscard]] virtual QList<AnnotationWritten> putAnnotations(const QString &userId,
        const QList<AnnotationWrite> &writes, qint64 quotaBytes) = 0;
    // Changes after `since` in revision order; with a `limit` above 0 at most that many, and `rev` then
    // names the last change answered so that asking from it continues the list.
    [[nodiscard]] virtual AnnotationChanges annotationsSince(const QString &userId, qint64 since, qsizetype limit) = 0;
};

// Article files: the uploaded PDF and the folders of converted content.
class ArticleFiles
{
public:
    virtual ~ArticleFiles() = default;

    // Stores the PDF durably (written, flushed, renamed) before answering; throws StorageError.
    virtual void writeOriginal(const QString &articleId, const QByteArray &bytes) = 0;
    [[nodiscard]] virtual QString originalPath(const QString &articleId) const = 0;
    // A new, empty folder for one conversion; not served until its name is stored with the article.
    [[nodiscard]] virtual QString newConversionDir(const QString &articleId, const QString &name) = 0;
    // The folder of a stored conversion.
    [[nodiscard]] virtual QString conversionDir(const QString &articleId, const QString &name) const = 0;
    // Moves a finished conversion from `staging` (a folder on the same disk) in under `name`, flushed:
    // the converter flushed each file's data, this flushes the folders' entries. Not served until its
    // name is stored with the article. Throws StorageError.
    virtual void adoptConversion(const QString &articleId, const QString &name, const QString &staging) = 0;
    // Removes every conversion folder of the article except `keep`.
    virtual void pruneConversions(const QString &articleId, const std::optional<QString> &keep) = 0;
    // Removes the article's files; false when some remain (they may be removed by a later call).
    [[nodiscard]] virtual bool removeArticle(const QString &articleId) = 0;
    // Removes the files of articles that are not in `known` (left over by a crash before the database
    // recorded them).
    virtual void sweep(const QStringList &known) = 0;
};

} // namespace velmo::server
