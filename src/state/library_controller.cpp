/*
 * Keeps the user's library in memory and in step with the local store and the server. Actions that
 * change articles or uploads wait for the stored library, edit it, note the change in its journal,
 * notify and save; several then start a sync. The journal feeds both the sorted article list and
 * the change set sent to listeners. One sync run exists at a time, and requests made meanwhile
 * fold into one more pass. Since the controller can be destroyed during any wait, the coroutines
 * hold a QPointer to it and test that pointer before touching members again.
 */
#include "state/library_controller.h"

#include "data/api_client.h"
#include "data/local_store.h"
#include "reading/reading_state_rule.h"

#include <QCoroSignal>
#include <QFile>

#include <algorithm>

namespace velmo {

namespace {

// The code a screen turns into a sentence for a failed server action.
QString onlineCode(const ApiException &error)
{
    // Without a status there was no answer from the server to report on, so the cause given is the
    // connection.
    if (!error.status())
        return QStringLiteral("needs_connection");
    if (*error.status() == 401)
        return QStringLiteral("invalid_session");
    return error.detail();
}

// Annotation edits made while the stored library was loading (the annotations controller edits
// the maps at once) go on top of the loaded library: they are newer than anything stored.
template <typename Record> void carryOver(OrderedMap<QString, Record> &into, const OrderedMap<QString, Record> &from)
{
    for (const auto &[id, record] : from)
        into.insert(id, record);
}

// Merges what can change before the load ends: annotations with their dirty keys, and the sets of
// deleted and open ids. Articles and uploads are not merged, because the actions here that edit
// them wait for the load first.
void carryOverEdits(LocalLibrary &loaded, const LocalLibrary &during)
{
    carryOver(loaded.works, during.works);
    carryOver(loaded.excerpts, during.excerpts);
    carryOver(loaded.highlights, during.highlights);
    carryOver(loaded.collections, during.collections);
    for (const QString &key : during.dirtyAnnotations.values())
        loaded.dirtyAnnotations.insert(key);
    loaded.deletedIds.unite(during.deletedIds);
    loaded.openIds.unite(during.openIds);
}

} // namespace

// Gives DOIs one form for comparing, since they are case-insensitive and often written with a
// prefix: " DOI:10.1000/ABC " becomes "10.1000/abc". At most one prefix is removed.
QString normalizeDoi(const QString &doi)
{
    QString text = doi.trimmed().toLower();
    static const QLatin1String prefixes[] = {QLatin1String("https://doi.org/"), QLatin1String("http://doi.org/"),
        QLatin1String("http://dx.doi.org/"), QLatin1String("doi:")};
    for (const QLatin1String &prefix : prefixes) {
        if (text.startsWith(prefix)) {
            text.remove(0, prefix.size());
            break;
        }
    }
    return text;
}

// Suspends a coroutine until its run finishes; for a run that has already finished, await_ready is
// true and the coroutine goes straight on. It holds a plain reference, so whoever awaits must keep
// the run alive, as SyncRun::wait does.
struct SyncRun::Awaiter
{
    SyncRun &run;
    bool await_ready() const noexcept { return run.m_finished; }
    void await_suspend(std::coroutine_handle<> waiter) { run.m_waiters.push_back(waiter); }
    void await_resume() const noexcept { }
};

void SyncRun::finish(std::exception_ptr error)
{
    // The flag and the error are set before anyone is resumed, because a waiter reads the error as
    // soon as it continues.
    m_finished = true;
    m_error = std::move(error);
    // The handles are moved into a local list, so the loop does not depend on the run's own
    // members while resumed coroutines execute.
    const std::vector<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
    for (const std::coroutine_handle<> &waiter : waiters)
        waiter.resume();
}

// Takes the pointer by value: the copy in the coroutine frame keeps the run alive until this
// waiter has read its error. Every waiter gets the same exception rethrown.
QCoro::Task<> SyncRun::wait(std::shared_ptr<SyncRun> run)
{
    Awaiter ended{*run};
    co_await ended;
    if (run->m_error)
        std::rethrow_exception(run->m_error);
}

// Members are initialised in the order the class declares them, not in this order. The sync
// service and the generation read m_api and m_store, so those two must be declared before them.
LibraryController::LibraryController(
    std::shared_ptr<ApiClient> api, std::shared_ptr<LocalStore> store, Clock clock, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_store(std::move(store))
    , m_syncService(std::make_shared<SyncService>(m_api, m_store))
    , m_library(std::make_shared<LocalLibrary>())
    , m_clock(std::move(clock))
    , m_generation(m_store->generation())
{ }

LibraryController::~LibraryController() = default;

// Loads the stored library and puts it in place of the empty one made by the constructor. Edits
// made during the load are merged in before the swap, and the actions waiting in untilLoaded are
// released after it.
QCoro::Task<> LibraryController::init()
{
    QPointer<LibraryController> self(this);
    m_loading = true;
    auto loading = m_store->load();
    LocalLibrary loaded = co_await loading;
    if (!self)
        co_return;
    carryOverEdits(loaded, *m_library);
    // A claim made during the load counts only when the stored library has no account yet; an
    // account already stored is kept.
    const bool claimed = !loaded.accountId && m_claim;
    if (claimed)
        loaded.accountId = m_claim;
    m_library = std::make_shared<LocalLibrary>(std::move(loaded));
    m_generation = m_store->generation();
    // Has to be cleared before loadFinished is emitted and before saveQuietly is called, since
    // untilLoaded would otherwise wait for a signal that has already passed.
    m_loading = false;
    m_sortedValid = false;
    m_unpublished = LibraryChangeSet{};
    // The whole library object was exchanged, so single changes mean nothing to listeners: the
    // reset flag tells them to start over.
    m_unpublished.reset = true;
    notifyListeners();
    Q_EMIT loadFinished();
    if (claimed) {
        auto saving = saveQuietly(); // the library says whose it is from now on
        co_await saving;
    }
}

// The claim is remembered as well as applied, because during a load the current library is about
// to be replaced; init applies it again to the loaded one. An empty id counts as no account.
void LibraryController::claimFor(std::optional<QString> accountId)
{
    if (accountId && accountId->isEmpty())
        accountId.reset();
    m_claim = accountId;
    if (!m_library->accountId)
        m_library->accountId = m_claim;
}

// Touches no member after the wait, as the controller may be gone by then. Callers have to check
// their own QPointer before going on.
QCoro::Task<> LibraryController::untilLoaded()
{
    if (m_loading) {
        auto loaded = qCoro(this, &LibraryController::loadFinished);
        co_await loaded;
    }
}

// False once the store has moved on from the generation this controller loaded, for instance after
// a wipe. It is asked before files of the store are deleted and before each sync pass.
bool LibraryController::storeCurrent() const
{
    return m_store->isOpen(m_generation);
}

void LibraryController::dispose()
{
    // From here on notifications, queued publishing and poll timers are all suppressed, and a
    // running sync loop does not begin another pass.
    m_disposed = true;
    m_rerun = false;
    stopAutoSync();
    // The session ends with the controller: a pass still running stops at its next request, and
    // nothing of this session is sent with whatever session comes next.
    m_api->close();
}

// Sends two signals at different rates: changed() at once for each call, libraryChanged() once per
// batch through a queued call. Three calls in one event-loop turn give three changed() and one
// libraryChanged().
void LibraryController::notifyListeners()
{
    if (m_disposed)
        return;
    Q_EMIT changed();
    if (!m_publishScheduled) {
        m_publishScheduled = true;
        QMetaObject::invokeMethod(this, &LibraryController::publishChanges, Qt::QueuedConnection);
    }
}

void LibraryController::publishChanges()
{
    // Cleared before the signal goes out, so that a listener which changes the library again gets
    // a new publication scheduled.
    m_publishScheduled = false;
    if (m_disposed)
        return;
    absorbJournal();
    // Taken out before emitting: what listeners change meanwhile belongs to the next batch. The
    // set can be empty, when something notified without recording a change.
    const LibraryChangeSet changes = std::exchange(m_unpublished, LibraryChangeSet{});
    Q_EMIT libraryChanged(changes);
}

// Applies outstanding changes first, so a caller sees its own edit at once, even before
// libraryChanged() has been sent.
QList<LocalArticlePtr> LibraryController::articles() const
{
    absorbJournal();
    return m_sorted;
}

// Empties the library's journal into two places: the sorted list, and the set waiting to be
// published. Without the second, a call to articles() between a change and its publication would
// swallow the change for the listeners.
void LibraryController::absorbJournal() const
{
    LibraryChangeSet &journal = m_library->journal;
    if (journal.isEmpty() && m_sortedValid)
        return;
    applyToSorted(journal);
    m_unpublished.merge(journal);
    journal = LibraryChangeSet{};
}

// Updates the sorted list entry by entry instead of sorting it anew for each change. m_sortedAt
// remembers the creation time under which each id was placed, because an entry's meta can be
// overwritten in place and its current time may no longer lead to its position.
void LibraryController::applyToSorted(const LibraryChangeSet &changes) const
{
    const auto rebuild = [this] {
        m_sorted = m_library->sorted();
        m_sortedAt.clear();
        m_sortedAt.reserve(m_sorted.size());
        for (const LocalArticlePtr &entry : std::as_const(m_sorted))
            m_sortedAt.insert(entry->meta.id, entry->meta.createdAt);
        m_sortedValid = true;
    };
    if (!m_sortedValid || changes.reset)
        return rebuild();
    // The place of the entry placed with `createdAt` and `id`; size() when it is not there.
    const auto find = [this](qint64 createdAt, const QString &id) -> qsizetype {
        // A binary search, so the list must be ordered by newerFirst. The nullptr is a dummy
        // value: the key looked for is captured by the comparison.
        const auto at = std::lower_bound(
            m_sorted.cbegin(), m_sorted.cend(), nullptr, [&](const LocalArticlePtr &entry, std::nullptr_t) {
                return newerFirst(entry->meta.createdAt, entry->meta.id, createdAt, id);
            });
        return at != m_sorted.cend() && (*at)->meta.id == id ? at - m_sorted.cbegin() : m_sorted.size();
    };
    const auto take = [&](const QString &id) {
        const auto placed = m_sortedAt.constFind(id);
        if (placed == m_sortedAt.cend())
            return;
        const qsizetype at = find(*placed, id);
        // If the search misses, the entry stays in the list. The list then ends up longer than the
        // library, and the size check at the end rebuilds it.
        if (at < m_sorted.size())
            m_sorted.removeAt(at);
        m_sortedAt.erase(placed);
    };
    // An id that is no longer in the library is skipped, as when an article was added and removed
    // within one batch.
    const auto place = [&](const QString &id) {
        const LocalArticlePtr entry = m_library->articles.value(id);
        if (!entry)
            return;
        const auto at = std::lower_bound(m_sorted.begin(), m_sorted.end(), entry,
            [](const LocalArticlePtr &a, const LocalArticlePtr &b) { return newerFirst(a, b); });
        m_sorted.insert(at - m_sorted.begin(), entry);
        m_sortedAt.insert(id, entry->meta.createdAt);
    };
    for (const QString &id : changes.removed)
        take(id);
    for (const QString &id : changes.changed) {
        const LocalArticlePtr entry = m_library->articles.value(id);
        const auto placed = m_sortedAt.constFind(id);
        // With an unchanged creation time the position stays right, so the pointer is replaced
        // where it is. With a new time the entry is taken out and inserted again.
        if (entry && placed != m_sortedAt.cend() && *placed == entry->meta.createdAt) {
            const qsizetype at = find(*placed, id);
            if (at < m_sorted.size()) {
                m_sorted[at] = entry; // the same entry, or its replacement under the same id
                continue;
            }
        }
        take(id);
        place(id);
    }
    for (const QString &id : changes.added) {
        // Takes out an earlier placing of the same id first, so that an addition recorded twice
        // does not list the article twice.
        take(id);
        place(id);
    }
    // A change made without being recorded would leave the view wrong: start again from the library.
    if (m_sorted.size() != m_library->articles.size())
        rebuild();
}

bool LibraryController::isOnShelf(const std::optional<QString> &doi) const
{
    const QString wanted = normalizeDoi(doi.value_or(QString()));
    // Without this, an empty DOI would match any article whose own DOI is an empty string.
    if (wanted.isEmpty())
        return false;
    for (const auto &[id, entry] : m_library->articles) {
        const SharedJson &csl = entry->meta.csl;
        if (csl.isNull() || !csl.get().is_object())
            continue;
        const Json *value = json::present(csl.get(), "DOI");
        if (!value)
            continue;
        // A DOI that is not stored as a string is compared through its JSON text.
        const QString text
            = value->is_string() ? json::toQString(value->get<std::string>()) : QString::fromUtf8(json::dump(*value));
        if (normalizeDoi(text) == wanted)
            return true;
    }
    return false;
}

// ---- Sync runs -------------------------------------------------------------------------------

QCoro::Task<> LibraryController::sync()
{
    // m_syncing marks the run in progress. Calls made during it set a flag instead of queueing, so
    // five calls in one pass lead to one more pass, and all five callers wait for the end of the
    // run.
    if (!m_syncing) {
        m_syncing = std::make_shared<SyncRun>();
        // The run starts here and goes on whether or not anybody waits for it.
        loop(m_syncing);
        if (m_syncing)
            notifyListeners();
    } else {
        m_rerun = true;
    }
    // A run that ended synchronously (it cannot, a pass always waits) is still answered.
    std::shared_ptr<SyncRun> run = m_syncing;
    if (run) {
        auto ended = SyncRun::wait(std::move(run));
        co_await ended;
    }
}

void LibraryController::startSync()
{
    sync(); // the answer is dropped: the run continues and its errors end only the run
}

// Runs passes until none was asked for during the last one, then releases the waiters. An
// exception ends the run and is handed to them through finish.
QCoro::Task<> LibraryController::loop(std::shared_ptr<SyncRun> run)
{
    QPointer<LibraryController> self(this);
    // Kept for the whole run so that a controller destroyed meanwhile leaves a pass that still
    // has its service and library.
    const std::shared_ptr<SyncService> service = m_syncService;
    std::exception_ptr error;
    try {
        do {
            // Cleared before the pass, not after it: a request that arrives while the pass is
            // under way sets it again and is not lost.
            m_rerun = false;
            // A pass runs on the loaded library only, and only while the store is still the one
            // this controller loaded (a wipe ends this session's passes for good).
            auto loaded = untilLoaded();
            co_await loaded;
            if (!self || m_disposed || !storeCurrent())
                break;
            // A shared pointer of its own keeps this library alive for the pass, even if the
            // controller is destroyed meanwhile.
            const std::shared_ptr<LocalLibrary> library = m_library;
            // Named first: g++ 12 destroys a temporary converted inside a co_await expression twice.
            const SyncService::Notify notify = [self] {
                if (self)
                    self->notifyListeners();
            };
            auto pass = service->sync(library, notify);
            const SyncOutcome outcome = co_await std::move(pass);
            if (!self)
                break;
            m_lastOutcome = outcome;
            notifyListeners();
        } while (m_rerun && !m_disposed);
    } catch (...) {
        error = std::current_exception();
    }
    // m_syncing is reset before finish resumes the waiters, so one that calls sync() again starts
    // a new run instead of joining the ended one. finish itself is called even when the controller
    // is gone, or its waiters would stay suspended.
    if (self && m_syncing == run) {
        m_syncing.reset();
        schedulePendingPoll();
        notifyListeners();
    }
    run->finish(error);
}

// Called at the end of each run. While articles are queued or converting it arms a one-shot timer,
// whose sync ends here again; the chain stops when nothing is pending, the last outcome was not
// ok, or auto-sync is off.
void LibraryController::schedulePendingPoll()
{
    if (!m_autoSyncTimer || m_disposed || m_lastOutcome != SyncOutcome::ok) {
        if (m_pendingPollTimer)
            m_pendingPollTimer->stop();
        return;
    }
    const qint64 now = m_clock();
    QHash<QString, qint64> pending;
    qint64 newest = 0;
    for (const auto &[id, entry] : m_library->articles) {
        if (entry->meta.status != ArticleStatus::queued && entry->meta.status != ArticleStatus::converting)
            continue;
        // Keeps the time an article was first seen pending and uses the present for a new one.
        // Building a new map drops the articles that are done.
        const qint64 since = m_pendingSince.value(id, now);
        pending.insert(id, since);
        newest = std::max(newest, since);
    }
    m_pendingSince = std::move(pending);
    if (m_pendingSince.isEmpty()) {
        if (m_pendingPollTimer)
            m_pendingPollTimer->stop();
        return;
    }
    if (!m_pendingPollTimer) {
        m_pendingPollTimer = new QTimer(this);
        m_pendingPollTimer->setSingleShot(true);
        connect(m_pendingPollTimer, &QTimer::timeout, this, &LibraryController::startSync);
    }
    // The most recent arrival decides. If the limit were ten minutes, articles pending for 30 and
    // for 2 minutes would still be polled at the normal pace; once the newest has waited ten, the
    // slow interval applies.
    const bool backedOff = now - newest >= pendingBackOffAfter.count();
    m_pendingPollTimer->start(backedOff ? m_pendingSlowPollInterval : m_pendingPollInterval);
}

// Gives the full interval the timer was started with, not the time left; none when no poll is
// scheduled.
std::optional<std::chrono::milliseconds> LibraryController::pendingPollDelay() const
{
    if (!m_pendingPollTimer || !m_pendingPollTimer->isActive())
        return std::nullopt;
    return std::chrono::milliseconds(m_pendingPollTimer->interval());
}

void LibraryController::startAutoSync()
{
    if (m_disposed)
        return;
    // Removes an earlier timer first, so calling this twice does not leave two of them running.
    stopAutoSync();
    startSync();
    m_autoSyncTimer = new QTimer(this);
    m_autoSyncTimer->setInterval(m_autoSyncInterval);
    connect(m_autoSyncTimer, &QTimer::timeout, this, &LibraryController::startSync);
    m_autoSyncTimer->start();
}

// The poll timer is stopped and kept for reuse, while the auto-sync timer is dropped: its null
// pointer is how schedulePendingPoll knows that auto-sync is off.
void LibraryController::stopAutoSync()
{
    if (m_pendingPollTimer)
        m_pendingPollTimer->stop();
    if (!m_autoSyncTimer)
        return;
    m_autoSyncTimer->stop();
    // Deletion is deferred because the timer's own timeout signal may still be on the call stack.
    m_autoSyncTimer->deleteLater();
    m_autoSyncTimer = nullptr;
}

// Waits for the load, otherwise the empty starting library could be written over the stored one. A
// StoreError is logged and goes no further, so callers continue as after a successful save.
QCoro::Task<> LibraryController::saveQuietly()
{
    QPointer<LibraryController> self(this);
    auto loaded = untilLoaded();
    co_await loaded;
    if (!self)
        co_return;
    try {
        auto saving = m_store->save(*m_library, m_generation);
        co_await saving;
    } catch (const StoreError &e) {
        qWarning("velmo: library not saved (the next save carries the change): %s", e.what());
    }
}

QCoro::Task<> LibraryController::persistAndSync()
{
    QPointer<LibraryController> self(this);
    // Notifies before saving, so that screens show the edit without waiting for the disk. The sync
    // starts even when the save failed.
    notifyListeners();
    auto saving = saveQuietly();
    co_await saving;
    if (self)
        startSync();
}

// ---- Local actions ----------------------------------------------------------------------------

std::optional<LibraryController::Duplicate> LibraryController::sameFile(const QString &sha256) const
{
    if (sha256.isEmpty())
        return std::nullopt;
    for (const auto &[id, entry] : m_library->articles)
        if (entry->pdfSha256() == sha256)
            return Duplicate{{}, id};
    for (const PendingUpload &upload : m_library->uploads)
        if (upload.sha256 == sha256)
            return Duplicate{{upload.path, upload.filename}, std::nullopt};
    return std::nullopt;
}

// Stages a copy of each file and sorts it into accepted, rejected or duplicate. Accepted uploads
// are listed at once, so when one call holds the same file twice, the second is found among the
// uploads and reported as a duplicate.
QCoro::Task<LibraryController::ImportResult> LibraryController::importFiles(QList<FilePair> files)
{
    QPointer<LibraryController> self(this);
    auto loaded = untilLoaded();
    co_await loaded;
    if (!self)
        co_return ImportResult{files, {}};
    const std::shared_ptr<LocalLibrary> library = m_library;
    ImportResult result;
    bool staged = false;
    for (const FilePair &file : files) {
        std::optional<PendingUpload> upload;
        try {
            // Named: g++ 12 mishandles a task temporary inside a co_await expression.
            auto staging = m_store->stageUpload(file.first, file.second);
            upload = co_await staging;
        } catch (const StoreError &e) {
            qWarning("velmo: cannot stage %s: %s", qPrintable(file.first), e.what());
        }
        if (!self)
            co_return result;
        if (!upload) {
            result.rejected.append(file);
            continue;
        }
        // The digest comes with the copy; a file already here leaves no second copy behind.
        const std::optional<Duplicate> same = sameFile(upload->sha256.value_or(QString()));
        if (same) {
            QFile::remove(upload->path);
            // Reports the file just offered, not the earlier one that sameFile found, together
            // with the article it matches.
            result.duplicates.append(Duplicate{file, same->articleId});
            continue;
        }
        library->uploads.append(*upload);
        library->noteUploadsChanged();
        staged = true;
    }
    notifyListeners();
    // With nothing staged the library is unchanged, so there is nothing to save or send.
    if (staged) {
        auto saving = saveQuietly();
        co_await saving;
        if (self)
            startSync();
    }
    co_return result;
}

// Takes the upload by value, since the coroutine may outlive the caller's copy. The journal gets
// an entry only if the upload was still listed.
QCoro::Task<> LibraryController::dismissUpload(PendingUpload upload)
{
    QPointer<LibraryController> self(this);
    auto loaded = untilLoaded();
    co_await loaded;
    if (!self)
        co_return;
    if (m_library->uploads.removeOne(upload))
        m_library->noteUploadsChanged();
    notifyListeners();
    // Once the store has moved on, its files no longer belong to this session and are left alone.
    if (storeCurrent())
        QFile::remove(upload.path);
    auto saving = saveQuietly();
    co_await saving;
}

QCoro::Task<> LibraryController::setReadingState(QString id, ReadingState state)
{
    QPointer<LibraryController> self(this);
    auto loaded = untilLoaded();
    co_await loaded;
    if (!self)
        co_return;
    // Looked up after the wait, because the load replaces the library and its entries.
    const LocalArticlePtr entry = byId(id);
    if (!entry)
        co_return;
    entry->mark = ReadingMark{state, m_clock(), false};
    entry->markDirty = true;
    m_library->noteChanged(id);
    notifyListeners();
    auto saving = saveQuietly();
    co_await saving;
    if (self)
        startSync();
}

// Saves without starting a sync, unlike setReadingState; progress is reported during reading, and
// endReading starts the sync afterwards.
QCoro::Task<> LibraryController::saveProgress(QString id, Progress progress)
{
    QPointer<LibraryController> self(this);
    auto loaded = untilLoaded();
    co_await loaded;
    if (!self)
        co_return;
    const LocalArticlePtr entry = byId(id);
    if (!entry)
        co_return;
    // Read before the new progress is stored, as advanceMark needs the state the article was in
    // until now. If it returns nothing, the existing mark stays as it is.
    const ReadingState old = entry->currentState();
    entry->progress = progress;
    entry->progressDirty = true;
    const std::optional<ReadingMark> mark = advanceMark(old, progress);
    if (mark) {
        entry->mark = mark;
        entry->markDirty = true;
    }
    m_library->noteChanged(id);
    notifyListeners();
    auto saving = saveQuietly();
    co_await saving;
}

// Does not wait for the load: an id added during it is carried over by carryOverEdits.
void LibraryController::beginReading(const QString &id)
{
    m_library->openIds.insert(id);
}

void LibraryController::endReading(const QString &id)
{
    // Removed before the sync starts, so that the pass no longer finds the article among the open
    // ones.
    m_library->openIds.remove(id);
    startSync();
}

QCoro::Task<> LibraryController::discardTranslation(QString id)
{
    QPointer<LibraryController> self(this);
    auto loaded = untilLoaded();
    co_await loaded;
    if (!self || !storeCurrent())
        co_return;
    QFile::remove(m_store->translationFile(id));
    const LocalArticlePtr entry = byId(id);
    if (entry) {
        // Forgetting the time makes the local copy count as outdated: refreshArticle compares it
        // with the server's time and syncs when the two differ.
        entry->downloadedTranslatedAt.reset();
        m_library->noteChanged(id);
    }
    auto saving = saveQuietly();
    co_await saving;
}

QCoro::Task<> LibraryController::refreshArticle(QString id)
{
    QPointer<LibraryController> self(this);
    std::optional<Article> article;
    try {
        auto fetching = m_api->getArticle(id);
        article = co_await fetching;
    } catch (const ApiException &) {
        co_return; // a background refresh: the next pass brings the article anyway
    }
    if (!self)
        co_return;
    auto loaded = untilLoaded();
    co_await loaded;
    if (!self)
        co_return;
    const LocalArticlePtr entry = byId(id);
    if (!entry)
        co_return;
    // Compared before the meta is overwritten, as the old translation state is lost with the next
    // line.
    const bool becameReady = article->translation.isReady() && !entry->meta.translation.isReady();
    entry->meta = *article;
    m_library->noteChanged(id);
    auto saving = saveQuietly();
    co_await saving;
    if (!self)
        co_return;
    notifyListeners();
    const TranslationInfo &translation = entry->meta.translation;
    // A sync is needed when the translation has just become ready, or when the downloaded copy
    // dates from another translation. If neither holds, the local file is current and no pass is
    // started.
    if (translation.isReady() && (becameReady || entry->downloadedTranslatedAt != translation.translatedAt)) {
        try {
            auto syncing = sync();
            co_await syncing;
        } catch (const ApiException &) { }
    }
}

// ---- Server actions ---------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> LibraryController::deleteArticle(QString id)
{
    QPointer<LibraryController> self(this);
    std::optional<QString> code;
    try {
        auto deleting = m_api->deleteArticle(id);
        co_await deleting;
    } catch (const ApiException &e) {
        if (e.status() != 404) // already gone on the server
            code = onlineCode(e);
    }
    if (code || !self)
        co_return code;
    auto loaded = untilLoaded();
    co_await loaded;
    if (!self)
        co_return std::nullopt;
    LocalLibrary &library = *m_library;
    library.removeArticle(id);
    library.deletedIds.insert(id);
    // Copies the highlights of the other articles into a new map and swaps it in. Excerpts are not
    // touched, so works keep what was quoted from the deleted article.
    OrderedMap<QString, Highlight> kept;
    for (const auto &[key, highlight] : library.highlights)
        if (highlight.articleId != id)
            kept.insert(key, highlight);
    library.highlights = std::move(kept);
    // The highlights were replaced directly, so the journal has to be told that annotations
    // changed.
    library.journal.annotations = true;
    if (storeCurrent()) {
        try {
            auto removing = m_store->deleteArticleFiles(id);
            co_await removing;
        } catch (const StoreError &e) {
            qWarning("velmo: %s", e.what());
        }
    }
    if (!self)
        co_return std::nullopt;
    auto saving = saveQuietly();
    co_await saving;
    if (self)
        notifyListeners();
    co_return std::nullopt;
}

// The common ending of the server actions that answer with an article: waits for the given call,
// copies the answer into the local entry, saves and notifies. No value means success, also when
// the controller is gone or the article is not held locally; a failed call returns a code.
QCoro::Task<std::optional<QString>> LibraryController::adoptServerArticle(
    QString id, QCoro::Task<Article> call, bool thenSync)
{
    QPointer<LibraryController> self(this);
    std::optional<Article> article;
    try {
        Article answer = co_await call;
        article = std::move(answer);
    } catch (const ApiException &e) {
        co_return onlineCode(e);
    }
    if (!self)
        co_return std::nullopt;
    auto loaded = untilLoaded();
    co_await loaded;
    if (!self)
        co_return std::nullopt;
    const LocalArticlePtr entry = byId(id);
    if (entry) {
        // Overwrites the meta inside the shared entry, so local data beside it, such as progress
        // and marks, is kept.
        entry->meta = *article;
        m_library->noteChanged(id);
    }
    auto saving = saveQuietly();
    co_await saving;
    if (!self)
        co_return std::nullopt;
    if (thenSync)
        startSync();
    notifyListeners();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> LibraryController::reconvert(QString id)
{
    // The request is made in a statement of its own, before the id is moved from. The sync that
    // follows arms the poll timer at its end if the article is queued again.
    QCoro::Task<Article> call = m_api->reconvert(id);
    return adoptServerArticle(std::move(id), std::move(call), true);
}

QCoro::Task<std::optional<QString>> LibraryController::requestTranslation(QString id)
{
    QCoro::Task<Article> call = m_api->requestTranslation(id);
    return adoptServerArticle(std::move(id), std::move(call), false);
}

// The local entry is not edited ahead: it takes the article the server answers with, so a refused
// change leaves nothing to undo.
QCoro::Task<std::optional<QString>> LibraryController::updateCsl(QString id, Json csl)
{
    QCoro::Task<Article> call = m_api->putCsl(id, std::move(csl));
    return adoptServerArticle(std::move(id), std::move(call), false);
}

QCoro::Task<std::optional<QString>> LibraryController::importFromUrl(QString pdfUrl)
{
    QPointer<LibraryController> self(this);
    std::optional<UploadResult> result;
    try {
        auto importing = m_api->importFromUrl(std::move(pdfUrl));
        result = co_await importing;
    } catch (const ApiException &e) {
        co_return onlineCode(e);
    }
    if (!self)
        co_return std::nullopt;
    auto loaded = untilLoaded();
    co_await loaded;
    if (!self)
        co_return std::nullopt;
    // The answer may name an article that is already here; its entry is then kept, with its local
    // progress and marks, instead of being replaced by a bare one.
    if (!m_library->articles.contains(result->article.id))
        m_library->addArticle(std::make_shared<LocalArticle>(result->article));
    auto saving = saveQuietly();
    co_await saving;
    if (!self)
        co_return std::nullopt;
    startSync();
    notifyListeners();
    co_return std::nullopt;
}

} // namespace velmo
