/*
 * Each operation builds a QtKeychain job for one key and passes it to run(), which starts it and
 * suspends until the job finishes or the time limit passes. The caller then judges the Outcome
 * copied out of the job, since the job deletes itself and must not be touched afterwards. Reading
 * and deleting take a missing entry as an ordinary answer; other errors, and silence, leave
 * through fail() as a SecureStoreError.
 */
#include "platform/keychain_secure_store.h"

#include <QCoroSignal>
#include <QPointer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace velmo {

namespace {

// What a finished job reported, copied out while the job still exists.
struct Outcome
{
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

// Starts `job` (which deletes itself once finished) and waits for it at most `timeLimit`.
QCoro::Task<Outcome> run(QKeychain::Job *job, std::chrono::milliseconds timeLimit)
{
    // Shared with the lambda because the job may still answer after the time limit, when this
    // coroutine's frame is gone; a plain local captured by reference would dangle then.
    auto outcome = std::make_shared<Outcome>();
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job *finished) {
        outcome->finished = true;
        outcome->error = finished->error();
        outcome->errorString = finished->errorString();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
            outcome->text = read->textData();
    });
    // Becomes null if the job is deleted during start(). Together with the finished flag it keeps
    // the wait below from using a dead job or waiting for a signal that was already emitted.
    QPointer<QKeychain::Job> guard(job);
    job->start();
    if (guard && !outcome->finished) {
        auto finished = qCoro(job, &QKeychain::Job::finished, timeLimit);
        co_await finished;
    }
    co_return *outcome;
}

[[noreturn]] void fail(const QString &operation, const QString &key, const Outcome &outcome)
{
    const QString reason = !outcome.finished   ? QStringLiteral("the key ring did not answer")
                           : outcome.errorString.isEmpty() ? QStringLiteral("the key ring refused (error %1)").arg(int(outcome.error))
                                                           : outcome.errorString;
    // An unanswered outcome still holds the initial NoError, so its number would mislead and is
    // left out.
    const QString detail = outcome.finished ? QStringLiteral("%1 (error %2)").arg(reason).arg(int(outcome.error)) : reason;
    throw SecureStoreError(QStringLiteral("secure store: %1 \"%2\" failed: %3").arg(operation, key, detail), reason);
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service, std::chrono::milliseconds timeLimit)
    : m_service(std::move(service))
    , m_timeLimit(timeLimit)
{
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    auto running = run(job, m_timeLimit);
    const Outcome outcome = co_await running;
    if (outcome.finished && outcome.error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    // Both tests are needed: after a timeout the error is still NoError, and testing it alone
    // would return an empty text as if it had been stored.
    if (!outcome.finished || outcome.error != QKeychain::NoError)
        fail(QStringLiteral("reading"), key, outcome);
    co_return outcome.text;
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    auto running = run(job, m_timeLimit);
    const Outcome outcome = co_await running;
    if (!outcome.finished || outcome.error != QKeychain::NoError)
        fail(QStringLiteral("writing"), key, outcome);
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    auto running = run(job, m_timeLimit);
    const Outcome outcome = co_await running;
    // Deleting an absent entry counts as success, so remove() can be repeated.
    if (outcome.finished && outcome.error == QKeychain::EntryNotFound)
        co_return;
    if (!outcome.finished || outcome.error != QKeychain::NoError)
        fail(QStringLiteral("deleting"), key, outcome);
}

} // namespace velmo
