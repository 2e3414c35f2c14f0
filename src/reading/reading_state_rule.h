#pragma once

// The automatic reading-state rule: progress moves an article forward (not started or wanted ->
// reading -> read) and never backwards; read and abandoned are final for it.

#include "data/models.h"

#include <optional>

namespace velmo {

[[nodiscard]] ReadingState advanceState(ReadingState state, double progress);

// The mark to store after saving `progress` on an article whose current state is `current`: a new
// automatic mark stamped with the progress time when the rule changes the state, else none (the
// existing mark stays untouched).
[[nodiscard]] std::optional<ReadingMark> advanceMark(ReadingState current, const Progress &progress);

} // namespace velmo
