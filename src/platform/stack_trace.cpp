/*
 * Collects the calling thread's frames with backtrace() and numbers them from the caller, one a
 * line; without the execinfo header it returns a fixed note.
 */
#include "platform/stack_trace.h"

#include <QStringList>

#if __has_include(<execinfo.h>)
#include <execinfo.h>

#include <cstdlib>
#define VELMO_HAVE_EXECINFO 1
#endif

namespace velmo {

QString currentStackTrace()
{
#ifdef VELMO_HAVE_EXECINFO
    void *frames[48];
    const int count = backtrace(frames, 48);
    char **symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return QStringLiteral("(stack trace unavailable)");
    QStringList lines;
    // Frame 0 is this function.
    for (int i = 1; i < count; ++i)
        lines.append(QStringLiteral("#%1 %2").arg(i - 1).arg(QString::fromLocal8Bit(symbols[i])));
    // backtrace_symbols() allocates the array and its strings as one block, so this one call
    // releases both.
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
#else
    return QStringLiteral("(stack trace unavailable)");
#endif
}

} // namespace velmo
