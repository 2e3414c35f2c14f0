#pragma once

// The request log: one line per answered request, appended to a file that is rotated once it passes a
// size (the full file becomes "<name>.1", replacing the one before). Safe to use from any thread.

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QString>

namespace velmo::server {

class RequestLog
{
public:
    // Opens (creates) the file; false from isOpen() with a warning when it cannot be.
    RequestLog(const QString &path, qint64 maxBytes);

    [[nodiscard]] bool isOpen() const { return m_file.isOpen(); }
    [[nodiscard]] QString path() const { return m_path; }
    // Method, path (never the query, which may carry a token), status and milliseconds.
    void write(const QByteArray &method, const QString &path, int status, double ms);

private:
    void rotate();

    const QString m_path;
    const qint64 m_maxBytes;
    QMutex m_mutex;
    QFile m_file;
};

} // namespace velmo::server
