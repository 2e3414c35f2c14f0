#pragma once

// Runs a coroutine to completion on a nested event loop: for command-line entry points and
// tests, never for code that already runs inside the application's event loop.

#include <QCoroTask>

namespace velmo {

using QCoro::waitFor;

} // namespace velmo
