#pragma once

// The whole library in memory: the form of "library.json".

#include "data/annotations.h"
#include "data/models.h"
#include "data/ordered_map.h"

#include <QMetaType>
#include <QSet>

#include <memory>
#include <vector>
#include <optional>
#include <utility>

namespace velmo {

using LocalArticlePtr = std::shared_ptr<LocalArticle>;

// What changed in a library since it was last asked: article ids added, removed and changed (an
// entry replaced by a new one under the same id counts as changed), and whether the pending uploads
// changed. Recording an id twice keeps one record; an id added and removed again leaves none.
struct LibraryChangeSet
{
    QSet<QString> added;
    QSet<QString> removed;
    QSet<QString> changed;
    bool uploads = false;
    // Some highlight, excerpt, work or collection changed.
    bool annotations = false;
    // The whole library was replaced (loaded): every view rebuilds.
    bool reset = false;

    void noteAdded(const QString &id);
    void noteRemoved(const QString &id);
    void noteChanged(const QString &id);
    // Appends a later change set to this one.
    void merge(const LibraryChangeSet &later);
    [[nodiscard]] bool isEmpty() const
    {
        return added.isEmpty() && removed.isEmpty() && changed.isEmpty() && !uploads && !annotations && !reset;
    }
    [[nodiscard]] bool touchesArticles() const
    {
        return reset || !added.isEmpty() || !removed.isEmpty() || !changed.isEmpty();
    }
};

// The library as it was at one moment, for writing the library file on another thread: entries
// are copied (the library changes them in place), annotation maps are implicitly shared.
struct LibrarySnapshot
{
    std::vector<LocalArticle> articles;
    QList<PendingUpload> uploads;
    OrderedMap<QString, Work> works;
    OrderedMap<QString, Excerpt> excerpts;
    OrderedMap<QString, Highlight> highlights;
    OrderedMap<QString, Collection> collections;
    OrderedSet<QString> dirtyAnnotations;
    qint64 annotationsRev = 0;
    std::optional<QString> accountId;
    qint64 articlesRev = 0;
    qint64 articlesFullAt = 0;

    [[nodiscard]] QByteArray toFile() const;
};

struct LocalLibrary
{
    // Each entry is held by pointer: "still the same entry" is a pointer comparison.
    OrderedMap<QString, LocalArticlePtr> articles;
    QList<PendingUpload> uploads;
    OrderedMap<QString, Work> works;
    OrderedMap<QString, Excerpt> excerpts;
    OrderedMap<QString, Highlight> highlights;
    OrderedMap<QString, Collection> collections;
    OrderedSet<QString> dirtyAnnotations; // annotation keys not yet accepted by the server
    qint64 annotationsRev = 0;
    // The account this library belongs to ("account_id", written only when known; older files lack
    // it). A sync pass sends nothing with another account's session.
    std::optional<QString> accountId;
    // The server's article revision the list was last mirrored at, and when the whole list was last
    // read (ms since the epoch); both 0 until a server that lists changes answered.
    qint64 articlesRev = 0;
    qint64 articlesFullAt = 0;
    // Not persisted.
    QSet<QString> deletedIds; // deleted from this computer during this run
    QSet<QString> openIds;    // open in the reader
    // Changes not yet published by the library controller. Whoever changes an entry in place
    // records its id here (noteChanged); addArticle and removeArticle record themselves.
    LibraryChangeSet journal;

    [[nodiscard]] static LocalLibrary fromJson(const Json &json);
    [[nodiscard]] static LocalLibrary fromDom(const json::DomValue &json);
    [[nodiscard]] Json toJson() const;
    void write(json::Writer &out) const;

    // The library file: compact UTF-8 JSON text. fromFile throws DecodeError on any fault.
    [[nodiscard]] static LocalLibrary fromFile(QByteArray bytes);
    [[nodiscard]] QByteArray toFile() const;

    // Entries by meta.createdAt, newest first (ties by id: see newerFirst).
    [[nodiscard]] QList<LocalArticlePtr> sorted() const;

    // The JSON of the record an annotation key names, or none (unknown kind or id).
    [[nodiscard]] std::optional<Json> annotationJson(const QString &key) const;
    // Decodes `object` as a record of `kind` and stores it under its id; an unknown kind is ignored.
    void adoptAnnotation(const QString &kind, const Json &object);

    void addArticle(const LocalArticlePtr &entry)
    {
        articles.insert(entry->meta.id, entry);
        journal.noteAdded(entry->meta.id);
    }
    void removeArticle(const QString &id)
    {
        if (articles.remove(id))
            journal.noteRemoved(id);
    }
    void noteChanged(const QString &id) { journal.noteChanged(id); }
    void noteUploadsChanged() { journal.uploads = true; }

    // Cheap enough for the UI thread; safe to encode on another.
    [[nodiscard]] LibrarySnapshot snapshot() const;
};

// The shelf's order: newest meta.createdAt first; equal stamps by ascending id, so that the order
// is total and a sorted list can be searched and kept up to date entry by entry.
[[nodiscard]] inline bool newerFirst(qint64 createdAtA, const QString &idA, qint64 createdAtB, const QString &idB)
{
    if (createdAtA != createdAtB)
        return createdAtA > createdAtB;
    return idA < idB;
}
[[nodiscard]] inline bool newerFirst(const LocalArticlePtr &a, const LocalArticlePtr &b)
{
    return newerFirst(a->meta.createdAt, a->meta.id, b->meta.createdAt, b->meta.id);
}

// The text before the first ":" and the text after it.
[[nodiscard]] std::pair<QString, QString> splitAnnotationKey(const QString &key);
[[nodiscard]] QString annotationKey(const QString &kind, const QString &id);

namespace AnnotationKinds {
inline const QString highlight = QStringLiteral("highlight");
inline const QString excerpt = QStringLiteral("excerpt");
inline const QString work = QStringLiteral("work");
inline const QString collection = QStringLiteral("collection");
} // namespace AnnotationKinds

} // namespace velmo

Q_DECLARE_METATYPE(velmo::LibraryChangeSet)
