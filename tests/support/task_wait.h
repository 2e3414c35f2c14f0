#pragma once

// velmo::test::waitFor is the core's velmo::waitFor, which rethrows the task's exception.

#include "data/wait.h"

namespace velmo::test {

using velmo::waitFor;

} // namespace velmo::test
