#pragma once

// The one injectable source of "now": milliseconds since the Unix epoch.

#include <QDateTime>

#include <functional>

namespace velmo {

using Clock = std::function<qint64()>;

[[nodiscard]] inline Clock systemClock()
{
    return [] { return QDateTime::currentMSecsSinceEpoch(); };
}

} // namespace velmo
