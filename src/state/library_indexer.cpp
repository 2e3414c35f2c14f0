/*
 * Turns library changes into jobs that run one at a time on a single-thread pool, all sharing one
 * Worker that owns the index connection. A change set goes through applyChanges, which queues
 * either the entries it names or, on a reset, the whole library through enqueueAll. Both hand
 * their jobs to enqueue, which decides whether a job may run, rebuilds the index when one fails
 * and signals when one succeeds. The order of queueing matters: the index is opened first, then
 * articles are written, then notes.
 */
#include "library_indexer.h"

#include "data/local_store.h"
#include "state/library_controller.h"

#include <QCoroFuture>
#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent>

namespace velmo {

Q_DECLARE_LOGGING_CATEGORY(lcIndex)

// Lives on the pool's one thread: the index connection is used only there.
struct LibraryIndexer::Worker
{
    std::shared_ptr<LocalStore> store;
    // Taken once at construction and never refreshed, so after a wipe raises the store's number
    // this worker stays out of the index for good.
    quint64 generation = 0;
    LibraryIndex index;
    std::optional<QString> account;
    // The last full set of notes, kept so that a job that only brings articles can apply them
    // again.
    QList<IndexNote> notes;

    // The store still holds this session's library, and the index is open (the whole library's job
    // opens it, for the library's account).
    bool ready()
    {
        if (store->generation() != generation)
            index.close();
        return index.isOpen();
    }
    QList<IndexArticle> describe(const QList<LocalArticle> &entries) const
    {
        QList<IndexArticle> articles;
        articles.reserve(entries.size());
        for (const LocalArticle &entry : entries)
            articles.append(IndexArticle::from(entry, store->contentFile(entry.meta.id)));
        return articles;
    }
};

LibraryIndexer::LibraryIndexer(LibraryController &library, std::shared_ptr<LocalStore> store, QObject *parent)
    : QObject(parent)
    , m_library(library)
    , m_worker(std::make_shared<Worker>())
{
    m_pool.setMaxThreadCount(1);
    // The thread must never expire: an SQLite connection opened through Qt may only be used on the
    // thread that made it, and an idle pool thread would otherwise be replaced by another.
    m_pool.setExpiryTimeout(-1);
    // Read before the next line moves `store` away.
    m_worker->generation = store->generation();
    m_worker->store = std::move(store);
    connect(&library, &LibraryController::libraryChanged, this, &LibraryIndexer::applyChanges);
    if (!library.loading())
        enqueueAll();
}

LibraryIndexer::~LibraryIndexer()
{
    // Jobs not started are dropped. The connection was made on the pool's thread and is closed
    // there, after the job running (waitForDone ends the pool's thread; a future's wait could run
    // the closing here).
    m_pool.clear();
    std::shared_ptr<Worker> worker = m_worker;
    m_pool.start([worker] { worker->index.close(); });
    m_pool.waitForDone();
}

void LibraryIndexer::enqueue(std::function<bool(Worker &)> job, bool opens)
{
    QPointer<LibraryIndexer> self(this);
    std::shared_ptr<Worker> worker = m_worker;
    // Jobs are waited for through idle(), never one by one.
    (void)QtConcurrent::run(&m_pool, [worker, self, opens, job = std::move(job)] {
        // A skipped job is not a failure: it neither rebuilds nor signals.
        if (!opens && !worker->ready())
            return;
        if (!job(*worker)) {
            // The library was wiped meanwhile (a sign-out): its index went with it.
            if (worker->store->generation() != worker->generation) {
                worker->index.close();
                return;
            }
            // A database that fails a write is made again from the library.
            qCWarning(lcIndex, "the index failed (%s); rebuilding it", qPrintable(worker->index.lastError()));
            // Closed before its files are removed. Jobs already waiting then find the index closed
            // and are skipped, until the job that opens it runs again.
            worker->index.close();
            // The write-ahead log and its shared-memory file go too, since a leftover log does not
            // belong to the new database.
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(worker->store->indexFile() + suffix);
            // Back on the indexer's own thread, because enqueueAll reads the controller's library.
            QMetaObject::invokeMethod(self, [self] {
                if (self)
                    self->enqueueAll();
            }, Qt::QueuedConnection);
            return;
        }
        QMetaObject::invokeMethod(self, [self] {
            if (self)
                Q_EMIT self->updated();
        }, Qt::QueuedConnection);
    });
}

void LibraryIndexer::enqueueAll()
{
    const LocalLibrary &library = m_library.library();
    // Jobs get copies, as the library can change on this thread while they wait.
    QList<LocalArticle> entries;
    entries.reserve(library.articles.size());
    QSet<QString> ids;
    for (const auto &[id, entry] : library.articles) {
        entries.append(*entry);
        ids.insert(id);
    }
    const std::optional<QString> account = library.accountId;
    const OrderedMap<QString, Highlight> highlights = library.highlights;
    const OrderedMap<QString, Excerpt> excerpts = library.excerpts;
    enqueue([account, ids](Worker &w) {
        if (w.store->generation() != w.generation) {
            w.index.close();
            return true;
        }
        if (!w.index.isOpen() || w.account != account) {
            w.account = account;
            if (!w.index.open(w.store->indexFile(), account)) {
                if (w.store->generation() == w.generation)
                    qCWarning(lcIndex, "no full-text index: %s", qPrintable(w.index.lastError()));
                // True although nothing was opened: false would make enqueue delete the files and
                // try again without end. The jobs queued after this one are skipped by ready().
                return true;
            }
        }
        QStringList gone;
        for (const QString &id : w.index.indexedIds())
            if (!ids.contains(id))
                gone.append(id);
        return w.index.removeArticles(gone);
    }, true);
    // With 60 entries the jobs take 25, 25 and 10; mid() shortens the last one.
    for (qsizetype first = 0; first < entries.size(); first += chunkSize) {
        QList<LocalArticle> chunk = entries.mid(first, chunkSize);
        enqueue([chunk](Worker &w) { return w.index.syncArticles(w.describe(chunk), false); });
    }
    enqueue([highlights, excerpts](Worker &w) {
        w.notes = indexNotes(highlights, excerpts);
        return w.index.syncNotes(w.notes);
    });
}

void LibraryIndexer::applyChanges(const LibraryChangeSet &changes)
{
    if (changes.reset) {
        enqueueAll();
        return;
    }
    const LocalLibrary &library = m_library.library();
    QList<LocalArticle> entries;
    for (const QSet<QString> *ids : {&changes.added, &changes.changed}) {
        for (const QString &id : *ids) {
            // Null when the article is no longer in the library; it is then passed over.
            const LocalArticlePtr entry = library.articles.value(id);
            if (entry)
                entries.append(*entry);
        }
    }
    const QStringList removed(changes.removed.cbegin(), changes.removed.cend());
    if (!entries.isEmpty() || !removed.isEmpty()) {
        enqueue([entries, removed](Worker &w) {
            // Notes are applied again after the articles, since a note can only be indexed once
            // its article is. The first step to fail ends the chain and triggers the rebuild.
            return w.index.syncArticles(w.describe(entries), false) && w.index.removeArticles(removed)
                && (w.notes.isEmpty() || w.index.syncNotes(w.notes));
        });
    }
    if (changes.annotations) {
        enqueue([highlights = library.highlights, excerpts = library.excerpts](Worker &w) {
            w.notes = indexNotes(highlights, excerpts);
            return w.index.syncNotes(w.notes);
        });
    }
}

QCoro::Task<IndexResults> LibraryIndexer::search(QString typed, int maxHits)
{
    std::shared_ptr<Worker> worker = m_worker;
    // Ahead of the jobs waiting: a search never waits for more than the job running.
    QFuture<IndexResults> running = QtConcurrent::task([worker, typed, maxHits] {
        // With no open index the answer is an empty result, not an error.
        if (!worker->ready())
            return IndexResults{};
        return worker->index.search(typed, maxHits);
    })
                                        .onThreadPool(m_pool)
                                        .withPriority(1)
                                        .spawn();
    IndexResults results = co_await running;
    co_return results;
}

QCoro::Task<> LibraryIndexer::idle()
{
    // An empty job of normal priority on a one-thread pool runs after those queued before it.
    QFuture<void> done = QtConcurrent::run(&m_pool, [] {});
    co_await done;
}

} // namespace velmo
