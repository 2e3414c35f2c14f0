#pragma once

// What the benchmarks of screens share: running the event loop until a condition holds, finding
// an item by its key, the process's memory, and preparing files in a child process.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QTimer>

#include <sys/resource.h>

#include <functional>

namespace velmo::bench {

// Runs the event loop until `done` answers true (checked at least every millisecond); false on
// time-out. Deferred deletions run at every turn: a benchmark's own code runs outside any event
// loop, and what it makes Qt release there (delegates scrolled out of a view, a torn-down window)
// would otherwise never be deleted and would count as memory the application keeps.
inline bool runUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(1);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

inline QQuickItem *findItem(QQuickItem *item, const QString &key)
{
    if (item->objectName() == key)
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, key))
            return found;
    }
    return nullptr;
}

// The resident memory of this process now, in MB.
inline double residentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return double(line.mid(6).trimmed().split(' ').first().toLongLong()) / 1024.0;
    }
    return 0;
}

// The most resident memory this process has held, in MB.
inline double peakResidentMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Runs this benchmark's executable again as `<exe> <flag> <folder>` and waits for it: files a
// benchmark measures the reading of are written by another process, so that making them (a
// generated library of 10,000 articles) does not count in this one's memory. Answers whether the
// child succeeded.
inline bool prepareInChild(const QString &flag, const QString &folder)
{
    return QProcess::execute(QCoreApplication::applicationFilePath(), {flag, folder}) == 0;
}

} // namespace velmo::bench
