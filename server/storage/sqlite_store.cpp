/*
 * Keeps accounts, sessions, mail tokens, articles, annotations, translation use and OAuth sign-ins
 * in one SQLite database. The constructor brings the schema up to date before another method can
 * run. Runner binds values and turns SQL errors into StorageError, and a method whose write
 * depends on an earlier read puts both into one Transaction, which undoes its work unless commit
 * is reached. Rows become records through functions that read columns by position, so they depend
 * on the order of the column lists beside them. The current time comes from the caller as `now`.
 */
#include "storage/sqlite_store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <initializer_list>
#include <tuple>

namespace velmo::server {

namespace {

// Each entry moves the schema one version up; never edit an entry once released, append a new one.
const char *const migrations[] = {
    R"(CREATE TABLE users (
        id TEXT PRIMARY KEY,
        email TEXT NOT NULL UNIQUE,
        name TEXT NOT NULL,
        password_hash BLOB,
        locale TEXT NOT NULL,
        email_verified INTEGER NOT NULL DEFAULT 0,
        terms_accepted_version TEXT,
        terms_accepted_at INTEGER,
        created_at INTEGER NOT NULL,
        storage_quota INTEGER NOT NULL,
        annotation_rev INTEGER NOT NULL DEFAULT 0,
        avatar BLOB,
        avatar_type TEXT
    );
    CREATE TABLE sessions (
        id TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        access_hash BLOB NOT NULL UNIQUE,
        refresh_hash BLOB NOT NULL UNIQUE,
        access_expires_at INTEGER NOT NULL,
        refresh_expires_at INTEGER NOT NULL
    );
    CREATE INDEX sessions_user ON sessions(user_id);
    CREATE TABLE email_tokens (
        token_hash BLOB PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        purpose INTEGER NOT NULL,
        expires_at INTEGER NOT NULL,
        used INTEGER NOT NULL DEFAULT 0
    );
    CREATE TABLE articles (
        id TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        filename TEXT NOT NULL,
        title TEXT,
        status TEXT NOT NULL,
        error TEXT,
        created_at INTEGER NOT NULL,
        converted_at INTEGER,
        cover_at INTEGER,
        publisher TEXT,
        journal TEXT,
        topics TEXT NOT NULL DEFAULT '[]',
        csl TEXT,
        csl_incomplete INTEGER NOT NULL DEFAULT 1,
        translation TEXT NOT NULL DEFAULT '{"status":"none"}',
        progress TEXT,
        reading_state TEXT,
        pdf_size INTEGER NOT NULL DEFAULT 0,
        content_dir TEXT,
        source_url TEXT,
        csl_edited INTEGER NOT NULL DEFAULT 0
    );
    CREATE INDEX articles_user ON articles(user_id, created_at);
    CREATE TABLE annotations (
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        kind TEXT NOT NULL,
        id TEXT NOT NULL,
        rev INTEGER NOT NULL,
        updated_at INTEGER NOT NULL,
        deleted INTEGER NOT NULL,
        body TEXT NOT NULL,
        PRIMARY KEY (user_id, kind, id)
    );
    CREATE INDEX annotations_rev ON annotations(user_id, rev);)",
    R"(CREATE TABLE translation_usage (
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        month TEXT NOT NULL,
        chars INTEGER NOT NULL DEFAULT 0,
        PRIMARY KEY (user_id, month)
    );)",
    // Sessions end absolutely; the refresh tokens a session replaced are kept until it ends, so that a
    // second use of one is recognised.
    R"(ALTER TABLE sessions ADD COLUMN expires_at INTEGER NOT NULL DEFAULT 0;
    UPDATE sessions SET expires_at = refresh_expires_at;
    CREATE TABLE replaced_refresh_tokens (
        refresh_hash BLOB PRIMARY KEY,
        session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE
    );
    CREATE INDEX replaced_refresh_tokens_session ON replaced_refresh_tokens(session_id);
    CREATE INDEX email_tokens_expiry ON email_tokens(expires_at);)",
    R"(CREATE TABLE oauth_identities (
        provider TEXT NOT NULL,
        subject TEXT NOT NULL,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        email TEXT,
        created_at INTEGER NOT NULL,
        PRIMARY KEY (provider, subject)
    );
    CREATE INDEX oauth_identities_user ON oauth_identities(user_id);
    CREATE TABLE oauth_attempts (
        state_hash BLOB PRIMARY KEY,
        provider TEXT NOT NULL,
        provider_state_hash BLOB NOT NULL UNIQUE,
        sealed_state BLOB NOT NULL,
        nonce_hash BLOB NOT NULL,
        code_challenge TEXT NOT NULL,
        phase INTEGER NOT NULL,
        error TEXT,
        user_id TEXT REFERENCES users(id) ON DELETE CASCADE,
        code_hash BLOB UNIQUE,
        sealed_code BLOB,
        created_at INTEGER NOT NULL,
        expires_at INTEGER NOT NULL
    );)",
    R"(ALTER TABLE articles ADD COLUMN conversion_attempts INTEGER NOT NULL DEFAULT 0;)",
    // The SHA-256 of each uploaded PDF: the same bytes uploaded again answer the article they made.
    R"(ALTER TABLE articles ADD COLUMN sha256 TEXT;
    CREATE INDEX articles_sha256 ON articles(user_id, sha256);)",
};

// Soft limit for one page of annotationsSince, measured on the body text. It is tested before a
// row is added, so a page can exceed it by the record that crossed it.
constexpr qint64 annotationPageBytes = 4LL * 1024 * 1024;

// An absent value becomes a null QVariant of the column's type, which Qt binds as SQL NULL.
// textOrNone turns that NULL back into nullopt, so the pair keeps "no value" across a round trip.
QVariant optionalText(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::QString));
}
QVariant optionalInteger(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::LongLong));
}
QVariant jsonText(const Json &value)
{
    return QString::fromUtf8(json::dump(value));
}
std::optional<QString> textOrNone(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}
std::optional<qint64> integerOrNone(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<qint64>(value.toLongLong());
}
// NULL reads as empty text here, which is not JSON, so callers test nullable columns for null
// before they parse them.
Json parseText(const QVariant &value)
{
    return json::parse(value.toString().toUtf8());
}

// The order is a contract: articleFromRow reads by these positions, articleValues lists its values
// the same way, and updateArticle counts on id and user_id being the first two. A new column goes
// into all of them. conversion_attempts is left out on purpose of the record, so saving an article
// does not disturb the counter that startConversion keeps.
constexpr const char *articleColumns =
    "id, user_id, filename, title, status, error, created_at, converted_at, cover_at, publisher, journal, "
    "topics, csl, csl_incomplete, translation, progress, reading_state, pdf_size, content_dir, source_url, csl_edited, "
    "sha256";

ArticleRecord articleFromRow(const QSqlQuery &q)
{
    ArticleRecord r;
    Article &a = r.article;
    a.id = q.value(0).toString();
    r.userId = q.value(1).toString();
    a.filename = q.value(2).toString();
    a.title = textOrNone(q.value(3));
    a.status = articleStatusFromName(q.value(4).toString());
    a.error = textOrNone(q.value(5));
    a.createdAt = q.value(6).toLongLong();
    a.convertedAt = integerOrNone(q.value(7));
    a.coverAt = integerOrNone(q.value(8));
    a.publisher = textOrNone(q.value(9));
    a.journal = textOrNone(q.value(10));
    // Entries that are not strings are skipped, so one odd topic does not make the article
    // unreadable.
    const Json topics = parseText(q.value(11));
    for (const Json &t : topics)
        if (t.is_string())
            a.topics.append(json::toQString(t.get<std::string>()));
    if (!q.value(12).isNull())
        a.csl = SharedJson(parseText(q.value(12)));
    a.cslIncomplete = q.value(13).toBool();
    a.translation = TranslationInfo::fromJson(parseText(q.value(14)));
    if (!q.value(15).isNull())
        a.progress = Progress::fromJson(parseText(q.value(15)));
    if (!q.value(16).isNull())
        a.readingState = ReadingMark::fromJson(parseText(q.value(16)));
    r.pdfSize = q.value(17).toLongLong();
    r.contentDir = textOrNone(q.value(18));
    r.sourceUrl = textOrNone(q.value(19));
    r.cslEdited = q.value(20).toBool();
    a.sha256 = textOrNone(q.value(21));
    return r;
}

// Values in the order of articleColumns. A CSL record that is absent is stored as SQL NULL and not
// as the JSON text "null", because articleFromRow decides by the column's NULL whether to set it.
QList<QVariant> articleValues(const ArticleRecord &r)
{
    const Article &a = r.article;
    return {a.id,
            r.userId,
            a.filename,
            optionalText(a.title),
            articleStatusName(a.status),
            optionalText(a.error),
            a.createdAt,
            optionalInteger(a.convertedAt),
            optionalInteger(a.coverAt),
            optionalText(a.publisher),
            optionalText(a.journal),
            jsonText(json::fromStringList(a.topics)),
            a.csl.isNull() ? QVariant(QMetaType(QMetaType::QString)) : jsonText(a.csl.get()),
            a.cslIncomplete,
            jsonText(a.translation.toJson()),
            a.progress ? jsonText(a.progress->toJson()) : QVariant(QMetaType(QMetaType::QString)),
            a.readingState ? jsonText(a.readingState->toJson()) : QVariant(QMetaType(QMetaType::QString)),
            r.pdfSize,
            optionalText(r.contentDir),
            optionalText(r.sourceUrl),
            r.cslEdited,
            optionalText(a.sha256)};
}

UserRecord userFromRow(const QSqlQuery &q)
{
    UserRecord u;
    u.id = q.value(0).toString();
    u.email = q.value(1).toString();
    u.name = q.value(2).toString();
    // NULL stays apart from a stored hash: an account without a password keeps passwordHash unset.
    if (!q.value(3).isNull())
        u.passwordHash = q.value(3).toByteArray();
    u.locale = q.value(4).toString();
    u.emailVerified = q.value(5).toBool();
    u.termsAcceptedVersion = textOrNone(q.value(6));
    u.termsAcceptedAt = integerOrNone(q.value(7));
    u.createdAt = q.value(8).toLongLong();
    u.storageQuotaBytes = q.value(9).toLongLong();
    return u;
}

// Read by position in userFromRow and filled in the same order by insertUser. The avatar and
// annotation_rev are missing here because they have their own methods: a UserRecord read earlier
// and saved again cannot overwrite a picture or set back the revision counter.
constexpr const char *userColumns = "id, email, name, password_hash, locale, email_verified, terms_accepted_version, "
                                    "terms_accepted_at, created_at, storage_quota";

// Expects a query that has run but not yet moved, since the first next() steps onto the first row.
QList<ArticleRecord> articleRows(QSqlQuery q)
{
    QList<ArticleRecord> result;
    while (q.next())
        result.append(articleFromRow(q));
    return result;
}

// Prepares one statement, binds the values to its `?` marks in list order and executes it. A
// failure throws StorageError, and inside a Transaction that exception is what leads to the
// rollback. The returned query stands before its first row, so callers need next() before value().
// The database is held by reference and must outlive the Runner.
class Runner
{
public:
    explicit Runner(QSqlDatabase &db)
        : m_db(db)
    {
    }

    QSqlQuery run(const QString &sql, const QList<QVariant> &values = {})
    {
        QSqlQuery q(m_db);
        if (!q.prepare(sql))
            throw StorageError("prepare failed: " + q.lastError().text().toStdString());
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            throw StorageError("query failed: " + q.lastError().text().toStdString());
        return q;
    }

private:
    QSqlDatabase &m_db;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when left by an exception.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase &db)
        : m_db(db)
    {
        // IMMEDIATE takes SQLite's write lock at the start, so no other connection can change what
        // a method has read before it writes. If this statement fails, the constructor throws and
        // no ROLLBACK follows, because the destructor of an object that was not completed does not
        // run.
        Runner(m_db).run(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~Transaction()
    {
        // This also covers an early return: a method that leaves with false or nullopt before
        // commit has its changes undone. The query is run directly and not through Runner, because
        // a Runner failure would throw out of a destructor.
        if (!m_done) {
            QSqlQuery q(m_db);
            q.exec(QStringLiteral("ROLLBACK"));
        }
    }
    void commit()
    {
        Runner(m_db).run(QStringLiteral("COMMIT"));
        // Set after COMMIT has succeeded; if that throws, the destructor still rolls back.
        m_done = true;
    }

private:
    QSqlDatabase &m_db;
    bool m_done = false;
};

} // namespace

SqliteStore::SqliteStore(const QString &path)
    : m_db(path)
{
    migrate();
}

SqliteStore::~SqliteStore() = default;

int SqliteStore::schemaVersion()
{
    // SQLite gives a new database the user_version 0, so migrate begins with the first entry.
    QSqlQuery q = Runner(m_db).run(QStringLiteral("PRAGMA user_version"));
    return q.next() ? q.value(0).toInt() : 0;
}

void SqliteStore::migrate()
{
    const int target = int(std::size(migrations));
    // The entry at index n leads from version n to n + 1. With the six entries here, a database at
    // version 4 runs the entries at 4 and 5 and ends at version 6; one already at 6 runs none.
    for (int version = schemaVersion(); version < target; ++version) {
        Transaction t(m_db);
        // QtSql runs one statement per exec: split the migration at ";" (no literals here contain one).
        const QStringList statements = QString::fromUtf8(migrations[version]).split(u';', Qt::SkipEmptyParts);
        for (const QString &s : statements)
            if (!s.trimmed().isEmpty())
                Runner(m_db).run(s);
        Runner(m_db).run(QStringLiteral("PRAGMA user_version = %1").arg(version + 1));
        t.commit();
    }
}

namespace {

// Inside a transaction: false when the e-mail is taken.
bool insertUser(Runner &r, const UserRecord &u)
{
    // Asking first turns a taken address into false, where the UNIQUE constraint alone would end
    // in StorageError. The answer holds until the insert because the caller's transaction has the
    // write lock. The comparison is exact, so two spellings that differ in upper and lower case
    // are two addresses here.
    QSqlQuery exists = r.run(QStringLiteral("SELECT 1 FROM users WHERE email = ?"), {u.email});
    if (exists.next())
        return false;
    r.run(QStringLiteral("INSERT INTO users (%1) VALUES (?,?,?,?,?,?,?,?,?,?)").arg(QLatin1String(userColumns)),
          {u.id, u.email, u.name, u.passwordHash ? QVariant(*u.passwordHash) : QVariant(QMetaType(QMetaType::QByteArray)),
           u.locale, u.emailVerified, optionalText(u.termsAcceptedVersion), optionalInteger(u.termsAcceptedAt),
           u.createdAt, u.storageQuotaBytes});
    return true;
}

} // namespace

bool SqliteStore::createUser(const UserRecord &u)
{
    Transaction t(m_db);
    Runner r(m_db);
    if (!insertUser(r, u))
        return false;
    t.commit();
    return true;
}

std::optional<UserRecord> SqliteStore::userById(const QString &id)
{
    QSqlQuery q = Runner(m_db).run(QStringLiteral("SELECT %1 FROM users WHERE id = ?").arg(QLatin1String(userColumns)), {id});
    if (!q.next())
        return std::nullopt;
    return userFromRow(q);
}

std::optional<UserRecord> SqliteStore::userByEmail(const QString &email)
{
    QSqlQuery q = Runner(m_db).run(QStringLiteral("SELECT %1 FROM users WHERE email = ?").arg(QLatin1String(userColumns)), {email});
    if (!q.next())
        return std::nullopt;
    return userFromRow(q);
}

// Saves the columns named here and leaves created_at as it was. Changing to an e-mail that another
// account holds breaks the UNIQUE constraint and throws, unlike createUser, which answers false.
// An unknown id changes nothing and gives no sign of it.
void SqliteStore::updateUser(const UserRecord &u)
{
    Runner(m_db).run(QStringLiteral("UPDATE users SET email = ?, name = ?, password_hash = ?, locale = ?, email_verified = ?, "
                                    "terms_accepted_version = ?, terms_accepted_at = ?, storage_quota = ? WHERE id = ?"),
                     {u.email, u.name, u.passwordHash ? QVariant(*u.passwordHash) : QVariant(QMetaType(QMetaType::QByteArray)),
                      u.locale, u.emailVerified, optionalText(u.termsAcceptedVersion), optionalInteger(u.termsAcceptedAt),
                      u.storageQuotaBytes, u.id});
}

void SqliteStore::deleteUser(const QString &id)
{
    Transaction t(m_db);
    Runner r(m_db);
    // The account's rows go before the account they refer to, all in one transaction. Tables not
    // named here, such as translation_usage and oauth_identities, depend on ON DELETE CASCADE,
    // which SQLite applies while foreign keys are enabled on the connection.
    for (const char *table : {"sessions", "email_tokens", "articles", "annotations"})
        r.run(QStringLiteral("DELETE FROM %1 WHERE user_id = ?").arg(QLatin1String(table)), {id});
    r.run(QStringLiteral("DELETE FROM users WHERE id = ?"), {id});
    t.commit();
}

// Adds up PDFs with edited CSL records, annotation bodies and the avatar. length() counts
// characters on text, so the casts to BLOB are needed to count bytes: "é" is 2, not 1. COALESCE
// makes an empty sum 0 instead of NULL, which would turn the whole total into NULL. A PDF of 1000
// bytes with an edited CSL of 200 and one annotation of 50 gives 1250. Tombstones keep their
// bodies and count as well.
qint64 SqliteStore::storageUsed(const QString &userId)
{
    // A CSL record counts once the user wrote it; the one gathered from the PDF is derived, like the content.
    QSqlQuery q = Runner(m_db).run(
        QStringLiteral(
            "SELECT (SELECT COALESCE(SUM(pdf_size + CASE WHEN csl_edited THEN COALESCE(length(CAST(csl AS BLOB)), 0) "
            "ELSE 0 END), 0) FROM articles WHERE user_id = ?) "
            "+ (SELECT COALESCE(SUM(length(CAST(body AS BLOB))), 0) FROM annotations WHERE user_id = ?) "
            "+ (SELECT COALESCE(length(avatar), 0) FROM users WHERE id = ?)"),
        {userId, userId, userId});
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Empty bytes remove the picture: both columns become NULL, which avatar() reports as nullopt and
// storageUsed counts as 0.
void SqliteStore::setAvatar(const QString &userId, const QByteArray &bytes, const QByteArray &contentType)
{
    Runner(m_db).run(QStringLiteral("UPDATE users SET avatar = ?, avatar_type = ? WHERE id = ?"),
                     {bytes.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(bytes),
                      bytes.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QString::fromLatin1(contentType)),
                      userId});
}

std::optional<std::pair<QByteArray, QByteArray>> SqliteStore::avatar(const QString &userId)
{
    QSqlQuery q = Runner(m_db).run(QStringLiteral("SELECT avatar, avatar_type FROM users WHERE id = ? AND avatar IS NOT NULL"), {userId});
    if (!q.next())
        return std::nullopt;
    return std::pair{q.value(0).toByteArray(), q.value(1).toString().toLatin1()};
}

void SqliteStore::createSession(const SessionRecord &s, const QByteArray &accessHash, const QByteArray &refreshHash)
{
    // Both token deadlines are capped at the session's absolute end: with an end of 100, a refresh
    // deadline of 130 is stored as 100. A token therefore cannot outlast its session.
    Runner(m_db).run(QStringLiteral("INSERT INTO sessions (id, user_id, access_hash, refresh_hash, access_expires_at, "
                                    "refresh_expires_at, expires_at) VALUES (?,?,?,?,?,?,?)"),
        {s.id, s.userId, accessHash, refreshHash, std::min(s.accessExpiresAt, s.expiresAt),
            std::min(s.refreshExpiresAt, s.expiresAt), s.expiresAt});
}

// Finds the session without testing its deadlines, so the result may have expired; the caller has
// to compare accessExpiresAt with its own clock.
std::optional<SessionRecord> SqliteStore::sessionByAccessHash(const QByteArray &accessHash)
{
    QSqlQuery q
        = Runner(m_db).run(QStringLiteral("SELECT id, user_id, access_expires_at, refresh_expires_at, expires_at "
                                          "FROM sessions WHERE access_hash = ?"),
            {accessHash});
    if (!q.next())
        return std::nullopt;
    return SessionRecord{q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toLongLong(),
        q.value(4).toLongLong()};
}

// Exchanges a refresh token for a new pair of tokens within one write transaction. The session's
// current token is replaced and the updated session returned; a token replaced earlier ends its
// session; an unknown or expired one gives nullopt. When two requests bring the same token, the
// second finds it among the replaced ones and so ends the session that the first has just renewed.
std::optional<SessionRecord> SqliteStore::rotateSession(const QByteArray &oldRefreshHash, qint64 now,
                                                        const QByteArray &accessHash, const QByteArray &refreshHash,
                                                        qint64 accessExpiresAt, qint64 refreshExpiresAt)
{
    Transaction t(m_db);
    Runner r(m_db);
    QSqlQuery q = r.run(
        QStringLiteral("SELECT id, user_id, refresh_expires_at, expires_at FROM sessions WHERE refresh_hash = ?"),
        {oldRefreshHash});
    if (!q.next()) {
        // A token this session already replaced: whoever holds it took it from the client.
        QSqlQuery replaced = r.run(
            QStringLiteral("SELECT session_id FROM replaced_refresh_tokens WHERE refresh_hash = ?"), {oldRefreshHash});
        if (replaced.next()) {
            r.run(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {replaced.value(0).toString()});
            // The commit is needed although the caller gets nullopt: without it the Transaction
            // would roll back and the session would live on.
            t.commit();
            qWarning("velmo-server: a replaced refresh token was used again; its session is ended");
        }
        return std::nullopt;
    }
    // Rotation does not move this end. The refresh deadline slides with each call but stops here:
    // with an end of 100, a requested 90 stays 90 and a requested 130 becomes 100.
    const qint64 end = q.value(3).toLongLong();
    SessionRecord s{q.value(0).toString(), q.value(1).toString(), std::min(accessExpiresAt, end),
        std::min(refreshExpiresAt, end), end};
    // A deadline equal to `now` has passed, as in purgeExpired. The expired session is removed at
    // once, which again takes a commit before nullopt is returned.
    if (q.value(2).toLongLong() <= now || end <= now) {
        r.run(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {s.id});
        t.commit();
        return std::nullopt;
    }
    // Remembers the old hash for the reuse check above; the update below overwrites the session's
    // own copy of it.
    r.run(QStringLiteral("INSERT INTO replaced_refresh_tokens (refresh_hash, session_id) VALUES (?, ?)"),
        {oldRefreshHash, s.id});
    r.run(QStringLiteral("UPDATE sessions SET access_hash = ?, refresh_hash = ?, access_expires_at = ?, "
                         "refresh_expires_at = ? WHERE id = ?"),
        {accessHash, refreshHash, s.accessExpiresAt, s.refreshExpiresAt, s.id});
    t.commit();
    return s;
}

void SqliteStore::deleteSession(const QString &sessionId)
{
    Runner(m_db).run(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {sessionId});
}

void SqliteStore::deleteUserSessions(const QString &userId)
{
    Runner(m_db).run(QStringLiteral("DELETE FROM sessions WHERE user_id = ?"), {userId});
}

void SqliteStore::purgeExpired(qint64 now)
{
    Transaction t(m_db);
    Runner r(m_db);
    // Replaced refresh tokens go with their session (ON DELETE CASCADE).
    r.run(QStringLiteral("DELETE FROM sessions WHERE refresh_expires_at <= ? OR expires_at <= ?"), {now, now});
    // A used token can go before its time is up, because consumeEmailToken refuses a used token
    // and a missing one alike.
    r.run(QStringLiteral("DELETE FROM email_tokens WHERE used <> 0 OR expires_at <= ?"), {now});
    t.commit();
}

void SqliteStore::createEmailToken(const QByteArray &tokenHash, const QString &userId, TokenPurpose purpose,
                                   qint64 expiresAt)
{
    // The purpose is stored as the enum's number, so renumbering TokenPurpose would change the
    // meaning of tokens already stored.
    Runner(m_db).run(QStringLiteral("INSERT INTO email_tokens (token_hash, user_id, purpose, expires_at) VALUES (?,?,?,?)"),
                     {tokenHash, userId, int(purpose), expiresAt});
}

void SqliteStore::deleteEmailToken(const QByteArray &tokenHash)
{
    Runner(m_db).run(QStringLiteral("DELETE FROM email_tokens WHERE token_hash = ?"), {tokenHash});
}

// Looks the token up and marks it used under one write lock, so of two requests with the same
// token one gets the user and the other nullopt. A token presented for the wrong purpose does not
// match and stays usable for its own.
std::optional<QString> SqliteStore::consumeEmailToken(const QByteArray &tokenHash, TokenPurpose purpose, qint64 now)
{
    Transaction t(m_db);
    Runner r(m_db);
    QSqlQuery q = r.run(QStringLiteral("SELECT user_id FROM email_tokens WHERE token_hash = ? AND purpose = ? AND used = 0 "
                                       "AND expires_at > ?"),
                        {tokenHash, int(purpose), now});
    if (!q.next())
        return std::nullopt;
    const QString userId = q.value(0).toString();
    r.run(QStringLiteral("UPDATE email_tokens SET used = 1 WHERE token_hash = ?"), {tokenHash});
    t.commit();
    return userId;
}

void SqliteStore::insertArticle(const ArticleRecord &record)
{
    Runner(m_db).run(QStringLiteral("INSERT INTO articles (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                         .arg(QLatin1String(articleColumns)),
                     articleValues(record));
}

std::optional<ArticleRecord> SqliteStore::article(const QString &userId, const QString &id)
{
    // With the account in the condition, an article of another user looks the same as one that
    // does not exist.
    QSqlQuery q = Runner(m_db).run(QStringLiteral("SELECT %1 FROM articles WHERE user_id = ? AND id = ?")
                                       .arg(QLatin1String(articleColumns)),
                                   {userId, id});
    if (!q.next())
        return std::nullopt;
    return articleFromRow(q);
}

QList<ArticleRecord> SqliteStore::articles(const QString &userId)
{
    // Newest first; the id settles equal times, so the order is the same from call to call.
    QSqlQuery q = Runner(m_db).run(QStringLiteral("SELECT %1 FROM articles WHERE user_id = ? ORDER BY created_at DESC, id")
                                       .arg(QLatin1String(articleColumns)),
                                   {userId});
    QList<ArticleRecord> result;
    while (q.next())
        result.append(articleFromRow(q));
    return result;
}

std::optional<ArticleRecord> SqliteStore::articleBySha256(const QString &userId, const QString &sha256)
{
    // The index on sha256 is not unique, so several articles can share a hash. The oldest is
    // taken, with the id settling ties, and repeated uploads get the same answer while it exists.
    // Rows stored without a hash do not match.
    QSqlQuery q = Runner(m_db).run(QStringLiteral("SELECT %1 FROM articles WHERE user_id = ? AND sha256 = ? "
                                                  "ORDER BY created_at, id LIMIT 1")
                                       .arg(QLatin1String(articleColumns)),
                                   {userId, sha256});
    if (!q.next())
        return std::nullopt;
    return articleFromRow(q);
}

// Writes the whole record back, so the caller should hold a current copy: values that changed in
// the row since it was read are overwritten. An article deleted in the meantime stays deleted,
// since an UPDATE adds no row.
void SqliteStore::updateArticle(const ArticleRecord &record)
{
    QList<QVariant> values = articleValues(record);
    // Columns after id and user_id, then the key.
    const QString id = values.takeFirst().toString();
    const QString userId = values.takeFirst().toString();
    // The statement names its key last, so the first two values move to the end: (id, user,
    // filename, ..., sha256) becomes (filename, ..., sha256, id, user).
    values << id << userId;
    Runner(m_db).run(QStringLiteral("UPDATE articles SET filename = ?, title = ?, status = ?, error = ?, created_at = ?, "
                                    "converted_at = ?, cover_at = ?, publisher = ?, journal = ?, topics = ?, csl = ?, "
                                    "csl_incomplete = ?, translation = ?, progress = ?, reading_state = ?, pdf_size = ?, "
                                    "content_dir = ?, source_url = ?, csl_edited = ?, sha256 = ? WHERE id = ? AND user_id = ?"),
                     values);
}

namespace {

// Inside a transaction: stores one annotation record as the account's next change.
void writeAnnotation(Runner &r, const QString &userId, const QString &kind, const QString &id, qint64 updatedAt,
                     bool deleted, const Json &record)
{
    // The account's counter is raised first and then read back as this change's revision: from 7
    // it goes to 8, and the record gets 8. The caller's write lock keeps two changes from getting
    // the same number, and the rollback of a failed change takes the increase back too.
    r.run(QStringLiteral("UPDATE users SET annotation_rev = annotation_rev + 1 WHERE id = ?"), {userId});
    QSqlQuery rev = r.run(QStringLiteral("SELECT annotation_rev FROM users WHERE id = ?"), {userId});
    if (!rev.next())
        throw StorageError("account vanished during an annotation change");
    const qint64 revision = rev.value(0).toLongLong();
    rev.finish();
    // A known record is overwritten and moves to the new revision, so the table holds the latest
    // state and not a history. If a record changed at 3, 5 and 8, a device that last saw 4
    // receives it once, with 8.
    r.run(QStringLiteral("INSERT INTO annotations (user_id, kind, id, rev, updated_at, deleted, body) VALUES (?,?,?,?,?,?,?) "
                         "ON CONFLICT (user_id, kind, id) DO UPDATE SET rev = excluded.rev, updated_at = excluded.updated_at, "
                         "deleted = excluded.deleted, body = excluded.body"),
          {userId, kind, id, revision, updatedAt, deleted, jsonText(record)});
}

} // namespace

bool SqliteStore::deleteArticle(const QString &userId, const QString &id, qint64 now)
{
    Transaction t(m_db);
    Runner r(m_db);
    QSqlQuery q = r.run(QStringLiteral("DELETE FROM articles WHERE user_id = ? AND id = ?"), {userId, id});
    // No row removed means that the article is unknown or belongs to another account; the method
    // leaves before it touches any highlight.
    if (q.numRowsAffected() <= 0)
        return false;
    q.finish();
    // The article's highlights end with it: each becomes a tombstone, a change of its own, so that
    // every device learns of the removal at its next pull (excerpts keep their own copy of the record).
    QSqlQuery live = r.run(QStringLiteral("SELECT id, updated_at, body FROM annotations WHERE user_id = ? AND kind = "
                                          "'highlight' AND deleted = 0 AND json_extract(body, '$.article_id') = ?"),
        {userId, id});
    // The rows are collected before the first write, because writeAnnotation changes the same
    // table that the SELECT is reading.
    QList<std::tuple<QString, qint64, Json>> highlights;
    while (live.next())
        highlights.append({live.value(0).toString(), live.value(1).toLongLong(), parseText(live.value(2))});
    live.finish();
    for (auto &[highlightId, updatedAt, body] : highlights) {
        // A device's clock may run ahead of the server's, so the removal is not dated before the
        // highlight: `now` 100 and updatedAt 120 give 120. A version stamped 110 that arrives
        // later is then refused by putAnnotation; against 100 it would be accepted and bring the
        // highlight back.
        const qint64 removedAt = std::max(now, updatedAt);
        body["deleted"] = true;
        body["updated_at"] = removedAt;
        writeAnnotation(r, userId, QStringLiteral("highlight"), highlightId, removedAt, true, body);
    }
    t.commit();
    return true;
}

// Covers all accounts, oldest first. It includes rows in 'converting', which startConversion does
// not accept; such an article has to return to 'queued' before it can start again.
QList<ArticleRecord> SqliteStore::unfinishedArticles()
{
    return articleRows(Runner(m_db).run(QStringLiteral("SELECT %1 FROM articles WHERE status IN ('queued', 'converting') "
                                                      "ORDER BY created_at")
                                           .arg(QLatin1String(articleColumns))));
}

// Claims a queued article for one worker. Test and change are one statement, so of two callers one
// gets the number of attempts and the other nullopt, as does a caller whose article has been
// deleted. The number includes the attempt now starting: the first start gives 1.
std::optional<int> SqliteStore::startConversion(const QString &userId, const QString &id)
{
    QSqlQuery q = Runner(m_db).run(QStringLiteral("UPDATE articles SET status = 'converting', conversion_attempts = "
                                                  "conversion_attempts + 1 WHERE user_id = ? AND id = ? AND status = "
                                                  "'queued' RETURNING conversion_attempts"),
        {userId, id});
    if (!q.next())
        return std::nullopt;
    const int attempts = q.value(0).toInt();
    // The statement with RETURNING stays open while its row can be read; finish() resets it so
    // that SQLite can end its implicit transaction. The value is taken first because the row is
    // gone afterwards.
    q.finish();
    return attempts;
}

int SqliteStore::conversionAttempts(const QString &id)
{
    QSqlQuery q = Runner(m_db).run(QStringLiteral("SELECT conversion_attempts FROM articles WHERE id = ?"), {id});
    return q.next() ? q.value(0).toInt() : 0;
}

void SqliteStore::resetConversionAttempts(const QString &id)
{
    Runner(m_db).run(QStringLiteral("UPDATE articles SET conversion_attempts = 0 WHERE id = ?"), {id});
}

// Puts a running conversion back into the queue and returns the attempt that startConversion
// counted, so 2 becomes 1 and the interruption does not count as a try. max() keeps the counter
// from going below 0 after a reset. The condition on the status leaves an article alone whose
// conversion has ended meanwhile.
void SqliteStore::interruptConversion(const QString &id)
{
    Runner(m_db).run(QStringLiteral("UPDATE articles SET status = 'queued', conversion_attempts = "
                                    "max(conversion_attempts - 1, 0) WHERE id = ? AND status = 'converting'"),
        {id});
}

QList<ArticleRecord> SqliteStore::unfinishedTranslations()
{
    // The translation's status lives inside the JSON of its column, so renaming that key or its
    // values has to be matched here.
    return articleRows(Runner(m_db).run(QStringLiteral("SELECT %1 FROM articles WHERE json_extract(translation, "
                                                      "'$.status') IN ('queued', 'translating') ORDER BY created_at")
                                           .arg(QLatin1String(articleColumns))));
}

qint64 SqliteStore::translationUsed(const QString &userId, const QString &month)
{
    QSqlQuery q = Runner(m_db).run(QStringLiteral("SELECT chars FROM translation_usage WHERE user_id = ? AND month = ?"),
                                   {userId, month});
    return q.next() ? q.value(0).toLongLong() : 0;
}

// The first use in a month inserts the row and later ones add to it: 300 and then 200 characters
// make 500. As a single statement it loses no addition when two translations report together.
// `month` has to be written the same way as for translationUsed, since it is part of the key.
void SqliteStore::addTranslationUsage(const QString &userId, const QString &month, qint64 chars)
{
    Runner(m_db).run(QStringLiteral("INSERT INTO translation_usage (user_id, month, chars) VALUES (?, ?, ?) "
                                    "ON CONFLICT (user_id, month) DO UPDATE SET chars = chars + excluded.chars"),
                     {userId, month, chars});
}

QStringList SqliteStore::allArticleIds()
{
    QSqlQuery q = Runner(m_db).run(QStringLiteral("SELECT id FROM articles"));
    QStringList ids;
    while (q.next())
        ids.append(q.value(0).toString());
    return ids;
}

// The later updated_at wins, and an equal one counts as newer. Stored 120 against incoming 110
// returns the stored record without a new revision; incoming 120 or 130 is saved and returned. The
// caller therefore gets back the version in force, which may not be the one it sent.
Json SqliteStore::putAnnotation(const QString &userId, const QString &kind, const QString &id, const Json &record)
{
    // at() throws when the field is missing, which happens before the transaction begins.
    const qint64 updatedAt = record.at("updated_at").get<qint64>();
    // A `deleted` field that is missing or not a boolean means a live record.
    const bool deleted = record.contains("deleted") && record.at("deleted").is_boolean() && record.at("deleted").get<bool>();
    Transaction t(m_db);
    Runner r(m_db);
    QSqlQuery existing = r.run(QStringLiteral("SELECT updated_at, body FROM annotations WHERE user_id = ? AND kind = ? AND id = ?"),
                               {userId, kind, id});
    if (existing.next() && existing.value(0).toLongLong() > updatedAt)
        return parseText(existing.value(1)); // a newer version is already stored
    existing.finish();
    writeAnnotation(r, userId, kind, id, updatedAt, deleted, record);
    t.commit();
    return record;
}

// Measures the body in bytes as storageUsed does, so the result can stand as the old size in a
// quota check; a record that does not exist yet counts as 0.
qint64 SqliteStore::annotationSize(const QString &userId, const QString &kind, const QString &id)
{
    QSqlQuery q
        = Runner(m_db).run(QStringLiteral("SELECT length(CAST(body AS BLOB)) FROM annotations WHERE user_id = ? "
                                          "AND kind = ? AND id = ?"),
            {userId, kind, id});
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Returns the account's changes after `since` in the order they were made, with the revision from
// which the client continues. A limit of 0 or less switches off both the row limit and the size
// limit, so the answer is then complete.
AnnotationChanges SqliteStore::annotationsSince(const QString &userId, qint64 since, qsizetype limit)
{
    AnnotationChanges changes;
    Transaction t(m_db); // one consistent snapshot of the items and the revision
    Runner r(m_db);
    QSqlQuery rev = r.run(QStringLiteral("SELECT annotation_rev FROM users WHERE id = ?"), {userId});
    changes.rev = rev.next() ? rev.value(0).toLongLong() : 0;
    qint64 lastRev = since;
    // One more row than the page tells whether the page ends before the newest change.
    const QString page = limit > 0 ? QStringLiteral(" LIMIT %1").arg(limit + 1) : QString();
    QSqlQuery q
        = r.run(QStringLiteral("SELECT kind, id, deleted, body, rev FROM annotations WHERE user_id = ? AND rev > ? "
                               "ORDER BY rev")
                + page,
            {userId, since});
    qint64 bytes = 0;
    while (q.next()) {
        // A page also ends after a few megabytes, so that large records cannot make it huge.
        if (limit > 0 && (changes.items.size() == limit || bytes > annotationPageBytes)) {
            changes.more = true;
            break;
        }
        lastRev = q.value(4).toLongLong();
        bytes += q.value(3).toString().size();
        Json item = Json::object();
        item["kind"] = json::toStd(q.value(0).toString());
        item["id"] = json::toStd(q.value(1).toString());
        item["deleted"] = q.value(2).toBool();
        const Json body = parseText(q.value(3));
        // The columns decide kind, id and deleted; the same keys inside the stored body are
        // skipped so that they cannot replace them.
        for (auto it = body.begin(); it != body.end(); ++it)
            if (it.key() != "kind" && it.key() != "id" && it.key() != "deleted")
                item[it.key()] = it.value();
        changes.items.append(std::move(item));
    }
    // A cut page answers with the revision of its last item, because the account's newest one
    // would make the client skip the rest. With a limit of 2 and changes at 6, 8 and 9 after 5,
    // the page holds 6 and 8, reports 8 and sets `more`; the next call with 8 gets 9.
    if (changes.more)
        changes.rev = lastRev;
    t.commit();
    return changes;
}

// ---------------------------------------------------------------------------------------------
// OAuth sign-in

namespace {

// attemptFromRow reads by these positions and insertOAuthAttempt binds in the same order, so the
// three have to change together.
constexpr const char *attemptColumns = "state_hash, provider, provider_state_hash, sealed_state, nonce_hash, "
                                       "code_challenge, phase, error, user_id, code_hash, sealed_code, created_at, "
                                       "expires_at";

// Empty bytes are stored as NULL. code_hash is UNIQUE, and SQLite lets many rows hold NULL there,
// while a second empty blob would clash: attempts without a code yet could not exist side by side.
// attemptFromRow reads the NULL back as an empty array.
QVariant optionalBlob(const QByteArray &value)
{
    return value.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(value);
}

OAuthAttempt attemptFromRow(const QSqlQuery &q)
{
    OAuthAttempt a;
    a.stateHash = q.value(0).toByteArray();
    a.provider = q.value(1).toString();
    a.providerStateHash = q.value(2).toByteArray();
    a.sealedState = q.value(3).toByteArray();
    a.nonceHash = q.value(4).toByteArray();
    a.codeChallenge = q.value(5).toString();
    // The phase is stored as a number, so the values of OAuthPhase must stay fixed while rows
    // exist.
    a.phase = OAuthPhase(q.value(6).toInt());
    a.error = textOrNone(q.value(7));
    a.userId = textOrNone(q.value(8));
    a.codeHash = q.value(9).toByteArray();
    a.sealedCode = q.value(10).toByteArray();
    a.createdAt = q.value(11).toLongLong();
    a.expiresAt = q.value(12).toLongLong();
    return a;
}

} // namespace

std::optional<QString> SqliteStore::userForIdentity(const QString &provider, const QString &subject)
{
    QSqlQuery q = Runner(m_db).run(
        QStringLiteral("SELECT user_id FROM oauth_identities WHERE provider = ? AND subject = ?"), {provider, subject});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

// Creates an account and its sign-in identity together, so a failure between the two inserts
// leaves neither. False can mean that the identity is already linked or that the e-mail is taken;
// the caller has to look up which one it was.
bool SqliteStore::createUserWithIdentity(const UserRecord &user, const OAuthIdentity &identity)
{
    Transaction t(m_db);
    Runner r(m_db);
    QSqlQuery linked = r.run(QStringLiteral("SELECT 1 FROM oauth_identities WHERE provider = ? AND subject = ?"),
        {identity.provider, identity.subject});
    if (linked.next() || !insertUser(r, user))
        return false;
    r.run(QStringLiteral(
              "INSERT INTO oauth_identities (provider, subject, user_id, email, created_at) VALUES (?,?,?,?,?)"),
        {identity.provider, identity.subject, user.id, optionalText(identity.email), identity.createdAt});
    t.commit();
    return true;
}

bool SqliteStore::insertOAuthAttempt(const OAuthAttempt &a)
{
    Transaction t(m_db);
    Runner r(m_db);
    // Both hashes have to be unique. Checking them here answers a collision with false, so the
    // caller can try again with new values instead of handling a StorageError.
    QSqlQuery exists
        = r.run(QStringLiteral("SELECT 1 FROM oauth_attempts WHERE state_hash = ? OR provider_state_hash = ?"),
            {a.stateHash, a.providerStateHash});
    if (exists.next())
        return false;
    r.run(QStringLiteral("INSERT INTO oauth_attempts (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)")
              .arg(QLatin1String(attemptColumns)),
        {a.stateHash, a.provider, a.providerStateHash, a.sealedState, a.nonceHash, a.codeChallenge, int(a.phase),
            optionalText(a.error), optionalText(a.userId), optionalBlob(a.codeHash), optionalBlob(a.sealedCode),
            a.createdAt, a.expiresAt});
    t.commit();
    return true;
}

// Lets one provider callback proceed: the attempt moves from awaitingProvider to completing in the
// transaction that found it, so a repeated callback with the same state gets nullopt. A different
// provider or a passed deadline gives nullopt as well and leaves the attempt unchanged.
std::optional<OAuthAttempt> SqliteStore::claimOAuthCallback(
    const QString &provider, const QByteArray &providerStateHash, qint64 now)
{
    Transaction t(m_db);
    Runner r(m_db);
    QSqlQuery q = r.run(QStringLiteral("SELECT %1 FROM oauth_attempts WHERE provider_state_hash = ? AND provider = ? "
                                       "AND phase = ? AND expires_at > ?")
                            .arg(QLatin1String(attemptColumns)),
        {providerStateHash, provider, int(OAuthPhase::awaitingProvider), now});
    if (!q.next())
        return std::nullopt;
    OAuthAttempt a = attemptFromRow(q);
    r.run(QStringLiteral("UPDATE oauth_attempts SET phase = ? WHERE state_hash = ?"),
        {int(OAuthPhase::completing), a.stateHash});
    t.commit();
    // The record was read before the update, so its phase is brought into line by hand.
    a.phase = OAuthPhase::completing;
    return a;
}

// Stores the outcome of an attempt, including a new deadline. The current phase is not checked, so
// the caller should hold the attempt from claimOAuthCallback. If the row has been pruned
// meanwhile, nothing is written and no error is raised.
void SqliteStore::finishOAuthAttempt(const OAuthAttempt &a)
{
    Runner(m_db).run(QStringLiteral("UPDATE oauth_attempts SET phase = ?, error = ?, user_id = ?, code_hash = ?, "
                                    "sealed_code = ?, expires_at = ? WHERE state_hash = ?"),
        {int(a.phase), optionalText(a.error), optionalText(a.userId), optionalBlob(a.codeHash),
            optionalBlob(a.sealedCode), a.expiresAt, a.stateHash});
}

// Reads without changing the phase, so it can be asked repeatedly while the sign-in is under way;
// takeOAuthCode is the call that uses the attempt up.
std::optional<OAuthAttempt> SqliteStore::oauthAttempt(const QByteArray &stateHash, qint64 now)
{
    QSqlQuery q
        = Runner(m_db).run(QStringLiteral("SELECT %1 FROM oauth_attempts WHERE state_hash = ? AND expires_at > ?")
                               .arg(QLatin1String(attemptColumns)),
            {stateHash, now});
    if (!q.next())
        return std::nullopt;
    return attemptFromRow(q);
}

std::optional<OAuthAttempt> SqliteStore::takeOAuthCode(const QByteArray &codeHash, qint64 now)
{
    Transaction t(m_db);
    Runner r(m_db);
    QSqlQuery q = r.run(QStringLiteral("SELECT %1 FROM oauth_attempts WHERE code_hash = ? AND phase = ?")
                            .arg(QLatin1String(attemptColumns)),
        {codeHash, int(OAuthPhase::succeeded)});
    if (!q.next())
        return std::nullopt;
    const OAuthAttempt a = attemptFromRow(q);
    // The attempt is deleted and committed before its deadline is tested, so a code is spent by
    // its first use even when that comes too late. A second call with the same code finds no row.
    r.run(QStringLiteral("DELETE FROM oauth_attempts WHERE state_hash = ?"), {a.stateHash});
    t.commit();
    if (a.expiresAt <= now)
        return std::nullopt;
    return a;
}

void SqliteStore::pruneOAuthAttempts(qint64 now)
{
    // An attempt whose deadline equals `now` goes too, in line with oauthAttempt, which no longer
    // returns it at that moment.
    Runner(m_db).run(QStringLiteral("DELETE FROM oauth_attempts WHERE expires_at <= ?"), {now});
}

} // namespace velmo::server
