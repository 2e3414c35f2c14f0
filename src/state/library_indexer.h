#pragma once

// LibraryIndexer: keeps the full-text index (LibraryIndex, in the store's indexFile()) in step with
// one library controller. Each change set becomes a job on a worker thread (the UI thread only
// copies the changed entries); the loaded library is compared with the index as a whole, in chunks,
// so searches (which go ahead of waiting jobs) are answered while a large index is being built.
// Nothing is written once the store has been wiped since the indexer started.

#include "state/library_index.h"

#include <QCoroTask>
#include <QObject>
#include <QThreadPool>

#include <memory>

namespace velmo {

class LibraryController;
class LocalStore;

class LibraryIndexer : public QObject
{
    Q_OBJECT

public:
    // Articles per job while the whole library is compared with the index.
    static constexpr int chunkSize = 25;

    LibraryIndexer(LibraryController &library, std::shared_ptr<LocalStore> store, QObject *parent = nullptr);
    ~LibraryIndexer() override;

    [[nodiscard]] QCoro::Task<IndexResults> search(QString typed, int maxHits = 50);
    // Answers once every job queued before it has run.
    [[nodiscard]] QCoro::Task<> idle();

Q_SIGNALS:
    // A job changed the index: a shown result may be out of date.
    void updated();

private:
    struct Worker;
    void applyChanges(const LibraryChangeSet &changes);
    void enqueueAll();
    // `opens`: the job opens the index itself; others run only while it is open.
    void enqueue(std::function<bool(Worker &)> job, bool opens = false);

    LibraryController &m_library;
    std::shared_ptr<Worker> m_worker;
    QThreadPool m_pool;
};

} // namespace velmo
