#pragma once

// AnnotationsController: the single place where highlights, excerpts, works and collections change.
// It owns no data: every record lives in the library of the LibraryController. Each command replaces
// one record with a new copy, marks its key dirty for the next sync, and goes through the library
// controller's persistAndSync (notify, save, sync). Deletions are tombstones, so they reach the
// server. Library notifications are forwarded, so a screen listens to this controller alone:
// changed() at every notification, annotationsChanged() once per event-loop turn and only when an
// annotation or an article changed (what views that rebuild should follow).

#include "data/annotations.h"
#include "data/local_library.h"
#include "state/shelf_query.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

class LibraryController;

class AnnotationsController : public QObject
{
    Q_OBJECT

public:
    explicit AnnotationsController(LibraryController &library, QObject *parent = nullptr);
    ~AnnotationsController() override;

    // Stops forwarding the library's notifications and releases this controller's listeners.
    void dispose();

    // A new record id: the time in microseconds in base 36, "-", a random 32-bit number in base 36.
    [[nodiscard]] QString newId();

    // Commands. Commands on unknown or deleted records change nothing.
    Highlight addHighlight(const QString &articleId, const Anchor &anchor, const QString &text);
    void removeHighlight(const QString &highlightId);
    Excerpt saveExcerpt(const Anchor &anchor, const QString &articleId, const QString &text, const QString &workId,
        const std::optional<QString> &comment = std::nullopt);
    void setComment(const QString &excerptId, const QString &text);
    void deleteExcerpt(const QString &excerptId);
    Work createWork(const QString &name, CitationStyle style);
    void renameWork(const QString &workId, const QString &name);
    void setStyle(const QString &workId, CitationStyle style);
    void deleteWork(const QString &workId);
    QString createCollection(const QString &name, CollectionColor color, const QStringList &articleIds,
        const std::optional<QString> &description = std::nullopt);
    void updateCollection(const QString &collectionId, CollectionColor color, const std::optional<QString> &description,
        const QString &name);
    void renameCollection(const QString &collectionId, const QString &name);
    void setCollectionArticles(const QString &collectionId, const QStringList &articleIds);
    void deleteCollection(const QString &collectionId);
    void addToCollections(const QString &articleId, const QSet<QString> &chosen);

    // Queries.
    [[nodiscard]] QList<Work> works() const;
    [[nodiscard]] std::optional<Work> work(const QString &workId) const;
    [[nodiscard]] QList<Excerpt> excerptsOf(const QString &workId) const;
    [[nodiscard]] QList<Excerpt> excerptsInArticle(const QString &articleId) const;
    [[nodiscard]] QList<Highlight> highlightsOf(const QString &articleId) const;
    [[nodiscard]] QList<Collection> collections() const;
    // The live collection with that id, or none.
    [[nodiscard]] std::optional<Collection> collection(const QString &collectionId) const;
    [[nodiscard]] QList<LocalArticlePtr> articlesIn(const QString &collectionId) const;

    // Reading order: by the anchor's start block, then its start offset.
    [[nodiscard]] static bool byReading(const Excerpt &a, const Excerpt &b);

Q_SIGNALS:
    void changed();
    void annotationsChanged();

private:
    struct ExcerptChange
    {
        Update<QString> comment;
        bool deleted = false;
    };
    struct WorkChange
    {
        std::optional<QString> name;
        std::optional<CitationStyle> style;
        bool deleted = false;
    };
    struct CollectionChange
    {
        std::optional<QString> name;
        std::optional<CollectionColor> color;
        Update<QString> description;
        std::optional<QStringList> articleIds;
        bool deleted = false;
    };

    [[nodiscard]] LocalLibrary &lib() const;
    [[nodiscard]] qint64 now() const;
    void putExcerpt(const Excerpt &old, const ExcerptChange &change);
    void putWork(const Work &old, const WorkChange &change);
    void putCollection(const Collection &old, const CollectionChange &change);
    void markChanged(const QString &key);
    [[nodiscard]] const Excerpt *liveExcerpt(const QString &id) const;
    [[nodiscard]] const Work *liveWork(const QString &id) const;
    [[nodiscard]] const Collection *liveCollection(const QString &id) const;

    QPointer<LibraryController> m_library;
    QRandomGenerator m_random;
    QMetaObject::Connection m_forward;
    QMetaObject::Connection m_forwardCoalesced;
};

} // namespace velmo
