#pragma once

// The secure store on QtKeychain: the Secret Service (gnome-keyring, KWallet) on Linux, the
// credential store on Windows, the keychain on macOS. Never falls back to storing secrets in the
// clear; an operation that gets no answer within the time limit fails instead of hanging.

#include "platform/secure_store.h"

#include <chrono>

namespace velmo {

class KeychainSecureStore final : public SecureStore
{
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{15000};

    // `service` names the application's entries in the platform's key ring.
    explicit KeychainSecureStore(QString service = QStringLiteral("Velmo"),
                                 std::chrono::milliseconds timeLimit = defaultTimeLimit);

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
    std::chrono::milliseconds m_timeLimit;
};

} // namespace velmo
