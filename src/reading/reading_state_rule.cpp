/*
 * Picks the next reading state from a progress fraction and builds a mark only when that state
 * differs from the current one.
 */
#include "reading/reading_state_rule.h"

namespace velmo {

ReadingState advanceState(ReadingState state, double progress)
{
    if (state == ReadingState::read || state == ReadingState::abandoned)
        return state;
    // Tested before the step to reading, so an article not started can go straight to read.
    if (progress >= 1.0)
        return ReadingState::read;
    if (progress > 0 && (state == ReadingState::notStarted || state == ReadingState::want))
        return ReadingState::reading;
    return state;
}

std::optional<ReadingMark> advanceMark(ReadingState current, const Progress &progress)
{
    const ReadingState next = advanceState(current, progress.percent);
    if (next == current)
        return std::nullopt;
    return ReadingMark{next, progress.updatedAt, true};
}

} // namespace velmo
