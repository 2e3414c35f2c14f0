#pragma once

#include <QString>

namespace velmo {

// The call stack of the current thread, one frame a line, for diagnostic lines; a short note where
// the platform cannot tell.
[[nodiscard]] QString currentStackTrace();

} // namespace velmo
