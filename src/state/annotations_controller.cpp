/*
 * Creates, changes, deletes and lists highlights, excerpts, works and collections inside the
 * library that LibraryController holds. A change copies the stored record, edits and stamps the
 * copy, and inserts it under the same id. Each such write then marks the record's key as dirty and
 * asks the library controller to save and sync. Deleting only sets a flag, so deleted records stay
 * in the maps and every query has to filter them out. Notifications travel the other way: the
 * library controller's signals are passed on as this controller's own.
 */
#include "state/annotations_controller.h"

#include "state/library_controller.h"

#include <algorithm>
#include <chrono>

namespace velmo {

namespace {

QString base36(quint64 value)
{
    return QString::number(value, 36);
}

std::optional<QString> trimmedOrNone(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Blank text counts as no text, so a comment or description of spaces is stored as none rather
    // than as an empty string.
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

AnnotationsController::AnnotationsController(LibraryController &library, QObject *parent)
    : QObject(parent)
    , m_library(&library)
    , m_random(QRandomGenerator::securelySeeded())
{
    // The library's plain signal is passed on for every change, while the one below is filtered by
    // what the change set touched.
    m_forward = connect(&library, &LibraryController::changed, this, &AnnotationsController::changed);
    m_forwardCoalesced = connect(&library, &LibraryController::libraryChanged, this,
        [this](const LibraryChangeSet &changes) {
            // Article changes count too, because articlesIn builds its answer from the library's
            // articles.
            if (changes.annotations || changes.touchesArticles())
                Q_EMIT annotationsChanged();
        });
}

AnnotationsController::~AnnotationsController() = default;

void AnnotationsController::dispose()
{
    // The incoming connections go first, so a library change can no longer reach this object. That
    // also silences annotationsChanged, which is emitted only from the second connection.
    disconnect(m_forward);
    disconnect(m_forwardCoalesced);
    // A null receiver and method match everything, so all listeners of this signal are dropped at
    // once.
    disconnect(this, &AnnotationsController::changed, nullptr, nullptr);
}

LocalLibrary &AnnotationsController::lib() const
{
    // The controller keeps only the address of a library controller it was given, which must
    // outlive every call that gets here. The assertion is compiled out of builds without debug
    // checks.
    Q_ASSERT(m_library);
    return m_library->library();
}

qint64 AnnotationsController::now() const
{
    // The clock is read anew on each call, so two calls within one command may differ. Commands
    // that set both a creation and an update time therefore read it once.
    return m_library->clock()();
}

QString AnnotationsController::newId()
{
    const auto micros
        = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count();
    // The id is the system time in microseconds, a hyphen and a random 32-bit number, both in base
    // 36, where 35 is "z" and 36 is "10". The random part tells apart ids made in the same
    // microsecond. The time comes from the system clock, not from the library's clock used for
    // stamps.
    return base36(quint64(micros)) + QLatin1Char('-') + base36(m_random.generate());
}

bool AnnotationsController::byReading(const Excerpt &a, const Excerpt &b)
{
    if (a.anchor.startBlock != b.anchor.startBlock)
        return a.anchor.startBlock < b.anchor.startBlock;
    // Excerpts that start at the same place compare as equal, and the stable sorts that use this
    // keep them in map order.
    return a.anchor.startOffset < b.anchor.startOffset;
}

const Excerpt *AnnotationsController::liveExcerpt(const QString &id) const
{
    const Excerpt *record = lib().excerpts.find(id);
    // A deleted record is treated like a missing one, so commands that look records up this way do
    // nothing on it. The pointer leads into the library's map and is meant for immediate use, not
    // for keeping across a write.
    return record && !record->deleted ? record : nullptr;
}

const Work *AnnotationsController::liveWork(const QString &id) const
{
    const Work *record = lib().works.find(id);
    return record && !record->deleted ? record : nullptr;
}

const Collection *AnnotationsController::liveCollection(const QString &id) const
{
    const Collection *record = lib().collections.find(id);
    return record && !record->deleted ? record : nullptr;
}

void AnnotationsController::markChanged(const QString &key)
{
    // The callers insert the record before calling this, and the key and the flag are set before
    // the notification. A listener that reads the library back at once thus finds all three in
    // place.
    lib().dirtyAnnotations.insert(key);
    lib().journal.annotations = true;
    m_library->persistAndSync(); // notifies at once; the save and the sync follow on their own
}

// ---- Record updates ----------------------------------------------------------------------------

void AnnotationsController::putExcerpt(const Excerpt &old, const ExcerptChange &change)
{
    // `old` may refer to the very map entry that is replaced below, so the new record is built
    // completely before the insert. What the change does not name, such as the anchor, the text
    // and the creation time, carries over.
    Excerpt next = old;
    // None is itself a possible comment, so the change carries an update object and not a plain
    // optional, in which none could not be told from "no change".
    next.comment = change.comment.applyTo(old.comment);
    next.updatedAt = now();
    next.deleted = change.deleted;
    lib().excerpts.insert(next.id, next);
    markChanged(annotationKey(AnnotationKinds::excerpt, next.id));
}

void AnnotationsController::putWork(const Work &old, const WorkChange &change)
{
    Work next = old;
    // None leaves the old value. A caller therefore passes just the part it changes, and the time
    // is stamped in any case.
    if (change.name)
        next.name = *change.name;
    if (change.style)
        next.style = *change.style;
    next.updatedAt = now();
    next.deleted = change.deleted;
    lib().works.insert(next.id, next);
    markChanged(annotationKey(AnnotationKinds::work, next.id));
}

void AnnotationsController::putCollection(const Collection &old, const CollectionChange &change)
{
    Collection next = old;
    if (change.name)
        next.name = *change.name;
    if (change.color)
        next.color = *change.color;
    next.description = change.description.applyTo(old.description);
    // A given list replaces the old one whole; adding or removing a single article is worked out
    // by the caller.
    if (change.articleIds)
        next.articleIds = *change.articleIds;
    next.updatedAt = now();
    next.deleted = change.deleted;
    lib().collections.insert(next.id, next);
    markChanged(annotationKey(AnnotationKinds::collection, next.id));
}

// ---- Commands ----------------------------------------------------------------------------------

Highlight AnnotationsController::addHighlight(const QString &articleId, const Anchor &anchor, const QString &text)
{
    const qint64 stamp = now();
    Highlight highlight{newId(), articleId, anchor, text, stamp, stamp, false};
    lib().highlights.insert(highlight.id, highlight);
    markChanged(annotationKey(AnnotationKinds::highlight, highlight.id));
    return highlight;
}

void AnnotationsController::removeHighlight(const QString &highlightId)
{
    const Highlight *old = lib().highlights.find(highlightId);
    if (!old)
        return;
    Highlight next = *old;
    next.updatedAt = now();
    // The record stays in the map with its flag set, so the deletion has a time and a dirty key
    // like any other change.
    next.deleted = true;
    lib().highlights.insert(highlightId, next);
    markChanged(annotationKey(AnnotationKinds::highlight, highlightId));
}

Excerpt AnnotationsController::saveExcerpt(const Anchor &anchor, const QString &articleId, const QString &text,
    const QString &workId, const std::optional<QString> &comment)
{
    Json source = Json::object();
    // The title and the bibliographic record are stored with the excerpt as they are now, so it
    // has its own source data apart from the article. For an article the library does not hold,
    // both keys are still written, as null.
    if (const LocalArticlePtr *entry = lib().articles.find(articleId)) {
        source["title"] = json::toStd((*entry)->meta.displayTitle());
        source["csl"] = (*entry)->meta.csl.get();
    } else {
        source["title"] = nullptr;
        source["csl"] = nullptr;
    }
    const qint64 stamp = now();
    Excerpt excerpt;
    excerpt.id = newId();
    excerpt.workId = workId;
    excerpt.articleId = articleId;
    excerpt.anchor = anchor;
    excerpt.text = text;
    excerpt.comment = trimmedOrNone(comment);
    excerpt.source = SharedJson(std::move(source));
    excerpt.createdAt = stamp;
    excerpt.updatedAt = stamp;
    lib().excerpts.insert(excerpt.id, excerpt);
    markChanged(annotationKey(AnnotationKinds::excerpt, excerpt.id));
    return excerpt;
}

void AnnotationsController::setComment(const QString &excerptId, const QString &text)
{
    const Excerpt *old = liveExcerpt(excerptId);
    if (!old)
        return;
    const std::optional<QString> comment = trimmedOrNone(text);
    // Blank text clears the comment instead of leaving the old one.
    putExcerpt(*old, {comment ? Update<QString>(*comment) : Update<QString>(std::nullopt), false});
}

void AnnotationsController::deleteExcerpt(const QString &excerptId)
{
    if (const Excerpt *old = liveExcerpt(excerptId))
        putExcerpt(*old, {{}, true});
}

Work AnnotationsController::createWork(const QString &name, CitationStyle style)
{
    Work work{newId(), name.trimmed(), style, now(), false};
    lib().works.insert(work.id, work);
    markChanged(annotationKey(AnnotationKinds::work, work.id));
    return work;
}

void AnnotationsController::renameWork(const QString &workId, const QString &name)
{
    const Work *old = liveWork(workId);
    const QString trimmed = name.trimmed();
    // A blank name is ignored and the work keeps the one it has, with no new time stamp.
    if (!old || trimmed.isEmpty())
        return;
    putWork(*old, {trimmed, std::nullopt, false});
}

void AnnotationsController::setStyle(const QString &workId, CitationStyle style)
{
    if (const Work *old = liveWork(workId))
        putWork(*old, {std::nullopt, style, false});
}

void AnnotationsController::deleteWork(const QString &workId)
{
    const Work *old = liveWork(workId);
    if (!old)
        return;
    // Copied because the loop below writes to the library and notifies listeners for each excerpt,
    // after which the pointer may no longer be valid.
    const Work work = *old;
    // excerptsOf returns a list of copies, so the loop does not walk the map it is writing to. The
    // excerpts are flagged before their work; a work with three excerpts makes four separate
    // changes, each with its own notification.
    for (const Excerpt &excerpt : excerptsOf(workId))
        putExcerpt(excerpt, {{}, true});
    putWork(work, {std::nullopt, std::nullopt, true});
}

QString AnnotationsController::createCollection(const QString &name, CollectionColor color,
    const QStringList &articleIds, const std::optional<QString> &description)
{
    const qint64 stamp = now();
    Collection collection;
    collection.id = newId();
    collection.name = name.trimmed();
    collection.color = color;
    collection.description = trimmedOrNone(description);
    collection.articleIds = articleIds;
    collection.createdAt = stamp;
    collection.updatedAt = stamp;
    lib().collections.insert(collection.id, collection);
    markChanged(annotationKey(AnnotationKinds::collection, collection.id));
    return collection.id;
}

void AnnotationsController::updateCollection(
    const QString &collectionId, CollectionColor color, const std::optional<QString> &description, const QString &name)
{
    const Collection *old = liveCollection(collectionId);
    if (!old)
        return;
    const QString trimmed = name.trimmed();
    const std::optional<QString> text = trimmedOrNone(description);
    CollectionChange change;
    // A blank name keeps the old one but, unlike in renameCollection, does not stop the rest of
    // the update. A blank description, in contrast, clears the stored one.
    if (!trimmed.isEmpty())
        change.name = trimmed;
    change.color = color;
    change.description = text ? Update<QString>(*text) : Update<QString>(std::nullopt);
    putCollection(*old, change);
}

void AnnotationsController::renameCollection(const QString &collectionId, const QString &name)
{
    const Collection *old = liveCollection(collectionId);
    const QString trimmed = name.trimmed();
    if (!old || trimmed.isEmpty())
        return;
    CollectionChange change;
    change.name = trimmed;
    putCollection(*old, change);
}

void AnnotationsController::setCollectionArticles(const QString &collectionId, const QStringList &articleIds)
{
    const Collection *old = liveCollection(collectionId);
    if (!old)
        return;
    CollectionChange change;
    // The list given is the complete new membership, not an addition to the old one.
    change.articleIds = articleIds;
    putCollection(*old, change);
}

void AnnotationsController::deleteCollection(const QString &collectionId)
{
    const Collection *old = liveCollection(collectionId);
    if (!old)
        return;
    CollectionChange change;
    // Only the collection is flagged; the articles it lists are not touched.
    change.deleted = true;
    putCollection(*old, change);
}

void AnnotationsController::addToCollections(const QString &articleId, const QSet<QString> &chosen)
{
    // A copy of the values, since putCollection writes to the same map inside the loop.
    const QList<Collection> all = lib().collections.values();
    for (const Collection &collection : all) {
        if (collection.deleted)
            continue;
        const bool contains = collection.articleIds.contains(articleId);
        const bool wanted = chosen.contains(collection.id);
        // `chosen` is the full set of collections the article should be in. If it is in A and B
        // and the choice is B and C, A loses it, C gains it, and B is skipped, which spares B a
        // new time stamp and a needless sync.
        if (wanted == contains)
            continue;
        CollectionChange change;
        QStringList ids = collection.articleIds;
        if (wanted)
            ids.append(articleId);
        else
            ids.removeAll(articleId);
        // The change holds the full list, built from a copy of the old one. An added article goes
        // to the end, and a removal takes out every occurrence of the id.
        change.articleIds = ids;
        putCollection(collection, change);
    }
}

// ---- Queries -----------------------------------------------------------------------------------

QList<Work> AnnotationsController::works() const
{
    QList<Work> out;
    for (const auto &[id, work] : lib().works)
        if (!work.deleted)
            out.append(work);
    // Names that differ only in case compare as equal and stay in map order.
    std::stable_sort(
        out.begin(), out.end(), [](const Work &a, const Work &b) { return a.name.toLower() < b.name.toLower(); });
    return out;
}

std::optional<Work> AnnotationsController::work(const QString &workId) const
{
    const Work *record = liveWork(workId);
    return record ? std::optional<Work>(*record) : std::nullopt;
}

QList<Excerpt> AnnotationsController::excerptsOf(const QString &workId) const
{
    // Only the work's id is compared, so this also answers for an id whose work is deleted or
    // unknown.
    QList<Excerpt> out;
    for (const auto &[id, excerpt] : lib().excerpts)
        if (!excerpt.deleted && excerpt.workId == workId)
            out.append(excerpt);
    std::stable_sort(out.begin(), out.end(), &AnnotationsController::byReading);
    return out;
}

QList<Excerpt> AnnotationsController::excerptsInArticle(const QString &articleId) const
{
    // Unlike excerptsOf, this also needs the excerpt's work to be live: an excerpt whose work is
    // deleted or absent is left out even if it is not flagged itself.
    QList<Excerpt> out;
    for (const auto &[id, excerpt] : lib().excerpts)
        if (!excerpt.deleted && excerpt.articleId == articleId && liveWork(excerpt.workId))
            out.append(excerpt);
    std::stable_sort(out.begin(), out.end(), &AnnotationsController::byReading);
    return out;
}

QList<Highlight> AnnotationsController::highlightsOf(const QString &articleId) const
{
    // The result is in map order, not in reading order.
    QList<Highlight> out;
    for (const auto &[id, highlight] : lib().highlights)
        if (!highlight.deleted && highlight.articleId == articleId)
            out.append(highlight);
    return out;
}

QList<Collection> AnnotationsController::collections() const
{
    // The folded name is computed once for each collection and kept beside it, rather than again
    // in every comparison of the sort.
    QList<std::pair<QString, Collection>> keyed;
    for (const auto &[id, collection] : lib().collections)
        if (!collection.deleted)
            keyed.append({foldText(collection.name), collection});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Collection> out;
    out.reserve(keyed.size());
    for (auto &[key, collection] : keyed)
        out.append(std::move(collection));
    return out;
}

std::optional<Collection> AnnotationsController::collection(const QString &collectionId) const
{
    const Collection *record = liveCollection(collectionId);
    // Returns a copy, so the caller's value stays valid when the library changes later.
    return record ? std::optional<Collection>(*record) : std::nullopt;
}

QList<LocalArticlePtr> AnnotationsController::articlesIn(const QString &collectionId) const
{
    const Collection *collection = liveCollection(collectionId);
    if (!collection)
        return {};
    // Walking the library's sorted list gives the result that order, not the order of the
    // collection's ids. An id listed twice yields one article, and ids the library does not hold
    // or has marked as deleted yield none.
    const QSet<QString> ids(collection->articleIds.cbegin(), collection->articleIds.cend());
    QList<LocalArticlePtr> out;
    for (const LocalArticlePtr &entry : lib().sorted())
        if (ids.contains(entry->meta.id) && !lib().deletedIds.contains(entry->meta.id))
            out.append(entry);
    return out;
}

} // namespace velmo
