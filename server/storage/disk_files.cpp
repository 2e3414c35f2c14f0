/*
 * Stores the files of articles and orders its flushes and renames so that a file or conversion
 * appears under its final name complete. Paths come from articleDir and conversionDir, which throw
 * StorageError on a name that could lead out of the root. A conversion is built in a staging
 * folder and moved into the article by adoptConversion; pruneConversions can then drop the others,
 * and sweep clears folders that belong to no known article.
 */
#include "storage/disk_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace velmo::server {

namespace {

// Ids are made by the server, but a path is only ever built from a plain name.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != QLatin1String(".")
           && name != QLatin1String("..");
}

} // namespace

void syncDirectory(const QString &path)
{
    // The flush is best effort: a folder that cannot be opened is skipped, and callers get no
    // error.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void writeFileDurably(const QString &path, const QByteArray &bytes)
{
    // The temporary file shares the target's folder because rename works within one file system.
    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw StorageError("cannot write " + part.toStdString() + ": " + file.errorString().toStdString());
    // The data has to be on disk before the rename, or a crash could leave the final name on a
    // partial file.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        file.close();
        QFile::remove(part);
        throw StorageError("cannot write " + part.toStdString());
    }
    file.close();
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
        throw StorageError("cannot rename " + part.toStdString());
    }
    // The rename is a change to the folder, so it lasts through a power loss once the folder
    // itself is flushed.
    syncDirectory(QFileInfo(path).absolutePath());
}

void writeFileFlushed(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw StorageError("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0)
        throw StorageError("cannot write " + path.toStdString());
}

DiskArticleFiles::DiskArticleFiles(QString root)
    : m_root(std::move(root))
{
    if (!QDir().mkpath(m_root))
        throw StorageError("cannot create " + m_root.toStdString());
}

QString DiskArticleFiles::articleDir(const QString &articleId) const
{
    if (!isPlainName(articleId))
        throw StorageError("bad article id");
    return m_root + u'/' + articleId;
}

void DiskArticleFiles::writeOriginal(const QString &articleId, const QByteArray &bytes)
{
    const QString dir = articleDir(articleId);
    if (!QDir().mkpath(dir))
        throw StorageError("cannot create " + dir.toStdString());
    // Makes the entry of the article's new folder durable before a file is written inside it.
    syncDirectory(m_root);
    writeFileDurably(originalPath(articleId), bytes);
}

QString DiskArticleFiles::originalPath(const QString &articleId) const
{
    return articleDir(articleId) + QStringLiteral("/original.pdf");
}

QString DiskArticleFiles::newConversionDir(const QString &articleId, const QString &name)
{
    const QString dir = conversionDir(articleId, name);
    // Leftovers under the same name would mix with the new output, so the folder starts empty.
    QDir(dir).removeRecursively();
    if (!QDir().mkpath(dir))
        throw StorageError("cannot create " + dir.toStdString());
    return dir;
}

QString DiskArticleFiles::conversionDir(const QString &articleId, const QString &name) const
{
    if (!isPlainName(name))
        throw StorageError("bad conversion name");
    return articleDir(articleId) + u'/' + name;
}

void DiskArticleFiles::adoptConversion(const QString &articleId, const QString &name, const QString &staging)
{
    // The converter flushed each file's data; the folders' entries are flushed here, before the
    // rename that makes them the article's and the database update that serves them.
    syncDirectory(staging);
    // A conversion without this folder passes, since syncDirectory skips what it cannot open.
    syncDirectory(staging + QStringLiteral("/assets"));
    const QString dir = conversionDir(articleId, name);
    // rename refuses a target folder that still holds files, so an earlier conversion of this name
    // ends in StorageError instead of being merged.
    if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(dir).constData()) != 0)
        throw StorageError("cannot move a conversion into " + dir.toStdString());
    syncDirectory(articleDir(articleId));
}

void DiskArticleFiles::pruneConversions(const QString &articleId, const std::optional<QString> &keep)
{
    const QDir dir(articleDir(articleId));
    // Listing folders alone spares original.pdf; without `keep`, the listed conversions all go.
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!keep || name != *keep)
            QDir(dir.filePath(name)).removeRecursively();
}

bool DiskArticleFiles::removeArticle(const QString &articleId)
{
    const QString dir = articleDir(articleId);
    QDir(dir).removeRecursively();
    // Judged by what is left, so an article that had no folder counts as removed.
    return !QFileInfo::exists(dir);
}

void DiskArticleFiles::sweep(const QStringList &known)
{
    const QSet<QString> keep(known.begin(), known.end());
    const QDir root(m_root);
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!keep.contains(name))
            QDir(root.filePath(name)).removeRecursively();
}

} // namespace velmo::server
