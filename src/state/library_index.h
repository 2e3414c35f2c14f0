#pragma once

// The full-text index of one account's library: an SQLite FTS5 database in its own file (unicode61,
// diacritics removed, so "acao" finds "ação"). One row per text block of every downloaded article,
// one for each article's record (title, authors, journal, publisher, topics) and one per highlight
// and excerpt (text and comment). Rows of one article share the high bits of their rowid, so its
// rows are one rowid range. Synchronous: each thread uses its own LibraryIndex.

#include "data/local_library.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

// What the index keeps of an article, taken from its library entry on the UI thread.
struct IndexArticle
{
    QString id;
    QString title;
    QString authors; // "family, given" per line
    QString journal;
    QString publisher;
    QStringList topics;
    // The content version on disk (downloadedConvertedAt); none while nothing is downloaded.
    std::optional<qint64> contentStamp;
    QString contentFile;

    [[nodiscard]] static IndexArticle from(const LocalArticle &entry, const QString &contentFile);
    // Everything of the record the index holds, as one text: a change of it re-indexes the record.
    [[nodiscard]] QString recordKey() const;
    friend bool operator==(const IndexArticle &, const IndexArticle &) = default;
};

// A highlight or an excerpt as indexed.
struct IndexNote
{
    QString key; // the annotation key ("highlight:ID", "excerpt:ID")
    QString articleId;
    qint64 block = 0;
    qint64 offset = 0;
    QString text;

    friend bool operator==(const IndexNote &, const IndexNote &) = default;
};

// The live highlights and excerpts of a library, as indexed.
[[nodiscard]] QList<IndexNote> indexNotes(
    const OrderedMap<QString, Highlight> &highlights, const OrderedMap<QString, Excerpt> &excerpts);

// One passage of a result. `text` is an excerpt of the row around the matched words, each of them
// between markStart and markEnd.
struct IndexSnippet
{
    QString kind; // "text", "record", "highlight", "excerpt"
    qint64 block = -1; // -1 for the record
    qint64 offset = 0; // of the first matched word in the block (UTF-16)
    QString text;
    friend bool operator==(const IndexSnippet &, const IndexSnippet &) = default;
};

struct IndexHit
{
    QString articleId;
    int matches = 0; // rows of the article with a matched word
    QList<IndexSnippet> snippets; // at most three, in reading order
};

struct IndexResults
{
    QList<IndexHit> hits; // most matched rows first
    qsizetype total = 0; // articles found, also beyond the hits returned
};

// The query a user typed, as FTS5 terms that must all occur in one article: each word quoted (no
// FTS syntax reaches the index), text between double quotes one phrase, and the last word, while
// being typed (no space after it, not in a closed phrase, two letters or more), a prefix. Empty when
// nothing searchable.
[[nodiscard]] QStringList ftsTerms(const QString &typed);

class LibraryIndex
{
public:
    static constexpr int schemaVersion = 2;
    static constexpr QChar markStart = QChar(0x2);
    static constexpr QChar markEnd = QChar(0x3);

    LibraryIndex();
    ~LibraryIndex();
    LibraryIndex(const LibraryIndex &) = delete;
    LibraryIndex &operator=(const LibraryIndex &) = delete;

    // Opens `path` for `accountId`. A missing file, one of another schema version or account, or
    // one SQLite cannot read is made afresh (answer true: the caller fills it from the library).
    // False with an error only when no usable file can be made there.
    bool open(const QString &path, const std::optional<QString> &accountId, bool *rebuilt = nullptr);
    void close();
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] QString lastError() const { return m_error; }

    // Brings the index to these articles: drops the ones not listed, (re)indexes those whose record
    // or content changed. An unreadable content file indexes the record alone.
    bool syncArticles(const QList<IndexArticle> &articles, bool dropUnlisted);
    bool removeArticles(const QStringList &ids);
    // Brings the indexed highlights and excerpts to these (of articles in the index).
    bool syncNotes(const QList<IndexNote> &notes);

    [[nodiscard]] IndexResults search(const QString &typed, int maxHits = 50) const;
    [[nodiscard]] QStringList indexedIds() const;

private:
    bool exec(const QString &sql) const;
    bool createSchema(const std::optional<QString> &accountId);
    bool putArticle(const IndexArticle &article);
    bool deleteRows(qint64 num, qint64 firstSlot, qint64 lastSlot);
    [[nodiscard]] std::optional<qint64> numberOf(const QString &id) const;

    QString m_connection;
    QString m_path;
    mutable QString m_error;
};

} // namespace velmo
