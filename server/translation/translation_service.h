#pragma once

// Translation jobs of the local server: one job per article turns its converted content into the
// translation file (translated text per block with the sentence alignment) next to that content.
// The article's "translation" record follows the job: none -> queued -> translating -> ready or
// error, or same_language. Jobs run one engine call at a time per job, a bounded number at once,
// each within a time limit; a job left queued or translating by a stop starts again at the next
// start. Translated characters count against each account's monthly quota.

#include "data/clock.h"
#include "http/http_server.h"
#include "storage/storage.h"
#include "translation/translation_engine.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace velmo::server {

enum class TranslationEngineKind { none, apertium, libreTranslate };

struct TranslationConfig
{
    TranslationEngineKind engine = TranslationEngineKind::apertium;
    ApertiumSettings apertium;
    LibreTranslateSettings libreTranslate;
    int jobs = 1; // jobs at once
    std::chrono::milliseconds jobTimeLimit = std::chrono::minutes(10);
    qint64 monthlyQuotaChars = 5'000'000; // per account; 0 means no limit
    qint64 maxArticleChars = 1'000'000; // larger articles are refused
};

// The file name of a translation inside the conversion folder it was made from.
inline constexpr const char *translationFileName = "translation.json";

class TranslationService : public QObject
{
    Q_OBJECT
public:
    TranslationService(TranslationConfig config, Store &store, ArticleFiles &files, Clock clock,
        QNetworkAccessManager *network, QObject *parent = nullptr);
    ~TranslationService() override;

    // Queues again every job that a stop interrupted.
    void resume();

    // POST /articles/{id}/translation: starts a translation, or answers the article as it is when one
    // is already queued, running, ready or not needed.
    QCoro::Task<HttpResponse> request(const QString &userId, const QString &articleId);
    // GET /articles/{id}/translation.
    HttpResponse file(const QString &userId, const QString &articleId);

    // Characters translated this month, and the monthly quota (0: none).
    [[nodiscard]] qint64 usedChars(const QString &userId);
    [[nodiscard]] qint64 quotaChars() const { return m_config.monthlyQuotaChars; }
    [[nodiscard]] int pending() const { return int(m_queue.size()) + m_running; }

Q_SIGNALS:
    // A job ended (ready, error or dropped because the article or its content changed).
    void translationFinished(const QString &articleId);

private:
    struct Job
    {
        QString articleId;
        QString userId;
        qint64 chars = 0; // reserved against the quota until the job ends
    };

    [[nodiscard]] QString month() const;
    [[nodiscard]] qint64 reservedChars(const QString &userId) const;
    void enqueue(Job job);
    void pump();
    QCoro::Task<> run(Job job);
    void fail(const QString &userId, const QString &articleId, const QString &code);

    TranslationConfig m_config;
    Store &m_store;
    ArticleFiles &m_files;
    Clock m_clock;
    std::unique_ptr<TranslationEngine> m_engine;
    QList<Job> m_queue;
    QList<Job> m_active;
    int m_running = 0;
};

} // namespace velmo::server
