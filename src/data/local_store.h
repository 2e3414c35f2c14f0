#pragma once

// The library on disk: "library.json" written atomically and strictly in call order, one
// directory per article, and the upload area.

#include "data/clock.h"
#include "data/local_library.h"

#include <QCoroTask>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

namespace velmo {

// A file-system failure of a store operation (cannot write, copy or delete).
class StoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class LocalStore
{
public:
    explicit LocalStore(QString root, Clock clock = systemClock());
    ~LocalStore();
    LocalStore(const LocalStore &) = delete;
    LocalStore &operator=(const LocalStore &) = delete;

    [[nodiscard]] const QString &root() const { return m_root; }
    [[nodiscard]] bool closed() const { return m_closed; }
    // Raised by every clear(). Whoever works on one session's library (a sync pass, the library
    // controller) keeps the generation it started under and stops writing once it changes: a later
    // load() reopens the store for the next account, not for them.
    [[nodiscard]] quint64 generation() const { return m_generation->load(); }
    // Open and still in `generation`.
    [[nodiscard]] bool isOpen(quint64 generation) const { return !m_closed && this->generation() == generation; }

    // A sync pass registers while it runs. clear() calls `cancel` at once (it stops the pass's
    // transfers) and deletes the folder only once every pass of an earlier generation has let go,
    // so nothing a pass writes outlives the wipe. Dropping the answer lets go.
    using PassHold = std::shared_ptr<void>;
    [[nodiscard]] PassHold holdForPass(std::function<void()> cancel);

    // Reads the library (reopening a closed store). An unreadable file is set aside as
    // "library.json.corrupt" and an empty library is answered.
    QCoro::Task<LocalLibrary> load();
    // Queues a write of `library` as it is now; finishes when that write is on disk.
    // Throws StoreError when this write fails; later writes still run.
    QCoro::Task<> save(const LocalLibrary &library);
    // The same, but only while the store is open in `generation`; otherwise nothing is written.
    QCoro::Task<> save(const LocalLibrary &library, quint64 generation);
    // Closes the store at once and deletes the root directory (five attempts).
    QCoro::Task<> clear();
    // Copies `file` into the upload area under a fresh name, with the SHA-256 of the bytes copied.
    // A closed store stages nothing (and a copy the wipe overtook is removed): StoreError.
    QCoro::Task<PendingUpload> stageUpload(const QString &file, const QString &filename);
    // Deletes the article's directory, if any.
    QCoro::Task<> deleteArticleFiles(const QString &id);
    // For tests: runs on the copying thread just before stageUpload copies (to let a wipe run first).
    void setBeforeStagingCopy(std::function<void()> hook) { m_beforeStagingCopy = std::move(hook); }

    [[nodiscard]] QString libraryFile() const;
    // The full-text index of the library, beside its folder ("library-index.sqlite"); clear()
    // deletes it with the library.
    [[nodiscard]] QString indexFile() const;
    [[nodiscard]] QString uploadsDir() const;
    [[nodiscard]] QString articleDir(const QString &id) const;
    [[nodiscard]] QString partialArticleDir(const QString &id) const;
    [[nodiscard]] QString contentFile(const QString &id) const;
    [[nodiscard]] QString pdfFile(const QString &id) const;
    [[nodiscard]] QString coverFile(const QString &id) const;
    [[nodiscard]] QString translationFile(const QString &id) const;
    [[nodiscard]] QString assetFile(const QString &id, const QString &name) const;

    // A single path segment for a name that came from outside: normal names stay as they are;
    // names that could leave their folder ("..", "a/b", "") are percent-encoded.
    [[nodiscard]] static QString safeSegment(const QString &name);

private:
    QString m_root;
    Clock m_clock;
    bool m_closed = false;
    // Bumped by every clear(): write steps queued under an older generation write nothing.
    std::shared_ptr<std::atomic<quint64>> m_generation = std::make_shared<std::atomic<quint64>>(0);
    // One thread runs the write chain: steps run in the order they were queued.
    QThreadPool m_writer;
    struct Passes;
    std::shared_ptr<Passes> m_passes;
    std::function<void()> m_beforeStagingCopy;
};

} // namespace velmo
