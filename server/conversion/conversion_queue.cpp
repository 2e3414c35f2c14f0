/*
 * Takes queued articles through conversion, with at most conversionThreads children at once.
 * enqueue() leads to pump() and startConversion(); when the child reports, a pool thread checks
 * and stores the files, and record() then updates the article on the event loop and emits
 * finished(). m_converting holds an article from its start until it is recorded, longer than its
 * child lives, so it cannot be converted twice at the same time. Failures to start or to record
 * share one retry timer with a growing delay.
 */
#include "conversion/conversion_queue.h"

#include "conversion/conversion_process.h"
#include "conversion/pdf_converter.h"
#include "http/server_util.h"

#include <QCoroFuture>
#include <QDir>
#include <QUuid>
#include <QtConcurrent>

namespace velmo::server {

ConversionQueue::ConversionQueue(const ServerConfig &config, Store &store, ArticleFiles &files, FileRemovals &removals,
    QString converter, QString stagingRoot, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_store(store)
    , m_files(files)
    , m_removals(removals)
    , m_converter(std::move(converter))
    , m_stagingRoot(std::move(stagingRoot))
{
    m_workers.setMaxThreadCount(std::max(1, m_config.conversionThreads));
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &ConversionQueue::retry);
    m_keepsSpare = m_config.spareConverter;
}

ConversionQueue::~ConversionQueue()
{
    stop();
    // Jobs in the pool hold a pointer to m_files, so they must end before this object and what it
    // refers to go away.
    m_workers.waitForDone();
}

void ConversionQueue::resume()
{
    for (const ArticleRecord &r : m_store.unfinishedArticles()) {
        ArticleRecord record = r;
        m_files.pruneConversions(record.article.id, record.contentDir);
        // An article with one counted attempt is queued again; with two it gets an error, so a
        // document that brings the server down cannot do so at each start.
        if (m_store.conversionAttempts(record.article.id) >= 2) {
            qWarning("velmo-server: article %s was interrupted twice while converting; not converting it again",
                qPrintable(record.article.id));
            record.article.status = ArticleStatus::error;
            record.article.error = QString::fromLatin1(pdfReadFailed);
            m_store.updateArticle(record);
            continue;
        }
        // Set back first, because the store starts a conversion only for an article that is
        // queued.
        if (record.article.status == ArticleStatus::converting) {
            record.article.status = ArticleStatus::queued;
            m_store.updateArticle(record);
        }
        enqueue(record.article.id, record.userId);
    }
}

void ConversionQueue::start()
{
    keepSpare();
}

void ConversionQueue::stop()
{
    m_queue.clear();
    m_retry.stop();
    // Cleared before the spare is deleted, so that keepSpare() cannot start another.
    m_keepsSpare = false;
    delete std::exchange(m_spare, nullptr); // killed and waited for
    // Running conversions end with the server. Their articles are queued again, and a stop is no
    // failed attempt.
    const QHash<QObject *, RunningConversion> children = std::exchange(m_children, {});
    // The loop walks a list taken out of m_children, as deleting a child runs its destroyed
    // handler, which changes m_children.
    for (auto it = children.cbegin(); it != children.cend(); ++it) {
        static_cast<ConverterProcess *>(it.key())->cancel();
        delete it.key();
        try {
            m_store.interruptConversion(it.value().articleId);
        } catch (const std::exception &e) {
            qWarning("velmo-server: %s", e.what()); // still converting: queued again at the next start
        }
    }
}

void ConversionQueue::enqueue(const QString &articleId, const QString &userId)
{
    m_queue.append({articleId, userId});
    pump();
}

void ConversionQueue::pump()
{
    // A start that finds nothing to do returns without raising m_running, and the loop goes on to
    // the next entry.
    while (m_running < std::max(1, m_config.conversionThreads) && !m_queue.isEmpty()) {
        const std::pair<QString, QString> next = m_queue.takeFirst();
        try {
            startConversion(next.first, next.second);
        } catch (const std::exception &e) {
            // The article stays queued, in the store and here, and is tried again shortly.
            qWarning("velmo-server: cannot start a conversion: %s", e.what());
            // Back at the head, so the article keeps its turn.
            m_queue.prepend(next);
            retryLater();
            return;
        }
    }
}

// The folder is made before the store marks the article as converting: if that fails, the article
// is still queued and pump() can try again.
void ConversionQueue::startConversion(const QString &articleId, const QString &userId)
{
    // Also true while a finished conversion waits to be recorded; the second request is dropped.
    if (m_converting.contains(articleId))
        return;
    const QString pdf = m_files.originalPath(articleId);
    const QString staging = m_stagingRoot + u'/' + QUuid::createUuid().toString(QUuid::Id128);
    if (!QDir().mkpath(staging))
        throw StorageError("cannot create " + staging.toStdString());
    std::optional<int> attempts;
    try {
        attempts = m_store.startConversion(userId, articleId);
    } catch (...) {
        QDir(staging).removeRecursively();
        throw;
    }
    if (!attempts) { // deleted, or no longer queued
        QDir(staging).removeRecursively();
        return;
    }
    ++m_running;
    m_converting.insert(articleId);
    const ConversionLimits limits = m_config.conversion;
    auto ended = [this, articleId, userId, staging, limits](const ChildExit &exit) {
        // Taken out first, so that drop() no longer finds a child that has reported.
        takeChild(articleId); // it deletes itself
        // The place is free before the files are checked, so the next child can run meanwhile.
        // m_converting still holds the article.
        --m_running;
        ArticleFiles *files = &m_files;
        // A new name each time, so the previous conversion stays in place until record() has
        // stored the new one.
        const QString name = QStringLiteral("conv-") + QUuid::createUuid().toString(QUuid::Id128);
        // Checking and moving the files in is disk work: the conversion pool, not the event loop.
        QFuture<FinishedConversion> future = QtConcurrent::run(&m_workers, [=] {
            FinishedConversion done{articleId, userId, {}, acceptConversion(exit, staging, limits)};
            if (!done.result.error) {
                try {
                    files->adoptConversion(articleId, name, staging);
                    done.name = name;
                } catch (const std::exception &e) {
                    qWarning("velmo-server: cannot store a conversion: %s", e.what());
                    // Starts from an empty result, so that no title or record of the failed
                    // conversion stays beside the error.
                    done.result = ConversionResult{};
                    done.result.error = QString::fromLatin1(pdfReadFailed);
                }
            }
            QDir(staging).removeRecursively();
            return done;
        });
        QCoro::connect(awaitFuture(std::move(future)), this, [this](const FinishedConversion &done) {
            if (!record(done)) {
                // Kept in memory, so a failing store costs another attempt to record and not
                // another conversion.
                m_unrecorded.append(done);
                retryLater();
            }
        });
        pump();
    };
    // The spare, past its start-up, takes the job; without one, or when it ended meanwhile, a child
    // is started for it.
    const QStringList arguments = converterArguments(pdf, staging, limits, m_config.dev);
    ConverterProcess *child = takeSpare();
    // hand() gets a copy of `ended`, so the callback is still whole when it is moved into the new
    // child after a refusal.
    if (!child || !child->hand(arguments, ended)) {
        delete child;
        child = new ConverterProcess(m_converter, arguments, limits, std::move(ended), this);
        child->start();
    }
    // Inserting after the start is early enough, because a child reports from the event loop and
    // not within start() or hand().
    m_children.insert(child, RunningConversion{articleId, staging});
    // For a child that reported, the entry is already gone and this does nothing.
    connect(child, &QObject::destroyed, this, [this, child] { m_children.remove(child); });
    keepSpare();
}

// A spare that died while idle stays in m_spare until the next job: hand() refuses it,
// startConversion() deletes it and this starts a new one.
void ConversionQueue::keepSpare()
{
    if (m_spare || !m_keepsSpare || m_converter.isEmpty())
        return;
    m_spare = new ConverterProcess(m_converter, m_config.conversion, this);
    m_spare->startSpare();
}

ConverterProcess *ConversionQueue::takeSpare()
{
    // A spare still starting is left in place for a later job, and this job gets a child of its
    // own.
    if (!m_spare || m_spare->state() == QProcess::Starting)
        return nullptr;
    return std::exchange(m_spare, nullptr);
}

qint64 ConversionQueue::spareConverterPid() const
{
    return m_spare && m_spare->spareReady() ? m_spare->processId() : 0;
}

// False means that the store failed; the article then stays in m_converting until a retry
// succeeds.
bool ConversionQueue::record(const FinishedConversion &done)
{
    const QString &articleId = done.articleId;
    const ConversionResult &out = done.result;
    try {
        std::optional<ArticleRecord> current = m_store.article(done.userId, articleId);
        if (!current) {
            (void)m_removals.remove(articleId); // deleted while converting
        } else {
            ArticleRecord r = *current;
            Article &a = r.article;
            if (out.error) {
                a.status = ArticleStatus::error;
                a.error = out.error;
            } else {
                // The stamps change exactly when new files can be downloaded.
                qint64 stamp = now();
                // Stamps always grow, even if the clock went back: with convertedAt 1000, coverAt
                // 1005 and a clock at 990, the stamp becomes 1001 and then 1006.
                if (a.convertedAt && stamp <= *a.convertedAt)
                    stamp = *a.convertedAt + 1;
                if (a.coverAt && stamp <= *a.coverAt)
                    stamp = *a.coverAt + 1;
                a.status = ArticleStatus::ready;
                a.error.reset();
                a.convertedAt = stamp;
                a.coverAt = out.hasCover ? std::optional<qint64>(stamp) : std::nullopt;
                r.contentDir = done.name;
                // A translation of the previous content is stale; the next request makes a new one.
                a.translation = TranslationInfo{};
                // An edited record is kept over what the converter found. Otherwise it is
                // replaced, but an empty list of topics leaves the old ones.
                if (!r.cslEdited) {
                    a.csl = SharedJson(out.csl);
                    a.cslIncomplete = out.cslIncomplete;
                    a.title = out.title;
                    a.journal = out.journal;
                    a.publisher = out.publisher;
                    if (!out.topics.isEmpty())
                        a.topics = out.topics;
                }
            }
            // Stored before the old files are removed, so the article never points to a removed
            // folder. After an error contentDir is unchanged and the previous content stays.
            m_store.updateArticle(r);
            try {
                m_files.pruneConversions(articleId, r.contentDir);
            } catch (const std::exception &e) {
                qWarning("velmo-server: cannot remove old conversions: %s", e.what()); // removed at the next start
            }
        }
    } catch (const std::exception &e) {
        qWarning("velmo-server: cannot record a conversion: %s", e.what());
        return false;
    }
    m_converting.remove(articleId);
    Q_EMIT finished(articleId);
    return true;
}

// The table is keyed by child, so an article is found by a search. Removing the entry hands the
// child to one caller only.
std::optional<std::pair<QObject *, QString>> ConversionQueue::takeChild(const QString &articleId)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it.value().articleId == articleId) {
            std::pair<QObject *, QString> taken{it.key(), it.value().staging};
            m_children.erase(it);
            return taken;
        }
    }
    return std::nullopt;
}

// Acts only on a running child. A waiting entry is skipped when its turn comes and the store no
// longer has it queued; a conversion being checked is dealt with in record().
void ConversionQueue::drop(const QString &articleId)
{
    const std::optional<std::pair<QObject *, QString>> child = takeChild(articleId);
    if (!child)
        return;
    static_cast<ConverterProcess *>(child->first)->cancel();
    delete child->first;
    QDir(child->second).removeRecursively();
    // Done here because cancel() throws away the callback that would have lowered it.
    --m_running;
    m_converting.remove(articleId);
    Q_EMIT finished(articleId);
    pump();
}

void ConversionQueue::retryLater()
{
    // Gives 100, 200, 400 and so on up to 6400, then 10,000 ms. A timer already running keeps its
    // time; only the next delay grows.
    m_retryDelayMs = m_retryDelayMs == 0 ? 100 : std::min(m_retryDelayMs * 2, 10'000);
    if (!m_retry.isActive())
        m_retry.start(m_retryDelayMs);
}

void ConversionQueue::retry()
{
    // The list is taken out first, so that those failing again can be added to the member while
    // the loop runs.
    const QList<FinishedConversion> unrecorded = std::exchange(m_unrecorded, {});
    for (const FinishedConversion &done : unrecorded)
        if (!record(done))
            m_unrecorded.append(done);
    if (!m_unrecorded.isEmpty())
        retryLater();
    pump();
    // An active timer means that recording or starting failed again, and the longer delay is kept.
    if (!m_retry.isActive())
        m_retryDelayMs = 0; // everything went through
}

} // namespace velmo::server
