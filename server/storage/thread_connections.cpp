#include "storage/thread_connections.h"

#include "storage/storage.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <atomic>

namespace velmo::server {

namespace {

std::atomic<quint64> nextSerial{1};

quint64 threadSerial()
{
    thread_local const quint64 serial = nextSerial++;
    return serial;
}

// The calling thread's last connection, so that the common case takes no lock.
struct LastUsed
{
    quint64 store = 0;
    QSqlDatabase *db = nullptr;
};
thread_local LastUsed lastUsed;

} // namespace

ThreadConnections::ThreadConnections(const QString &path)
    : m_path(path)
    , m_serial(nextSerial++)
{
    (void)current();
}

ThreadConnections::~ThreadConnections()
{
    if (lastUsed.store == m_serial)
        lastUsed = {};
    for (auto &[thread, db] : m_byThread)
        db.close();
    m_byThread.clear();
    for (const QString &name : std::as_const(m_names))
        QSqlDatabase::removeDatabase(name);
}

QSqlDatabase &ThreadConnections::current()
{
    if (lastUsed.store == m_serial)
        return *lastUsed.db;
    QMutexLocker lock(&m_mutex);
    auto it = m_byThread.find(threadSerial());
    if (it == m_byThread.end())
        it = m_byThread.emplace(threadSerial(), open()).first;
    // Entries are neither removed nor moved while the store lives, so the pointer stays valid.
    lastUsed = {m_serial, &it->second};
    return it->second;
}

int ThreadConnections::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_byThread.size());
}

QSqlDatabase ThreadConnections::open()
{
    const QString name = QStringLiteral("velmo-server-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    m_names.append(name);
    db.setDatabaseName(m_path);
    // Writers of other threads hold the lock for one transaction at most.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        throw StorageError("cannot open the database: " + db.lastError().text().toStdString());
    for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"}) {
        QSqlQuery q(db);
        if (!q.exec(QString::fromLatin1(pragma)))
            throw StorageError("cannot set up the database: " + q.lastError().text().toStdString());
    }
    return db;
}

} // namespace velmo::server
