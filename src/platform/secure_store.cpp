#include "platform/secure_store.h"

namespace velmo {

SecureStoreError::SecureStoreError(const QString &message, QString stackTrace)
    : std::runtime_error(message.toStdString())
    , m_stackTrace(std::move(stackTrace))
{
}

SecureStore::~SecureStore() = default;

} // namespace velmo
