/*
 * Keeps the full message as UTF-8 in the exception base and the bare cause beside it.
 */
#include "platform/secure_store.h"

namespace velmo {

SecureStoreError::SecureStoreError(const QString &message, QString reason)
    : std::runtime_error(message.toStdString())
    , m_reason(std::move(reason))
{
}

SecureStore::~SecureStore() = default;

} // namespace velmo
