/*
 * Appends a line per answered request and moves the file aside before it would outgrow its cap.
 * write() builds the line first, then holds the mutex over size check, rotation and flush, so that
 * lines from several threads do not mix. rotate() relies on that lock being held.
 */
#include "http/request_log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace velmo::server {

RequestLog::RequestLog(const QString &path, qint64 maxBytes)
    : m_path(path)
    , m_maxBytes(std::max<qint64>(4096, maxBytes))
    , m_file(path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        qWarning("velmo-server: cannot write the request log %s: %s", qPrintable(path),
                 qPrintable(m_file.errorString()));
}

void RequestLog::write(const QByteArray &method, const QString &path, int status, double ms)
{
    QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1();
    line += ' ' + method + ' ' + path.toUtf8() + ' ' + QByteArray::number(status) + ' '
        + QByteArray::number(ms, 'f', 2) + " ms\n";
    QMutexLocker lock(&m_mutex);
    if (!m_file.isOpen())
        return;
    // At a cap of 4096, a file of 4000 bytes still takes a line of 96 but rotates first for 97.
    if (m_file.size() + line.size() > m_maxBytes)
        rotate();
    m_file.write(line);
    m_file.flush();
}

void RequestLog::rotate()
{
    m_file.close();
    const QString previous = m_path + QStringLiteral(".1");
    QFile::remove(previous);
    if (!QFile::rename(m_path, previous))
        QFile::remove(m_path); // kept within the cap either way
    // If this fails the file stays closed and write() drops later lines.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qWarning("velmo-server: cannot write the request log %s: %s", qPrintable(m_path),
                 qPrintable(m_file.errorString()));
}

} // namespace velmo::server
