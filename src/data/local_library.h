#pragma once

// The whole library in memory: the form of "library.json".

#include "data/annotations.h"
#include "data/models.h"
#include "data/ordered_map.h"

#include <QSet>

#include <memory>
#include <optional>
#include <utility>

namespace velmo {

using LocalArticlePtr = std::shared_ptr<LocalArticle>;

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
    // Not persisted.
    QSet<QString> deletedIds; // deleted from this computer during this run
    QSet<QString> openIds;    // open in the reader

    [[nodiscard]] static LocalLibrary fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;

    // Entries by meta.createdAt, newest first.
    [[nodiscard]] QList<LocalArticlePtr> sorted() const;

    // The JSON of the record an annotation key names, or none (unknown kind or id).
    [[nodiscard]] std::optional<Json> annotationJson(const QString &key) const;
    // Decodes `object` as a record of `kind` and stores it under its id; an unknown kind is ignored.
    void adoptAnnotation(const QString &kind, const Json &object);

    void addArticle(const LocalArticlePtr &entry) { articles.insert(entry->meta.id, entry); }

    // A copy that shares no mutable state with this library (entries are copied, annotation
    // maps are implicitly shared). Cheap enough for the UI thread; safe to encode on another.
    [[nodiscard]] LocalLibrary snapshot() const;
};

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
