#pragma once

// How the profile shows sizes, counts and the application version.

#include "velmo_version.h" // velmoVersionLine, shown by the profile and the server form

#include <QString>

namespace velmo {

// Bytes: below 1 MiB as "n B"; below 1 GiB as whole MiB, "n MB"; otherwise GiB with one decimal,
// "n.n GB". Halves round away from zero.
[[nodiscard]] QString formatStorageSize(qint64 bytes);
// Characters: below 1000 as the number; below a million as whole thousands with "k"; otherwise
// millions with one decimal and "M".
[[nodiscard]] QString formatCharCount(qint64 count);
// used / quota clamped to 0..1; 0 for a quota that is not positive.
[[nodiscard]] double quotaFraction(qint64 used, qint64 quota);

} // namespace velmo
