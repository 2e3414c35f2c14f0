/*
 * Keeps a full-text index of the library in an SQLite file and answers typed searches from it.
 * Articles become one record row plus one row per text block, annotations one row each, in a
 * single FTS5 table whose rowids carry the article's number, so a range of rowids selects an
 * article or a part of it. open() comes first and reports when the index was started afresh and
 * has to be filled; syncArticles() then has to run before syncNotes(), which skips notes of
 * articles not indexed. Both compare what is stored with what they are given and write just the
 * differences, inside a transaction. search() splits the typed text with ftsTerms(), ranks the
 * articles and then fetches a few marked passages of each.
 */
#include "library_index.h"

#include "reading/citation.h"
#include "reading/content.h"

#include <QAtomicInteger>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace velmo {

Q_LOGGING_CATEGORY(lcIndex, "velmo.index")

namespace {

// Rowids: the article's number above slotBits, the row's slot below: 0 the record, 1 + block index
// the blocks, noteSlots on the highlights and excerpts.
constexpr int slotBits = 20;
// With 20 slot bits this is 1048575, the highest slot an article has; deleting slots 0 to slotMask
// removes its record, blocks and notes in one range.
constexpr qint64 slotMask = (qint64(1) << slotBits) - 1;
constexpr qint64 recordSlot = 0;
constexpr qint64 firstBlockSlot = 1;
// The upper half of the slots, from 524288; blocks end one below, at 524287. Both kinds can
// therefore be deleted or renumbered without touching the other.
constexpr qint64 firstNoteSlot = qint64(1) << (slotBits - 1);
constexpr qint64 lastBlockSlot = firstNoteSlot - 1;

// Article 3, slot 1 gives 3 * 1048576 + 1 = 3145729, and shifting that right by slotBits gives 3
// again, which search() does in SQL. The slot must lie within 0 to slotMask: a higher one would
// change the article's number.
qint64 rowid(qint64 num, qint64 slot)
{
    return (num << slotBits) | slot;
}

// Numbers the connection names, because Qt looks connections up by name across the process and two
// indexes must not share one. Just the uniqueness of each number matters, so relaxed ordering is
// enough.
QAtomicInteger<quint64> connections;

// What syncNotes() compares to tell whether a note's row is still right: a note at block 4, offset
// 12 with the text "cell" gives "4:12:cell", so moving it changes the stamp as much as editing it.
// The article is not part of it and is compared by number.
QString noteStamp(const IndexNote &note)
{
    return QStringLiteral("%1:%2:").arg(note.block).arg(note.offset) + note.text;
}

// Makes an FTS5 string, in which words such as OR or NEAR and punctuation are plain text instead
// of query syntax. A quote inside is doubled, and the star of a prefix search has to stand after
// the closing quote.
QString quoted(QString text, bool prefix)
{
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"') + (prefix ? QStringLiteral("*") : QString());
}

// Text without a letter or digit gives the tokenizer nothing to look for. As a term it would match
// no row, and since search() wants each term to occur, it would empty the whole result.
bool searchable(const QString &text)
{
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            return true;
    return false;
}

} // namespace

// The time of the downloaded conversion serves as the version of the text. Without one there is no
// text to index, and the file name stays empty.
IndexArticle IndexArticle::from(const LocalArticle &entry, const QString &contentFile)
{
    const Article &a = entry.meta;
    IndexArticle article;
    article.id = a.id;
    article.title = a.displayTitle();
    article.authors = startingFields(a).authors;
    article.journal = a.journal.value_or(QString());
    article.publisher = a.publisher.value_or(QString());
    article.topics = a.topics;
    article.contentStamp = entry.downloadedConvertedAt;
    if (article.contentStamp)
        article.contentFile = contentFile;
    return article;
}

// The stored form of the record that later runs compare with. The separator keeps the fields
// apart, so text moving from one field to the next changes the key; so does a new order of the
// topics.
QString IndexArticle::recordKey() const
{
    return QStringList{title, authors, journal, publisher, topics.join(QLatin1Char('\n'))}.join(QChar(0x1f));
}

// Leaves deleted annotations out, and syncNotes() removes the rows of notes it is not given, so
// this is how a deletion reaches the index. The kind is part of the key, and syncNotes() reads it
// back from there.
QList<IndexNote> indexNotes(const OrderedMap<QString, Highlight> &highlights, const OrderedMap<QString, Excerpt> &excerpts)
{
    QList<IndexNote> notes;
    notes.reserve(highlights.size() + excerpts.size());
    for (const auto &[id, h] : highlights) {
        if (!h.deleted)
            notes.append({annotationKey(AnnotationKinds::highlight, id), h.articleId, h.anchor.startBlock,
                h.anchor.startOffset, h.text});
    }
    for (const auto &[id, e] : excerpts) {
        if (e.deleted)
            continue;
        // The comment shares the excerpt's row, so a search finds the excerpt by either and the
        // result points to the same anchor.
        QString text = e.text;
        if (e.comment && !e.comment->isEmpty())
            text += QLatin1Char('\n') + *e.comment;
        notes.append({annotationKey(AnnotationKinds::excerpt, id), e.articleId, e.anchor.startBlock,
            e.anchor.startOffset, text});
    }
    return notes;
}

// Splits at spaces outside quotes and turns each piece into a quoted term. Typing deep "neural net
// without the closing quote gives "deep" and "neural net"*, the last as a prefix because it is
// still being typed; a space or a closing quote at the end makes it a whole word.
QStringList ftsTerms(const QString &typed)
{
    struct Token
    {
        QString text;
        bool phrase = false;
    };
    QList<Token> tokens;
    QString word;
    bool inPhrase = false;
    // Runs at each quote and space, so it often meets an empty word; that and pure punctuation add
    // no token.
    const auto endWord = [&](bool phrase) {
        if (searchable(word))
            tokens.append({word, phrase});
        word.clear();
    };
    for (const QChar c : typed) {
        if (c == QLatin1Char('"')) {
            endWord(inPhrase);
            inPhrase = !inPhrase;
        } else if (c.isSpace() && !inPhrase) {
            endWord(false);
        } else {
            word.append(c);
        }
    }
    // Still being typed: an open phrase, or a last word with nothing after it. A single letter is
    // matched as a word (as a prefix it would match most of a library).
    const bool typing = (inPhrase || (!word.isEmpty() && !typed.isEmpty() && !typed.back().isSpace()))
        && word.trimmed().size() >= 2;
    // Has to be read before endWord() clears the word. After "cell --" the last token is the
    // finished "cell", and without this check it would wrongly get the prefix star meant for the
    // dashes.
    const bool hadWord = searchable(word);
    endWord(inPhrase);
    QStringList terms;
    for (qsizetype i = 0; i < tokens.size(); ++i)
        terms.append(quoted(tokens[i].text, typing && hadWord && i == tokens.size() - 1));
    return terms;
}

LibraryIndex::LibraryIndex()
    : m_connection(QStringLiteral("velmo-index-%1").arg(connections.fetchAndAddRelaxed(1)))
{
}

LibraryIndex::~LibraryIndex()
{
    close();
}

// The false keeps Qt from opening the connection as a side effect of asking for it.
bool LibraryIndex::isOpen() const
{
    return QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen();
}

// Does nothing when there is no connection, so open() and the destructor can call it at any time.
void LibraryIndex::close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        // The handle lives in its own block because Qt requires that no QSqlDatabase or query
        // still uses a connection when removeDatabase() is called.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool LibraryIndex::exec(const QString &sql) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (q.exec(sql))
        return true;
    m_error = q.lastError().text();
    return false;
}

// Reuses the file when it passes the check and was made by this schema version for this account;
// otherwise deletes it and starts an empty index. That loses nothing for good, since the rows are
// copies of library data. `rebuilt` may be null; it is also set for a file that did not exist, and
// before the new one is made, so it can be true when the answer is false.
bool LibraryIndex::open(const QString &path, const std::optional<QString> &accountId, bool *rebuilt)
{
    close();
    m_path = path;
    if (rebuilt)
        *rebuilt = false;
    const QString account = accountId.value_or(QString());
    const bool existed = QFile::exists(path);
    const auto connect = [&] {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        if (!db.open()) {
            m_error = db.lastError().text();
            return false;
        }
        // In WAL mode, NORMAL may lose the last commits in a power cut but does not corrupt the
        // file. A lost commit is caught by the next comparison with the library.
        return exec(QStringLiteral("PRAGMA journal_mode=WAL")) && exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    };
    if (existed && connect()) {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        // A sound database answers with the single row "ok"; otherwise the rows describe the
        // damage.
        bool usable = q.exec(QStringLiteral("PRAGMA quick_check")) && q.next()
            && q.value(0).toString() == QLatin1String("ok");
        QHash<QString, QString> meta;
        if (usable && q.exec(QStringLiteral("SELECT key, value FROM meta"))) {
            while (q.next())
                meta.insert(q.value(0).toString(), q.value(1).toString());
        } else {
            usable = false;
        }
        // A missing account row reads the same as no account, so its presence is asked for
        // separately.
        if (usable && meta.value(QStringLiteral("version")) == QString::number(schemaVersion)
            && meta.value(QStringLiteral("account")) == account && meta.contains(QStringLiteral("account")))
            return true;
        qCDebug(lcIndex, "rebuilding the index %s: %s", qPrintable(path),
            usable ? "another version or account" : qPrintable(q.lastError().text()));
    }
    // The connection must be gone before the files are deleted, as some platforms refuse to delete
    // open files, and before connect() adds one under the same name.
    close();
    // The log and shared-memory files belong to the old database and must not be left beside a new
    // one of the same name.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    if (rebuilt)
        *rebuilt = true;
    if (!connect() || !createSchema(accountId)) {
        qCDebug(lcIndex, "cannot make the index %s: %s", qPrintable(path), qPrintable(m_error));
        close();
        return false;
    }
    return true;
}

// Runs in one transaction, so a failure leaves no half-made set of tables. In articles, a null
// content means that no text is indexed; notes remembers the slot of each annotation, so its
// passage can be found again. The UNINDEXED columns are returned with a passage but not searched,
// and the prefix indexes cover two and three characters, the shortest prefixes ftsTerms() asks
// for.
bool LibraryIndex::createSchema(const std::optional<QString> &accountId)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    db.transaction();
    const bool made = exec(QStringLiteral("CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)"))
        && exec(QStringLiteral(
            "CREATE TABLE articles(num INTEGER PRIMARY KEY, id TEXT UNIQUE NOT NULL, record TEXT, content INTEGER)"))
        && exec(QStringLiteral(
            "CREATE TABLE notes(key TEXT PRIMARY KEY, num INTEGER NOT NULL, slot INTEGER NOT NULL, stamp TEXT NOT NULL)"))
        && exec(QStringLiteral("CREATE VIRTUAL TABLE passages USING fts5(text, kind UNINDEXED, block UNINDEXED, "
                               "start UNINDEXED, tokenize = 'unicode61 remove_diacritics 2', prefix = '2 3')"));
    if (!made) {
        db.rollback();
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO meta(key, value) VALUES (?, ?), (?, ?)"));
    q.addBindValue(QStringLiteral("version"));
    q.addBindValue(QString::number(schemaVersion));
    q.addBindValue(QStringLiteral("account"));
    // Never null: a library that records no account has "" (the column refuses null).
    q.addBindValue(accountId.value_or(QStringLiteral("")));
    if (!q.exec()) {
        m_error = q.lastError().text();
        db.rollback();
        return false;
    }
    return db.commit();
}

// Answers none for an unknown id and for a failed query alike.
std::optional<qint64> LibraryIndex::numberOf(const QString &id) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT num FROM articles WHERE id = ?"));
    q.addBindValue(id);
    if (q.exec() && q.next())
        return q.value(0).toLongLong();
    return std::nullopt;
}

// Both slots are included. It opens no transaction of its own: the callers group it with their
// inserts, which need the old row gone first because a rowid can be used just once.
bool LibraryIndex::deleteRows(qint64 num, qint64 firstSlot, qint64 lastSlot)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("DELETE FROM passages WHERE rowid BETWEEN ? AND ?"));
    q.addBindValue(rowid(num, firstSlot));
    q.addBindValue(rowid(num, lastSlot));
    if (q.exec())
        return true;
    m_error = q.lastError().text();
    return false;
}

// Brings one article's rows up to date, rewriting the record and the text independently: a
// corrected title does not read the content file again. It must run inside the caller's
// transaction, because a false answer can leave rows half replaced; syncArticles() then rolls
// back.
bool LibraryIndex::putArticle(const IndexArticle &article)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    QString oldRecord;
    std::optional<qint64> oldContent;
    std::optional<qint64> num = numberOf(article.id);
    const bool fresh = !num;
    if (num) {
        q.prepare(QStringLiteral("SELECT record, content FROM articles WHERE num = ?"));
        q.addBindValue(*num);
        if (q.exec() && q.next()) {
            oldRecord = q.value(0).toString();
            if (!q.value(1).isNull())
                oldContent = q.value(1).toLongLong();
        }
    } else {
        // One above the highest number in use, so a higher number means indexed later. The number
        // stays with the article, since its rowids contain it.
        if (!q.exec(QStringLiteral("SELECT coalesce(max(num), 0) + 1 FROM articles")) || !q.next())
            return false;
        num = q.value(0).toLongLong();
    }
    const QString record = article.recordKey();

    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO passages(rowid, text, kind, block, start) VALUES (?, ?, ?, ?, ?)"));
    const auto put = [&](qint64 slot, const QString &text, const QString &kind, qint64 block, qint64 start) {
        insert.addBindValue(rowid(*num, slot));
        insert.addBindValue(text);
        insert.addBindValue(kind);
        insert.addBindValue(block);
        insert.addBindValue(start);
        if (insert.exec())
            return true;
        m_error = insert.lastError().text();
        return false;
    };

    if (fresh || record != oldRecord) {
        QStringList parts{article.title, article.authors, article.journal, article.publisher};
        parts.append(article.topics);
        parts.removeAll(QString());
        if (!deleteRows(*num, recordSlot, recordSlot)
            || !put(recordSlot, parts.join(QLatin1Char('\n')), QStringLiteral("record"), -1, 0))
            return false;
    }

    // The content version indexed (null: none).
    QVariant content = oldContent ? QVariant(*oldContent) : QVariant(QMetaType(QMetaType::LongLong));
    if (article.contentStamp != oldContent) {
        // The old text goes even when there is no new version or it cannot be read, so a search
        // does not show passages of a replaced text.
        if (!deleteRows(*num, firstBlockSlot, lastBlockSlot))
            return false;
        // Null until the new text is completely in. After a failed read the stored value thus
        // differs from the article's stamp, which makes a later syncArticles() try again.
        content = QVariant(QMetaType(QMetaType::LongLong));
        if (article.contentStamp) {
            QFile file(article.contentFile);
            try {
                if (!file.open(QIODevice::ReadOnly))
                    throw DecodeError(file.errorString().toStdString());
                const ArticleContent parsed = ArticleContent::parse(file.readAll());
                for (const Block &block : parsed.blocks) {
                    const QString text = block.textOrEmpty();
                    // The last test keeps blocks out of the note slots: index 524286 takes slot
                    // 524287, the last one. Skipped blocks leave their slot empty, so a slot is
                    // still the block's index plus one.
                    if (block.isMedia() || text.isEmpty() || block.index + firstBlockSlot > lastBlockSlot)
                        continue;
                    if (!put(firstBlockSlot + block.index, text, QStringLiteral("text"), block.index, 0))
                        return false;
                }
                content = QVariant(*article.contentStamp);
            } catch (const std::exception &error) {
                // The record stays findable; the next change of the article tries the text again.
                qCDebug(lcIndex, "cannot index the text of %s: %s", qPrintable(article.id), error.what());
            }
        }
    }

    // For a known article just the record and content change; its number and id stay.
    q.prepare(QStringLiteral("INSERT INTO articles(num, id, record, content) VALUES (?, ?, ?, ?) "
                             "ON CONFLICT(num) DO UPDATE SET record = excluded.record, content = excluded.content"));
    q.addBindValue(*num);
    q.addBindValue(article.id);
    q.addBindValue(record);
    q.addBindValue(content);
    if (q.exec())
        return true;
    m_error = q.lastError().text();
    return false;
}

// With dropUnlisted the list stands for the whole library and articles missing from it are
// removed; without it the list can hold just the changed ones. A failed article undoes the whole
// batch.
bool LibraryIndex::syncArticles(const QList<IndexArticle> &articles, bool dropUnlisted)
{
    if (!isOpen())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    struct Stored
    {
        QString record;
        bool hasContent = false;
        qint64 content = 0;
        [[nodiscard]] bool holds(const IndexArticle &article) const
        {
            // An article whose text could not be read has a stamp but null content, so it does not
            // count as held and is put again.
            return record == article.recordKey() && hasContent == article.contentStamp.has_value()
                && (!hasContent || content == *article.contentStamp);
        }
    };
    QHash<QString, Stored> stored;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT id, record, content FROM articles"))) {
        m_error = q.lastError().text();
        return false;
    }
    while (q.next())
        stored.insert(q.value(0).toString(), {q.value(1).toString(), !q.value(2).isNull(), q.value(2).toLongLong()});
    db.transaction();
    QSet<QString> listed;
    for (const IndexArticle &article : articles) {
        listed.insert(article.id);
        const auto found = stored.constFind(article.id);
        if (found != stored.cend() && found->holds(article))
            continue;
        if (!putArticle(article)) {
            db.rollback();
            return false;
        }
    }
    if (dropUnlisted) {
        QStringList gone;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            if (!listed.contains(it.key()))
                gone.append(it.key());
        // removeArticles() begins its own transaction, and SQLite does not nest them, so this one
        // has to end first.
        db.commit();
        return removeArticles(gone);
    }
    return db.commit();
}

// Unknown ids are skipped, and a failure undoes the removal of the others too.
bool LibraryIndex::removeArticles(const QStringList &ids)
{
    if (!isOpen())
        return false;
    if (ids.isEmpty())
        return true;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    db.transaction();
    QSqlQuery q(db);
    for (const QString &id : ids) {
        const std::optional<qint64> num = numberOf(id);
        if (!num)
            continue;
        // Covers the note slots as well, so the article's notes leave the search together with it;
        // the loop below then removes their bookkeeping.
        bool done = deleteRows(*num, 0, slotMask);
        for (const QString &sql : {QStringLiteral("DELETE FROM notes WHERE num = ?"),
                 QStringLiteral("DELETE FROM articles WHERE num = ?")}) {
            q.prepare(sql);
            q.addBindValue(*num);
            done = done && q.exec();
        }
        if (!done) {
            m_error = q.lastError().text();
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

// Expects the complete list of notes: stored ones missing from it are deleted. Unchanged notes
// cost no write.
bool LibraryIndex::syncNotes(const QList<IndexNote> &notes)
{
    if (!isOpen())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    QHash<QString, qint64> nums;
    if (!q.exec(QStringLiteral("SELECT id, num FROM articles")))
        return false;
    while (q.next())
        nums.insert(q.value(0).toString(), q.value(1).toLongLong());
    struct Stored
    {
        qint64 num;
        qint64 slot;
        QString stamp;
    };
    QHash<QString, Stored> stored;
    // The next free note slot of each article, one past its highest stored slot: with 524288 and
    // 524290 taken it is 524291. Gaps are not filled.
    QHash<qint64, qint64> nextSlot;
    if (!q.exec(QStringLiteral("SELECT key, num, slot, stamp FROM notes")))
        return false;
    while (q.next()) {
        const Stored s{q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toString()};
        stored.insert(q.value(0).toString(), s);
        nextSlot[s.num] = std::max(nextSlot.value(s.num, firstNoteSlot), s.slot + 1);
    }

    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO passages(rowid, text, kind, block, start) VALUES (?, ?, ?, ?, ?)"));
    QSqlQuery record(db);
    record.prepare(QStringLiteral("INSERT OR REPLACE INTO notes(key, num, slot, stamp) VALUES (?, ?, ?, ?)"));
    QSqlQuery forget(db);
    forget.prepare(QStringLiteral("DELETE FROM notes WHERE key = ?"));
    const auto abandon = [&] {
        db.rollback();
        return false;
    };
    // Takes the message from the failed query before the rollback. deleteRows() has already set
    // it, so its failures go straight to abandon().
    const auto fail = [&](const QSqlQuery &failed) {
        m_error = failed.lastError().text();
        return abandon();
    };
    QSet<QString> wanted;
    for (const IndexNote &note : notes) {
        const auto num = nums.constFind(note.articleId);
        if (num == nums.cend())
            continue;
        wanted.insert(note.key);
        const QString stamp = noteStamp(note);
        const auto old = stored.constFind(note.key);
        if (old != stored.cend() && old->num == *num && old->stamp == stamp)
            continue;
        // An edited or moved note loses its old passage first, because it may be written again
        // under the same rowid below.
        if (old != stored.cend() && !deleteRows(old->num, old->slot, old->slot))
            return abandon();
        qint64 slot = 0;
        if (old != stored.cend() && old->num == *num) {
            slot = old->slot;
        } else {
            qint64 &next = nextSlot[*num];
            // An article without stored notes starts at 0 here, which is the record's slot; this
            // raises it to the first note slot.
            next = std::max(next, firstNoteSlot);
            slot = next++;
            // A higher slot would set bits of the article's number and place the note under
            // another article.
            if (slot > slotMask)
                continue;
        }
        const QString kind = splitAnnotationKey(note.key).first;
        insert.addBindValue(rowid(*num, slot));
        insert.addBindValue(note.text);
        insert.addBindValue(kind);
        insert.addBindValue(note.block);
        insert.addBindValue(note.offset);
        if (!insert.exec())
            return fail(insert);
        record.addBindValue(note.key);
        record.addBindValue(*num);
        record.addBindValue(slot);
        record.addBindValue(stamp);
        if (!record.exec())
            return fail(record);
    }
    // What is left over was deleted from the library or belongs to an article that is not indexed;
    // passage and bookkeeping go together.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (wanted.contains(it.key()))
            continue;
        if (!deleteRows(it->num, it->slot, it->slot))
            return abandon();
        forget.addBindValue(it.key());
        if (!forget.exec())
            return fail(forget);
    }
    return db.commit();
}

// In the order the articles were first indexed, as numbers grow; empty when the query fails.
QStringList LibraryIndex::indexedIds() const
{
    QStringList ids;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (q.exec(QStringLiteral("SELECT id FROM articles ORDER BY num")))
        while (q.next())
            ids.append(q.value(0).toString());
    return ids;
}

// Finds the articles first and then their passages. A failed or empty search gives empty results;
// total counts the matching articles beyond maxHits too.
IndexResults LibraryIndex::search(const QString &typed, int maxHits) const
{
    IndexResults results;
    const QStringList terms = ftsTerms(typed);
    if (terms.isEmpty() || !isOpen())
        return results;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);

    // Articles in which every term occurs (each in any of its rows), by how many rows match.
    QStringList each;
    // One subquery of article numbers per term, joined by INTERSECT. The terms may match in
    // different rows: "smith membrane" finds an article with smith among its authors and membrane
    // in a block, which a single MATCH of both would miss.
    for (qsizetype i = 0; i < terms.size(); ++i)
        each.append(QStringLiteral("SELECT rowid >> %1 FROM passages WHERE passages MATCH :t%2").arg(slotBits).arg(i));
    const QString any = terms.join(QStringLiteral(" OR "));
    QSqlQuery q(db);
    // n counts the rows holding at least one of the terms, so an article with more matching
    // passages ranks higher; among equals the one indexed later comes first. The terms are bound
    // as values, and just the fixed subqueries are put into the statement.
    q.prepare(QStringLiteral("SELECT a.id, h.n, h.num FROM (SELECT rowid >> %1 AS num, count(*) AS n FROM passages "
                             "WHERE passages MATCH :any AND (rowid >> %1) IN (%2) GROUP BY num) h "
                             "JOIN articles a ON a.num = h.num ORDER BY h.n DESC, h.num DESC")
                  .arg(slotBits)
                  .arg(each.join(QStringLiteral(" INTERSECT "))));
    q.bindValue(QStringLiteral(":any"), any);
    for (qsizetype i = 0; i < terms.size(); ++i)
        q.bindValue(QStringLiteral(":t%1").arg(i), terms[i]);
    if (!q.exec()) {
        m_error = q.lastError().text();
        qCDebug(lcIndex, "search failed: %s", qPrintable(m_error));
        return results;
    }
    QList<qint64> nums;
    while (q.next()) {
        ++results.total;
        if (results.hits.size() < maxHits) {
            results.hits.append({q.value(0).toString(), q.value(1).toInt(), {}});
            nums.append(q.value(2).toLongLong());
        }
    }

    QSqlQuery passages(db);
    // Up to three passages in rowid order: the record, then blocks in reading order, then notes.
    // snippet() may cut off the start of the text, so highlight() supplies the whole text, from
    // which the offset is measured.
    passages.prepare(QStringLiteral("SELECT kind, block, start, snippet(passages, 0, char(2), char(3), '…', 14), "
                                    "highlight(passages, 0, char(2), char(3)) FROM passages "
                                    "WHERE passages MATCH ? AND rowid BETWEEN ? AND ? ORDER BY rowid LIMIT 3"));
    for (qsizetype i = 0; i < nums.size(); ++i) {
        passages.addBindValue(any);
        passages.addBindValue(rowid(nums[i], 0));
        passages.addBindValue(rowid(nums[i], slotMask));
        // The article stays among the hits, just without snippets.
        if (!passages.exec())
            continue;
        while (passages.next()) {
            IndexSnippet snippet;
            snippet.kind = passages.value(0).toString();
            snippet.block = passages.value(1).toLongLong();
            snippet.offset = passages.value(2).toLongLong();
            snippet.text = passages.value(3).toString();
            // In a block the offset is the first matched word's: the text before the first mark.
            if (snippet.kind == QLatin1String("text"))
                snippet.offset = std::max<qsizetype>(0, passages.value(4).toString().indexOf(markStart));
            results.hits[i].snippets.append(snippet);
        }
    }
    return results;
}

} // namespace velmo
