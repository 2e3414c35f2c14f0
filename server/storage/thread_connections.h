#pragma once

// One SQLite connection per thread to one database file: a QSqlDatabase may only be used by the thread
// that opened it. Converts to the calling thread's connection, opened on its first use.

#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <unordered_map>

namespace velmo::server {

class ThreadConnections
{
public:
    // Opens the calling thread's connection at once; throws StorageError when the file cannot be opened.
    explicit ThreadConnections(const QString &path);
    ~ThreadConnections();
    ThreadConnections(const ThreadConnections &) = delete;
    ThreadConnections &operator=(const ThreadConnections &) = delete;

    [[nodiscard]] QSqlDatabase &current();
    operator QSqlDatabase &() { return current(); } // NOLINT(google-explicit-constructor)
    [[nodiscard]] int count() const;

private:
    QSqlDatabase open();

    const QString m_path;
    const quint64 m_serial; // never reused, unlike an address
    mutable QMutex m_mutex;
    std::unordered_map<quint64, QSqlDatabase> m_byThread; // by thread serial; entries never move
    QStringList m_names;
};

} // namespace velmo::server
