#pragma once

// A secure store held in memory, for tests that need failures the real key ring cannot be made to
// produce on demand (a failure of one operation on one key, or from the n-th operation on).

#include "platform/secure_store.h"

#include <QHash>
#include <QStringList>

#include <functional>

namespace velmo {

class MemorySecureStore final : public SecureStore
{
public:
    enum class Operation { read, write, remove };

    // Decides whether an operation fails: answers the error message, or none to let it succeed.
    using FailureRule = std::function<std::optional<QString>(Operation, const QString &key)>;

    QHash<QString, QString> values;
    // Every operation attempted, as "read token", "write refresh_token", "remove token".
    QStringList log;
    FailureRule failureRule;

    // Convenience rules.
    void failEverything(const QString &message = QStringLiteral("no secure storage available"));
    void failOn(Operation operation, const QString &key,
                const QString &message = QStringLiteral("secure storage refused the operation"));

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    void attempt(Operation operation, const QString &key);
};

} // namespace velmo
