/*
 * Turns raw byte and character counts into short display texts, and a used amount into a bar
 * fraction. The unit is chosen from the unrounded value, and fixed() then rounds it.
 */
#include "profile_formats.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// `value` with `decimals` decimals, halves rounded away from zero (1.25 -> "1.3").
QString fixed(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return QString::number(std::round(value * scale) / scale, 'f', decimals);
}

} // namespace

QString formatStorageSize(qint64 bytes)
{
    constexpr qint64 mib = 1024LL * 1024;
    constexpr qint64 gib = mib * 1024;
    if (bytes < mib)
        return QString::number(bytes) + QStringLiteral(" B");
    // For example, 1572864 bytes are 1.5 MiB, which shows as "2 MB".
    if (bytes < gib)
        return fixed(double(bytes) / double(mib), 0) + QStringLiteral(" MB");
    return fixed(double(bytes) / double(gib), 1) + QStringLiteral(" GB");
}

QString formatCharCount(qint64 count)
{
    if (count < 1000)
        return QString::number(count);
    if (count < 1000000)
        return fixed(double(count) / 1000.0, 0) + QLatin1Char('k');
    return fixed(double(count) / 1000000.0, 1) + QLatin1Char('M');
}

double quotaFraction(qint64 used, qint64 quota)
{
    // Returning early avoids a division by zero; use above the quota is clamped to a full bar.
    if (quota <= 0)
        return 0;
    return std::clamp(double(used) / double(quota), 0.0, 1.0);
}

} // namespace velmo
