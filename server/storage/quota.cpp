/*
 * Checks one record's growth against its account's quota; an unknown account may not grow.
 */
#include "storage/quota.h"

namespace velmo::server {

bool fitsQuota(Store &store, const QString &userId, qint64 oldBytes, qint64 newBytes)
{
    if (newBytes <= oldBytes)
        return true;
    const std::optional<UserRecord> user = store.userById(userId);
    // storageUsed already holds the old size: 90 used, 10 old, 20 new makes 100.
    return user && store.storageUsed(userId) - oldBytes + newBytes <= user->storageQuotaBytes;
}

} // namespace velmo::server
