#include "data/local_store.h"

#include "data/json_dom.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <QUrl>
#include <QtConcurrent>

#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace velmo {

namespace fs = std::filesystem;

namespace {

const QString libraryName = QStringLiteral("library.json");

fs::path toPath(const QString &path)
{
    return fs::path(path.toStdString());
}

// Writes `bytes` to `target` through `target + ".tmp"`: the whole text, flushed to the disk, then
// renamed over the target. Answers an error message, or an empty text on success.
QString writeAtomically(const QString &root, const QString &target, const QByteArray &bytes)
{
    if (!QDir().mkpath(root))
        return QStringLiteral("cannot create %1").arg(root);
    const QString temp = target + QStringLiteral(".tmp");
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write %1: %2").arg(temp, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = QStringLiteral("cannot write %1: %2").arg(temp, file.errorString());
        file.close();
        QFile::remove(temp);
        return error;
    }
    if (::fsync(file.handle()) != 0) {
        file.close();
        QFile::remove(temp);
        return QStringLiteral("cannot flush %1 to disk").arg(temp);
    }
    file.close();
    std::error_code ec;
    fs::rename(toPath(temp), toPath(target), ec);
    if (ec)
        return QStringLiteral("cannot replace %1: %2").arg(target, QString::fromStdString(ec.message()));
    // Make the rename itself durable.
    const int dir = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

// Renames an unreadable library file (or whatever stands in its place) to "<name>.corrupt".
void setAside(const QString &file)
{
    std::error_code ec;
    const fs::path corrupt = toPath(file + QStringLiteral(".corrupt"));
    fs::remove_all(corrupt, ec);
    fs::rename(toPath(file), corrupt, ec);
    if (ec)
        qWarning("velmo: cannot set aside unreadable library file %s: %s", qPrintable(file), ec.message().c_str());
}

struct LoadOutcome
{
    LocalLibrary library;
    QString problem; // why the file was set aside, if it was
};

LoadOutcome readLibrary(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    try {
        QFile file(path);
        if (!info.isFile() || !file.open(QIODevice::ReadOnly))
            throw DecodeError("cannot read the library file");
        QByteArray bytes = json::readPadded(file);
        if (file.error() != QFileDevice::NoError || bytes.size() < file.size())
            throw DecodeError("cannot read the library file");
        return {LocalLibrary::fromFile(std::move(bytes)), {}};
    } catch (const std::exception &e) {
        setAside(path);
        return {LocalLibrary(), QString::fromUtf8(e.what())};
    }
}

} // namespace

LocalStore::LocalStore(QString root, Clock clock)
    : m_root(QDir::cleanPath(std::move(root)))
    , m_clock(std::move(clock))
{
    m_writer.setMaxThreadCount(1);
    m_writer.setExpiryTimeout(-1);
}

LocalStore::~LocalStore()
{
    m_writer.waitForDone();
}

QCoro::Task<LocalLibrary> LocalStore::load()
{
    m_closed = false;
    // Queued behind pending writes and deletions, so a load sees what was saved before it.
    QFuture<LoadOutcome> reading = QtConcurrent::run(&m_writer, readLibrary, libraryFile());
    LoadOutcome outcome = co_await reading;
    if (!outcome.problem.isEmpty())
        qWarning("velmo: library file set aside as .corrupt: %s", qPrintable(outcome.problem));
    co_return std::move(outcome.library);
}

QCoro::Task<> LocalStore::save(const LocalLibrary &library)
{
    if (m_closed)
        co_return;
    // The file receives the library as it is now; encoding and writing happen on the writer thread.
    auto snapshot = std::make_shared<const LibrarySnapshot>(library.snapshot());
    const quint64 generation = m_generation->load();
    auto step = [snapshot, generation, counter = m_generation, root = m_root, target = libraryFile()]() -> QString {
        if (counter->load() != generation)
            return {}; // the store was closed after this save was queued
        return writeAtomically(root, target, snapshot->toFile());
    };
    QFuture<QString> writing = QtConcurrent::run(&m_writer, std::move(step));
    const QString error = co_await writing;
    if (!error.isEmpty())
        throw StoreError(error.toStdString());
}

QCoro::Task<> LocalStore::clear()
{
    m_closed = true;
    m_generation->fetch_add(1);
    auto step = [root = m_root]() -> QString {
        std::error_code ec;
        for (int attempt = 1; attempt <= 5; ++attempt) {
            ec.clear();
            fs::remove_all(toPath(root), ec);
            if (!ec)
                return {};
            if (attempt < 5)
                QThread::msleep(attempt * 50);
        }
        return QStringLiteral("cannot delete %1: %2").arg(root, QString::fromStdString(ec.message()));
    };
    QFuture<QString> deleting = QtConcurrent::run(&m_writer, std::move(step));
    const QString error = co_await deleting;
    if (!error.isEmpty())
        throw StoreError(error.toStdString());
}

QCoro::Task<PendingUpload> LocalStore::stageUpload(const QString &file, const QString &filename)
{
    const QString name = QStringLiteral("%1-%2.pdf").arg(m_clock()).arg(QRandomGenerator::global()->generate());
    const QString target = uploadsDir() + QLatin1Char('/') + name;
    auto copy = [source = file, dir = uploadsDir(), target]() -> QString {
        if (!QDir().mkpath(dir))
            return QStringLiteral("cannot create %1").arg(dir);
        std::error_code ec;
        fs::copy_file(toPath(source), toPath(target), fs::copy_options::overwrite_existing, ec);
        if (ec) {
            fs::remove(toPath(target), ec);
            return QStringLiteral("cannot copy %1: %2").arg(source, QString::fromStdString(std::error_code(ec).message()));
        }
        return {};
    };
    QFuture<QString> copying = QtConcurrent::run(std::move(copy));
    const QString error = co_await copying;
    if (!error.isEmpty())
        throw StoreError(error.toStdString());
    co_return PendingUpload{QFileInfo(target).absoluteFilePath(), filename, std::nullopt};
}

QCoro::Task<> LocalStore::deleteArticleFiles(const QString &id)
{
    auto remove = [dir = articleDir(id)]() -> QString {
        std::error_code ec;
        fs::remove_all(toPath(dir), ec);
        return ec ? QStringLiteral("cannot delete %1: %2").arg(dir, QString::fromStdString(ec.message())) : QString();
    };
    QFuture<QString> removing = QtConcurrent::run(std::move(remove));
    const QString error = co_await removing;
    if (!error.isEmpty())
        throw StoreError(error.toStdString());
}

QString LocalStore::safeSegment(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("%00");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString(name).replace(QLatin1Char('.'), QLatin1String("%2E"));
    if (!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('%'))
        && !name.contains(QChar(0)))
        return name;
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString LocalStore::libraryFile() const
{
    return m_root + QLatin1Char('/') + libraryName;
}

QString LocalStore::uploadsDir() const
{
    return m_root + QStringLiteral("/uploads");
}

QString LocalStore::articleDir(const QString &id) const
{
    return m_root + QStringLiteral("/articles/") + safeSegment(id);
}

QString LocalStore::partialArticleDir(const QString &id) const
{
    return articleDir(id) + QStringLiteral(".partial");
}

QString LocalStore::contentFile(const QString &id) const
{
    return articleDir(id) + QStringLiteral("/content.json");
}

QString LocalStore::pdfFile(const QString &id) const
{
    return articleDir(id) + QStringLiteral("/original.pdf");
}

QString LocalStore::coverFile(const QString &id) const
{
    return articleDir(id) + QStringLiteral("/cover.jpg");
}

QString LocalStore::translationFile(const QString &id) const
{
    return articleDir(id) + QStringLiteral("/translation.json");
}

QString LocalStore::assetFile(const QString &id, const QString &name) const
{
    return articleDir(id) + QStringLiteral("/assets/") + safeSegment(name);
}

} // namespace velmo
