#pragma once

// LibraryController: owns the in-memory library of one signed-in session and is the only way the
// screens change it. Every change emits changed() at once and, once per turn of the event loop,
// libraryChanged() with what changed since the last one (article ids added, removed and changed,
// uploads): list views apply that instead of rebuilding. The newest-first view of the articles is
// kept up to date entry by entry. It runs the sync
// passes one at a time (a request during a pass makes the running one do exactly one more pass),
// requests a pass every 30 seconds while automatic sync is on - every 2 seconds while an article
// is queued or converting, every 10 once each has been waiting a minute - and offers the user's
// actions on articles. Actions that need the server answer a short error code instead of failing:
// "needs_connection", "invalid_session" or the server's own code.

#include "data/clock.h"
#include "data/local_library.h"
#include "data/sync_service.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velmo {

class ApiClient;
class LocalStore;

// The answer of a DOI written in any of its usual forms: trimmed, lower case, without one leading
// "https://doi.org/", "http://doi.org/", "http://dx.doi.org/" or "doi:".
[[nodiscard]] QString normalizeDoi(const QString &doi);

// One sync run (one or more passes). Every caller of sync() during the run waits for its end.
class SyncRun
{
public:
    [[nodiscard]] bool finished() const { return m_finished; }
    // Ends the run and resumes everyone waiting for it, in the order they began to wait.
    void finish(std::exception_ptr error);
    // Waits for the end of the run; rethrows the error that ended it.
    [[nodiscard]] static QCoro::Task<> wait(std::shared_ptr<SyncRun> run);

private:
    struct Awaiter;

    bool m_finished = false;
    std::exception_ptr m_error;
    std::vector<std::coroutine_handle<>> m_waiters;
};

class LibraryController : public QObject
{
    Q_OBJECT

public:
    // A file to import and the name it is shown and uploaded under.
    using FilePair = std::pair<QString, QString>;
    // A file whose bytes are already in the library: the article it matches, or none when it
    // matches an upload still waiting to be sent.
    struct Duplicate
    {
        FilePair file;
        std::optional<QString> articleId;
        friend bool operator==(const Duplicate &, const Duplicate &) = default;
    };
    struct ImportResult
    {
        QList<FilePair> rejected; // could not be staged
        QList<Duplicate> duplicates; // not staged again
    };

    static constexpr std::chrono::milliseconds defaultAutoSyncInterval{30000};
    // While automatic sync is on and an article waits for its conversion: a pass this long after
    // the last one ended, and the slower one once every waiting article was first seen waiting
    // longer than pendingBackOffAfter ago (by the controller's clock).
    static constexpr std::chrono::milliseconds defaultPendingPollInterval{2000};
    static constexpr std::chrono::milliseconds defaultPendingSlowPollInterval{10000};
    static constexpr std::chrono::milliseconds pendingBackOffAfter{60000};

    LibraryController(std::shared_ptr<ApiClient> api, std::shared_ptr<LocalStore> store, Clock clock = systemClock(),
        QObject *parent = nullptr);
    ~LibraryController() override;

    // Loads the stored library (reopening a store closed by an earlier sign-out) and notifies.
    // Until it has, imports and saves wait for it: what they change must land in the loaded library,
    // and a save of the empty one would overwrite the file being loaded.
    QCoro::Task<> init();
    [[nodiscard]] bool loading() const { return m_loading; }
    // The account the library is for when its file records none yet (the one last signed in); it
    // is recorded with the library, and sync passes then send nothing with another account's session.
    void claimFor(std::optional<QString> accountId);
    // Silences notifications and automatic sync, drops a requested extra pass and closes the
    // session's client, so a run in progress stops at its next request and ends silently.
    void dispose();
    [[nodiscard]] bool disposed() const { return m_disposed; }

    // Getters and queries.
    // Newest first (newerFirst). The list is shared, not copied, until the library changes.
    [[nodiscard]] QList<LocalArticlePtr> articles() const;
    [[nodiscard]] QList<PendingUpload> uploads() const { return m_library->uploads; }
    [[nodiscard]] LocalArticlePtr byId(const QString &id) const { return m_library->articles.value(id); }
    // Whether an article whose record carries this DOI (in any usual spelling) is in the library.
    [[nodiscard]] bool isOnShelf(const std::optional<QString> &doi) const;
    [[nodiscard]] std::optional<SyncOutcome> lastOutcome() const { return m_lastOutcome; }
    [[nodiscard]] bool syncing() const { return m_syncing != nullptr; }
    [[nodiscard]] bool autoSyncActive() const { return m_autoSyncTimer != nullptr; }

    // The library itself, for the annotations controller (which edits its annotation maps).
    [[nodiscard]] LocalLibrary &library() { return *m_library; }
    [[nodiscard]] const LocalLibrary &library() const { return *m_library; }
    [[nodiscard]] const LocalStore &store() const { return *m_store; }
    [[nodiscard]] const Clock &clock() const { return m_clock; }
    // The server client, for requests that change nothing in the library (a work's export).
    [[nodiscard]] std::shared_ptr<ApiClient> api() const { return m_api; }

    // Sync. sync() starts a run, or asks the running one for one more pass; the answer ends when
    // the run ends (and rethrows an error that ended it). Dropping the answer does not stop the run.
    QCoro::Task<> sync();
    void startAutoSync();
    void stopAutoSync();
    void setAutoSyncInterval(std::chrono::milliseconds interval) { m_autoSyncInterval = interval; }
    void setPendingPollIntervals(std::chrono::milliseconds fast, std::chrono::milliseconds slow)
    {
        m_pendingPollInterval = fast;
        m_pendingSlowPollInterval = slow;
    }
    // The delay of the next pass asked for because an article waits for its conversion; none when
    // no such pass is due.
    [[nodiscard]] std::optional<std::chrono::milliseconds> pendingPollDelay() const;
    // Notifies, saves (a disk failure is ignored: the next save carries the change), then starts a
    // sync without waiting for it.
    QCoro::Task<> persistAndSync();
    void notifyListeners();

    // Local actions.
    // Stages each file for upload, except files whose bytes (SHA-256) an article or a staged upload
    // already has; answers those and the pairs that could not be staged.
    QCoro::Task<ImportResult> importFiles(QList<FilePair> files);
    // The article whose PDF has this SHA-256 (its id), else an upload staged with it (none).
    [[nodiscard]] std::optional<Duplicate> sameFile(const QString &sha256) const;
    QCoro::Task<> dismissUpload(PendingUpload upload);
    QCoro::Task<> setReadingState(QString id, ReadingState state);
    QCoro::Task<> saveProgress(QString id, Progress progress);
    void beginReading(const QString &id);
    void endReading(const QString &id);
    QCoro::Task<> discardTranslation(QString id);
    QCoro::Task<> refreshArticle(QString id);

    // Server actions: none on success, else an error code.
    QCoro::Task<std::optional<QString>> deleteArticle(QString id);
    QCoro::Task<std::optional<QString>> reconvert(QString id);
    QCoro::Task<std::optional<QString>> requestTranslation(QString id);
    QCoro::Task<std::optional<QString>> updateCsl(QString id, Json csl);
    QCoro::Task<std::optional<QString>> importFromUrl(QString pdfUrl);

Q_SIGNALS:
    // At every change, before the action that made it returns.
    void changed();
    // Once per turn of the event loop after one or more changes: what changed since the last one.
    // Also emitted, with an empty set, when only the sync state (syncing, lastOutcome) changed.
    void libraryChanged(const velmo::LibraryChangeSet &changes);
    // init() has replaced the library with the stored one.
    void loadFinished();

private:
    // Moves the library's journal into the unpublished changes and the sorted view.
    void absorbJournal() const;
    void applyToSorted(const LibraryChangeSet &changes) const;
    void publishChanges();
    QCoro::Task<> loop(std::shared_ptr<SyncRun> run);
    // Saves the library, ignoring a disk failure; nothing once the store was wiped since init().
    QCoro::Task<> saveQuietly();
    // The store is open in the generation this controller loaded: its files are this session's.
    [[nodiscard]] bool storeCurrent() const;
    // Answers once init() has loaded the library (at once when no load is running).
    QCoro::Task<> untilLoaded();
    // Stores the server's new copy of an article answered by `call`, saves, notifies and, when asked,
    // syncs; answers an error code when the call fails.
    QCoro::Task<std::optional<QString>> adoptServerArticle(QString id, QCoro::Task<Article> call, bool thenSync);
    void startSync();
    // After a run: while automatic sync is on and the last pass reached the server, a pass soon for
    // articles still queued or converting.
    void schedulePendingPoll();

    std::shared_ptr<ApiClient> m_api;
    std::shared_ptr<LocalStore> m_store;
    std::shared_ptr<SyncService> m_syncService;
    std::shared_ptr<LocalLibrary> m_library;
    Clock m_clock;
    std::optional<SyncOutcome> m_lastOutcome;
    std::shared_ptr<SyncRun> m_syncing;
    bool m_rerun = false;
    QTimer *m_autoSyncTimer = nullptr;
    std::chrono::milliseconds m_autoSyncInterval = defaultAutoSyncInterval;
    QTimer *m_pendingPollTimer = nullptr;
    std::chrono::milliseconds m_pendingPollInterval = defaultPendingPollInterval;
    std::chrono::milliseconds m_pendingSlowPollInterval = defaultPendingSlowPollInterval;
    // Articles waiting for their conversion, with when each was first seen waiting.
    QHash<QString, qint64> m_pendingSince;
    bool m_disposed = false;
    bool m_loading = false;
    std::optional<QString> m_claim;
    // The store generation of the library this controller holds (set by init()).
    quint64 m_generation = 0;
    bool m_publishScheduled = false;
    // The sorted view and each entry's createdAt as placed there (to find it again when it changes).
    mutable QList<LocalArticlePtr> m_sorted;
    mutable QHash<QString, qint64> m_sortedAt;
    mutable bool m_sortedValid = false;
    mutable LibraryChangeSet m_unpublished;
};

} // namespace velmo
