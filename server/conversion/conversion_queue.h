#pragma once

// The conversion queue: articles waiting for conversion, the `velmo-convert` children converting them
// (at most `conversionThreads` at once, one spare kept started ahead of need), and the recording of
// each result with its article. A store failure is tried again later and later; conversions that a
// crash interrupted are queued again at start.

#include "articles/file_removals.h"
#include "conversion/conversion_child.h"
#include "server_config.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <optional>
#include <utility>

namespace velmo::server {

class ConverterProcess;

class ConversionQueue : public QObject
{
    Q_OBJECT
public:
    // `converter` is the converter program; `stagingRoot` the folder children write into.
    ConversionQueue(const ServerConfig &config, Store &store, ArticleFiles &files, FileRemovals &removals,
        QString converter, QString stagingRoot, QObject *parent = nullptr);
    ~ConversionQueue() override;

    // Queues again what a crash interrupted, except articles whose conversion was started twice
    // without finishing (they end in error); throws StorageError.
    void resume();
    // Starts the spare converter (when the configuration keeps one).
    void start();
    // Ends running conversions (their articles are queued again at the next start, with no attempt
    // counted) and empties the queue.
    void stop();

    void enqueue(const QString &articleId, const QString &userId);
    // Ends the running conversion of a deleted article at once, freeing its place.
    void drop(const QString &articleId);
    // Started and not yet recorded.
    [[nodiscard]] bool isConverting(const QString &articleId) const { return m_converting.contains(articleId); }
    [[nodiscard]] int pending() const { return int(m_queue.size()) + int(m_converting.size()); }
    // The process id of the spare converter once it is past its start-up, else 0.
    [[nodiscard]] qint64 spareConverterPid() const;

Q_SIGNALS:
    // A conversion ended (ready or error) or was dropped because its article is gone.
    void finished(const QString &articleId);

private:
    struct FinishedConversion
    {
        QString articleId;
        QString userId;
        QString name; // the conversion folder, when it was moved in
        ConversionResult result;
    };
    struct RunningConversion
    {
        QString articleId;
        QString staging;
    };
    [[nodiscard]] qint64 now() const { return m_config.clock(); }
    void pump();
    // Starts the article when it is still queued.
    void startConversion(const QString &articleId, const QString &userId);
    // Stores a finished conversion with its article; false when the store failed (tried again later).
    bool record(const FinishedConversion &finished);
    // After a storage failure: the unrecorded conversions and the queue are tried again, later and later.
    void retryLater();
    void retry();
    // Starts a spare converter when there is none.
    void keepSpare();
    // The spare for a conversion: none while there is none or it is still being started; one that
    // ended is taken too (its hand-over fails).
    ConverterProcess *takeSpare();
    // Forgets the running child of an article: the child and its staging folder, when there is one.
    std::optional<std::pair<QObject *, QString>> takeChild(const QString &articleId);

    const ServerConfig &m_config;
    Store &m_store;
    ArticleFiles &m_files;
    FileRemovals &m_removals;
    QString m_converter;
    QString m_stagingRoot;
    QThreadPool m_workers; // checks and moves in conversion results; never the pool that hashes passwords
    QList<std::pair<QString, QString>> m_queue; // (article id, user id)
    QSet<QString> m_converting;
    QHash<QObject *, RunningConversion> m_children; // the running converter processes
    ConverterProcess *m_spare = nullptr; // started ahead of need, waiting for its job
    bool m_keepsSpare = false; // until stop
    QList<FinishedConversion> m_unrecorded;
    QTimer m_retry;
    int m_retryDelayMs = 0;
    int m_running = 0;
};

} // namespace velmo::server
