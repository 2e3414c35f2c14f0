/*
 * Keeps the values in a hash and runs each operation through the same steps: wait one turn of the
 * event loop, then call attempt(), then touch the values. attempt() logs the operation and throws
 * when the failure rule answers a message, so a failed write or remove leaves the values
 * unchanged. The rule is consulted after the wait, so one set in the meantime still applies.
 */
#include "platform/memory_secure_store.h"

#include <QTimer>

#include <QCoroTimer>

namespace velmo {

namespace {

QString operationName(MemorySecureStore::Operation operation)
{
    switch (operation) {
    case MemorySecureStore::Operation::read:
        return QStringLiteral("read");
    case MemorySecureStore::Operation::write:
        return QStringLiteral("write");
    case MemorySecureStore::Operation::remove:
        return QStringLiteral("remove");
    }
    return {};
}

// Answers on a later turn of the event loop, like a real platform service.
QCoro::Task<> nextTurn()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

} // namespace

void MemorySecureStore::failEverything(const QString &message)
{
    // Replaces the current rule, including those stacked by failOn().
    failureRule = [message](Operation, const QString &) { return std::optional<QString>(message); };
}

void MemorySecureStore::failOn(Operation operation, const QString &key, const QString &message)
{
    // The earlier rule is copied into the new one, so calls add up: the newest is asked first and
    // passes on whatever it does not match. The copy may be empty, hence the test before calling
    // it.
    FailureRule previous = failureRule;
    failureRule = [=](Operation op, const QString &k) -> std::optional<QString> {
        if (op == operation && k == key)
            return message;
        return previous ? previous(op, k) : std::nullopt;
    };
}

void MemorySecureStore::attempt(Operation operation, const QString &key)
{
    // Logged before the rule is asked, so failed attempts appear too.
    log.append(operationName(operation) + QLatin1Char(' ') + key);
    if (!failureRule)
        return;
    if (const std::optional<QString> message = failureRule(operation, key))
        throw SecureStoreError(*message);
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    auto turn = nextTurn();
    co_await turn;
    attempt(Operation::read, key);
    const auto it = values.constFind(key);
    if (it == values.cend())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    auto turn = nextTurn();
    co_await turn;
    attempt(Operation::write, key);
    values.insert(key, value);
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    auto turn = nextTurn();
    co_await turn;
    attempt(Operation::remove, key);
    values.remove(key);
}

} // namespace velmo
