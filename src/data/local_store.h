#pragma once

// The library on disk: "library.json" written atomically and strictly in call order, one
// directory per article, and the upload area.

#include "data/clock.h"
#include "data/local_library.h"

#include <QCoroTask>
#include <QString>
#include <QThreadPool>

#include <atomic>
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

    // Reads the library (reopening a closed store). An unreadable file is set aside as
    // "library.json.corrupt" and an empty library is answered.
    QCoro::Task<LocalLibrary> load();
    // Queues a write of `library` as it is now; finishes when that write is on disk.
    // Throws StoreError when this write fails; later writes still run.
    QCoro::Task<> save(const LocalLibrary &library);
    // Closes the store at once and deletes the root directory (five attempts).
    QCoro::Task<> clear();
    // Copies `file` into the upload area under a fresh name.
    QCoro::Task<PendingUpload> stageUpload(const QString &file, const QString &filename);
    // Deletes the article's directory, if any.
    QCoro::Task<> deleteArticleFiles(const QString &id);

    [[nodiscard]] QString libraryFile() const;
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
};

} // namespace velmo
