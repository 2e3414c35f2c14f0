#include "data/local_store.h"

#include "data/file_digest.h"
#include "data/json_dom.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <QUrl>
#include <QtConcurrent>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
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

// How long a wipe waits for the passes it cancelled: they only have to notice (every transfer was
// aborted), so this bounds a fault, not a normal sign-out.
constexpr auto passDrainLimit = std::chrono::seconds(30);

} // namespace

// The sync passes running over the store, by the generation they started under. Holds are taken
// and dropped on the UI thread; the wipe waits for them on the writer thread.
struct LocalStore::Passes
{
    std::mutex mutex;
    std::condition_variable released;
    std::map<quint64, int> running;
    std::map<quint64, std::function<void()>> cancels;
    quint64 nextHold = 0;

    [[nodiscard]] bool anyBefore(quint64 generation) const
    {
        return !running.empty() && running.begin()->first < generation;
    }
};

LocalStore::LocalStore(QString root, Clock clock)
    : m_root(QDir::cleanPath(std::move(root)))
    , m_clock(std::move(clock))
    , m_passes(std::make_shared<Passes>())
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

LocalStore::PassHold LocalStore::holdForPass(std::function<void()> cancel)
{
    const quint64 generation = this->generation();
    quint64 hold = 0;
    {
        const std::lock_guard lock(m_passes->mutex);
        ++m_passes->running[generation];
        hold = m_passes->nextHold++;
        m_passes->cancels.emplace(hold, std::move(cancel));
    }
    return PassHold(static_cast<void *>(nullptr), [passes = m_passes, generation, hold](void *) {
        const std::lock_guard lock(passes->mutex);
        passes->cancels.erase(hold);
        const auto it = passes->running.find(generation);
        if (it != passes->running.end() && --it->second <= 0)
            passes->running.erase(it);
        passes->released.notify_all();
    });
}

QCoro::Task<> LocalStore::save(const LocalLibrary &library)
{
    const quint64 generation = this->generation();
    auto writing = save(library, generation);
    co_await writing;
}

QCoro::Task<> LocalStore::save(const LocalLibrary &library, quint64 generation)
{
    if (!isOpen(generation))
        co_return;
    // The file receives the library as it is now; encoding and writing happen on the writer thread.
    auto snapshot = std::make_shared<const LibrarySnapshot>(library.snapshot());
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
    const quint64 generation = m_generation->fetch_add(1) + 1;
    // Every pass of the ending session stops now: its transfers are aborted.
    std::vector<std::function<void()>> cancels;
    {
        const std::lock_guard lock(m_passes->mutex);
        for (const auto &[hold, cancel] : m_passes->cancels)
            cancels.push_back(cancel);
    }
    for (const std::function<void()> &cancel : cancels)
        if (cancel)
            cancel();
    // Queued now, so that a load() after this clear() reads only after the deletion.
    auto step = [root = m_root, passes = m_passes, generation]() -> QString {
        {
            std::unique_lock lock(passes->mutex);
            if (!passes->released.wait_for(lock, passDrainLimit, [&] { return !passes->anyBefore(generation); }))
                qWarning("velmo: a sync pass did not stop before the wipe of %s", qPrintable(root));
        }
        std::error_code ec;
        for (int attempt = 1; attempt <= 5; ++attempt) {
            ec.clear();
            fs::remove_all(toPath(root), ec);
            // The full-text index beside the library holds the same account's text.
            for (const char *suffix : {"-index.sqlite", "-index.sqlite-wal", "-index.sqlite-shm"})
                if (!ec)
                    fs::remove(toPath(root + QLatin1String(suffix)), ec);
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
    if (m_closed)
        throw StoreError("cannot stage " + file.toStdString() + ": the library is closed");
    const quint64 generation = this->generation();
    const QString name = QStringLiteral("%1-%2.pdf").arg(m_clock()).arg(QRandomGenerator::global()->generate());
    const QString target = uploadsDir() + QLatin1Char('/') + name;
    struct Copied
    {
        QString error;
        QString sha256;
    };
    // The digest is taken from the bytes as they are copied: the file is read once.
    auto copy = [source = file, dir = uploadsDir(), target, before = m_beforeStagingCopy]() -> Copied {
        if (before)
            before();
        if (!QDir().mkpath(dir))
            return {QStringLiteral("cannot create %1").arg(dir), {}};
        QString error;
        const std::optional<QString> sha256 = copyWithSha256(source, target, &error);
        return {sha256 ? QString() : error, sha256.value_or(QString())};
    };
    QFuture<Copied> copying = QtConcurrent::run(std::move(copy));
    const Copied copied = co_await copying;
    if (!copied.error.isEmpty())
        throw StoreError(copied.error.toStdString());
    if (!isOpen(generation)) {
        // Signed out while the copy ran: the user's file must not stay behind in the wiped library,
        // nor the folders the copy made again after the wipe (removed only while empty: a library
        // opened since keeps its own).
        QFile::remove(target);
        QDir().rmdir(uploadsDir());
        QDir().rmdir(m_root);
        throw StoreError("cannot stage " + file.toStdString() + ": the library was closed");
    }
    co_return PendingUpload{QFileInfo(target).absoluteFilePath(), filename, std::nullopt, copied.sha256};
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

QString LocalStore::indexFile() const
{
    return m_root + QStringLiteral("-index.sqlite");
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
