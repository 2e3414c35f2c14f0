#pragma once

#include "storage/storage.h"

namespace velmo::server {

// Whether the account may grow from `oldBytes` to `newBytes` for one record (shrinking always fits).
[[nodiscard]] bool fitsQuota(Store &store, const QString &userId, qint64 oldBytes, qint64 newBytes);

} // namespace velmo::server
