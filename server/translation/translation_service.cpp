/*
 * Takes articles from a client's request to a stored translation file. request() checks the
 * article, marks it queued in the store and puts a job in memory; pump() starts as many jobs as
 * the configuration permits, and run() reads the content, calls the engine, writes the file and
 * records the outcome. The status in the store outlives the process while the job lists do not, so
 * resume() rebuilds the queue from it. File work runs on pool threads, and the store and lists are
 * used only outside them. After a wait the service may be gone or the article changed, so the code
 * tests for the first and reads the record again before storing a result.
 */
#include "translation/translation_service.h"

#include "storage/disk_files.h"
#include "http/server_util.h"
#include "translation/protected_spans.h"
#include "translation/translation_text.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <QtConcurrent>

namespace velmo::server {

namespace {

const QString queued = QStringLiteral("queued");
const QString translating = QStringLiteral("translating");

// The article's content read and cut up for translation; `error` tells why it could not be.
struct Preparation
{
    // Left at its default when `error` is set, so callers test `error` first.
    PreparedArticle article;
    QString error;
};

// Runs on a pool thread and therefore works only on its arguments. Failures come back as text
// rather than as exceptions through the future.
Preparation prepareFrom(const QString &contentPath, const QStringList &names)
{
    Preparation out;
    QFile file(contentPath);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("cannot read %1").arg(contentPath);
        return out;
    }
    try {
        out.article = prepareArticle(ArticleContent::parse(file.readAll()), names);
    } catch (const std::exception &e) {
        out.error = QStringLiteral("the content of %1 is damaged: %2").arg(contentPath, QString::fromUtf8(e.what()));
    }
    return out;
}

} // namespace

TranslationService::TranslationService(TranslationConfig config, Store &store, ArticleFiles &files, Clock clock,
    QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_store(store)
    , m_files(files)
    , m_clock(std::move(clock))
{
    // With zero jobs pump() would never start anything and articles would stay queued.
    m_config.jobs = std::max(1, m_config.jobs);
    // With the engine kind `none`, m_engine stays null, which request() and run() both test.
    if (m_config.engine == TranslationEngineKind::apertium)
        m_engine = makeApertiumEngine(m_config.apertium);
    else if (m_config.engine == TranslationEngineKind::libreTranslate)
        m_engine = makeLibreTranslateEngine(m_config.libreTranslate, network);
    // Only a warning at this point; request() asks again for each article and refuses it if the
    // engine still cannot run.
    QString why;
    if (m_engine && !m_engine->isAvailable(&why))
        qWarning().noquote() << "velmo-server: translation with" << m_engine->name() << "is unavailable:" << why;
}

TranslationService::~TranslationService() = default;

QString TranslationService::month() const
{
    // The quota month follows UTC, not the server's time zone: 00:30 on 1 March at UTC+2 still
    // counts as February.
    return QDateTime::fromMSecsSinceEpoch(m_clock(), QTimeZone::utc()).toString(QStringLiteral("yyyy-MM"));
}

qint64 TranslationService::usedChars(const QString &userId)
{
    return m_store.translationUsed(userId, month());
}

// Adds up accepted jobs that the store has not charged yet. Without them, several requests in a
// row could each pass the quota before the first one finished.
qint64 TranslationService::reservedChars(const QString &userId) const
{
    qint64 sum = 0;
    for (const QList<Job> *list : {&m_queue, &m_active})
        for (const Job &j : *list)
            if (j.userId == userId)
                sum += j.chars;
    return sum;
}

// Jobs cut short while translating go back to queued, because run() drops any other status.
// enqueue() does not look for duplicates, so calling this while jobs wait or run would queue them
// twice.
void TranslationService::resume()
{
    for (const ArticleRecord &r : m_store.unfinishedTranslations()) {
        ArticleRecord record = r;
        if (record.article.translation.status != queued) {
            record.article.translation.status = queued;
            m_store.updateArticle(record);
        }
        // The reservation is taken again when the job has read the content.
        enqueue({record.article.id, record.userId, 0});
    }
}

// Both ids are references that are used again after the wait, so the caller must keep them alive
// until the task ends.
QCoro::Task<HttpResponse> TranslationService::request(const QString &userId, const QString &articleId)
{
    const QPointer<TranslationService> self(this);
    std::optional<ArticleRecord> record = m_store.article(userId, articleId);
    if (!record)
        co_return HttpResponse::error(404, QStringLiteral("article_not_found"));
    if (!m_engine)
        co_return HttpResponse::error(503, QStringLiteral("translation_not_configured"));
    // This refers into `record`, which is replaced after the wait, so it is for the checks before
    // that only. A failed translation passes the next test, which lets a client try again.
    const TranslationInfo &info = record->article.translation;
    // Asking again for a translation that exists, runs or is not needed changes nothing.
    if (info.isWorking() || info.isReady() || info.status == QLatin1String("same_language"))
        co_return HttpResponse::json(200, record->article.toJson());
    if (record->article.status != ArticleStatus::ready || !record->contentDir)
        co_return HttpResponse::error(409, QStringLiteral("article_not_converted"));
    QString why;
    if (!m_engine->isAvailable(&why)) {
        qWarning().noquote() << "velmo-server: translation is unavailable:" << why;
        co_return HttpResponse::error(503, QStringLiteral("translation_unavailable"));
    }

    const QString contentPath = m_files.conversionDir(articleId, *record->contentDir) + QStringLiteral("/content.json");
    // The path and names are computed here and moved into the lambda, so the pool thread touches
    // neither the record nor the store.
    QFuture<Preparation> future = QtConcurrent::run(
        [contentPath, names = namesOfRecord(record->article.csl.get())] { return prepareFrom(contentPath, names); });
    const Preparation prepared = co_await future;
    if (!self)
        co_return HttpResponse::error(503, QStringLiteral("server_stopping"));
    if (!prepared.error.isEmpty()) {
        qWarning().noquote() << "velmo-server:" << prepared.error;
        co_return HttpResponse::error(409, QStringLiteral("content_not_found"));
    }
    // The article may have changed while its content was read.
    record = m_store.article(userId, articleId);
    if (!record)
        co_return HttpResponse::error(404, QStringLiteral("article_not_found"));
    // Two requests for one article can both pass the first check while the content is being read.
    // The later one stops here; otherwise the article would be queued twice.
    if (record->article.translation.isWorking() || record->article.translation.isReady())
        co_return HttpResponse::json(200, record->article.toJson());

    const PreparedArticle &article = prepared.article;
    if (article.language == QLatin1String("pt")) {
        // Storing this status lets the next request be answered by the early check, without
        // reading the content again.
        record->article.translation = TranslationInfo{QStringLiteral("same_language"), std::nullopt, std::nullopt};
        m_store.updateArticle(*record);
        co_return HttpResponse::json(200, record->article.toJson());
    }
    // Without a clear guess the text is taken as English, the language of most articles.
    const QString language = article.language.value_or(QStringLiteral("en"));
    if (!m_engine->supports(language)) {
        qInfo().noquote() << "velmo-server: no translation from" << language << "with" << m_engine->name();
        co_return HttpResponse::error(422, QStringLiteral("translation_not_configured"));
    }
    if (article.chars > m_config.maxArticleChars)
        co_return HttpResponse::error(413, QStringLiteral("translation_article_too_large"));
    // With a quota of 5000000, 4000000 used and 800000 reserved, an article of 300000 characters
    // would make 5100000 and is refused. Reaching the quota exactly is allowed.
    if (m_config.monthlyQuotaChars > 0
        && usedChars(userId) + reservedChars(userId) + article.chars > m_config.monthlyQuotaChars)
        co_return HttpResponse::error(429, QStringLiteral("translation_quota_exceeded"));

    // The earlier translatedAt is kept because run() needs it to give the new translation a later
    // stamp. The status must be stored before enqueue(), which may start the job at once, and
    // run() gives up unless it finds the article queued.
    record->article.translation = TranslationInfo{queued, std::nullopt, record->article.translation.translatedAt};
    m_store.updateArticle(*record);
    enqueue({articleId, userId, article.chars});
    co_return HttpResponse::json(200, record->article.toJson());
}

HttpResponse TranslationService::file(const QString &userId, const QString &articleId)
{
    const std::optional<ArticleRecord> record = m_store.article(userId, articleId);
    if (!record)
        return HttpResponse::error(404, QStringLiteral("article_not_found"));
    if (!record->article.translation.isReady() || !record->contentDir)
        return HttpResponse::error(404, QStringLiteral("translation_not_found"));
    const QString path
        = m_files.conversionDir(articleId, *record->contentDir) + u'/' + QLatin1String(translationFileName);
    // The store and the disk can disagree, so a ready status alone is not enough to answer with a
    // file.
    if (!QFile::exists(path))
        return HttpResponse::error(404, QStringLiteral("translation_not_found"));
    return HttpResponse::file(path, "application/json");
}

void TranslationService::enqueue(Job job)
{
    m_queue.append(std::move(job));
    pump();
}

// Called for each new job and again whenever one ends, which is what keeps the queue moving.
void TranslationService::pump()
{
    while (m_running < m_config.jobs && !m_queue.isEmpty()) {
        Job job = m_queue.takeFirst();
        ++m_running;
        // Must come before run(), which looks for its own entry here to fill in the size.
        m_active.append(job);
        // The service is the context object, so the callback is skipped once it has been
        // destroyed. The reservation is dropped only after run() has charged the store, so the
        // characters are not uncounted in between.
        QCoro::connect(run(job), this, [this, id = job.articleId] {
            --m_running;
            for (qsizetype i = 0; i < m_active.size(); ++i) {
                if (m_active[i].articleId == id) {
                    m_active.removeAt(i);
                    break;
                }
            }
            // Sent for failed and dropped jobs too; the outcome is in the stored status.
            Q_EMIT translationFinished(id);
            pump();
        });
    }
}

void TranslationService::fail(const QString &userId, const QString &articleId, const QString &code)
{
    std::optional<ArticleRecord> record = m_store.article(userId, articleId);
    // An article that was deleted or reset in the meantime keeps the state it has; only a queued
    // or translating one becomes an error.
    if (!record || !record->article.translation.isWorking())
        return;
    record->article.translation = TranslationInfo{QStringLiteral("error"), code, std::nullopt};
    m_store.updateArticle(*record);
}

// The job is taken by value because the caller's copy is gone before the coroutine ends.
QCoro::Task<> TranslationService::run(Job job)
{
    const QPointer<TranslationService> self(this);
    try {
        std::optional<ArticleRecord> record = m_store.article(job.userId, job.articleId);
        if (!record || record->article.translation.status != queued)
            co_return;
        if (record->article.status != ArticleStatus::ready || !record->contentDir) {
            fail(job.userId, job.articleId, QStringLiteral("article_not_converted"));
            co_return;
        }
        // The folder and conversion time identify the content being translated; both are compared
        // again before the result is recorded.
        const QString contentDir = *record->contentDir;
        const std::optional<qint64> convertedAt = record->article.convertedAt;
        // Stored before the first wait, so a second job for the same article would find it no
        // longer queued and stop.
        record->article.translation.status = translating;
        m_store.updateArticle(*record);

        const QString folder = m_files.conversionDir(job.articleId, contentDir);
        QFuture<Preparation> preparing = QtConcurrent::run(
            [path = folder + QStringLiteral("/content.json"), names = namesOfRecord(record->article.csl.get())] {
                return prepareFrom(path, names);
            });
        const Preparation prepared = co_await preparing;
        if (!self)
            co_return;
        if (!prepared.error.isEmpty()) {
            qWarning().noquote() << "velmo-server:" << prepared.error;
            fail(job.userId, job.articleId, QStringLiteral("translation_unavailable"));
            co_return;
        }
        // Jobs resumed after a restart learn their size only now.
        for (Job &active : m_active)
            if (active.articleId == job.articleId)
                active.chars = prepared.article.chars;
        // Must be the same fallback as in request(), or an article accepted there could be refused
        // here.
        const QString language = prepared.article.language.value_or(QStringLiteral("en"));
        // Resumed jobs have not passed the checks in request(), and the engine may have been
        // configured differently at this start.
        if (!m_engine || !m_engine->supports(language)) {
            fail(job.userId, job.articleId, QStringLiteral("translation_not_configured"));
            co_return;
        }

        QList<QStringList> translated;
        try {
            QCoro::Task<QList<QStringList>> call
                = m_engine->translate(prepared.article.batches(), language, m_config.jobTimeLimit);
            translated = co_await std::move(call);
        } catch (const TranslationFailure &e) {
            // fail() uses the store through this object, so the guard has to be tested first.
            if (!self)
                co_return;
            qWarning().noquote() << "velmo-server: translation of" << job.articleId << "failed:" << e.what();
            // The client gets only the code; the detailed message stays in the log.
            fail(job.userId, job.articleId, e.code());
            co_return;
        }
        if (!self)
            co_return;

        const PreparedArticle article = prepared.article;
        const QString target = folder + u'/' + QLatin1String(translationFileName);
        // Everything is captured by value, so the pool thread reads nothing that belongs to the
        // service.
        QFuture<QString> writing = QtConcurrent::run([article, translated, convertedAt, target] {
            try {
                // The file is written before the status becomes ready. If the process stops in
                // between, the article is still marked translating and resume() runs it again.
                writeFileDurably(target, json::dump(translationJson(article, translated, convertedAt)));
                return QString();
            } catch (const std::exception &e) {
                return QString::fromUtf8(e.what());
            }
        });
        const QString failure = co_await writing;
        if (!self)
            co_return;
        if (!failure.isEmpty()) {
            qWarning().noquote() << "velmo-server: cannot store the translation of" << job.articleId << ":" << failure;
            fail(job.userId, job.articleId, QStringLiteral("translation_unavailable"));
            co_return;
        }

        // Deleted, reconverted or reset meanwhile: the file went or goes with its conversion folder.
        record = m_store.article(job.userId, job.articleId);
        // The status alone would not do: an article converted anew and requested again may also be
        // translating, but from other content.
        if (!record || record->article.translation.status != translating || record->contentDir != contentDir
            || record->article.convertedAt != convertedAt)
            co_return;
        qint64 stamp = m_clock();
        const std::optional<qint64> previous = record->article.translation.translatedAt;
        // Stamps strictly increase even if the clock stands still or goes back: with a previous
        // stamp of 1000 and a clock at 990, the new one is 1001.
        if (previous && stamp <= *previous)
            stamp = *previous + 1;
        record->article.translation = TranslationInfo{QStringLiteral("ready"), std::nullopt, stamp};
        m_store.updateArticle(*record);
        // Charged only on success, so failed and dropped jobs cost nothing. The month is that of
        // completion: a job begun on 31 January and finished on 1 February counts for February.
        m_store.addTranslationUsage(job.userId, month(), prepared.article.chars);
    } catch (const std::exception &e) {
        // A storage failure: the job stays queued or translating and runs again at the next start.
        qWarning("velmo-server: translation job failed: %s", e.what());
    }
}

} // namespace velmo::server
