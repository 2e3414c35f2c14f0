/*
 * File and JSON helpers for tests, independent of each other and holding no state.
 */
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmo::test {

QString readText(const QString &path)
{
    QFile file(path);
    // An unreadable file and an empty one give the same result.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // QFile::open creates the file but not its missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QStringList keysOf(const Json &object)
{
    QStringList keys;
    // Range-for would yield values without their keys.
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

} // namespace velmo::test
