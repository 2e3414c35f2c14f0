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
    // `message` names the operation, the key and the cause, for diagnostic lines; `reason` is the
    // cause alone as the platform worded it, for the user ("no secret service on this system").
    // Without a reason the message serves as one.
    explicit SecureStoreError(const QString &message, QString reason = {});

    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
    [[nodiscard]] QString reason() const { return m_reason.isEmpty() ? message() : m_reason; }

private:
    QString m_reason;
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
