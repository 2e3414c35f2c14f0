#pragma once

// The secure store: an encrypted key-value store of texts provided by the operating system. Every
// operation is asynchronous and may fail (no service, a locked key ring, a corrupt file); a failure
// throws SecureStoreError. A missing key is not a failure.

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace velmo {

class SecureStoreError : public std::runtime_error
{
public:
    // `stackTrace` is where the failure was noticed, for diagnostics.
    SecureStoreError(const QString &message, QString stackTrace);

    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
    [[nodiscard]] const QString &stackTrace() const { return m_stackTrace; }

private:
    QString m_stackTrace;
};

class SecureStore
{
public:
    virtual ~SecureStore();

    // The value under `key`, or none when there is none.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Deleting a key that does not exist succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace velmo
