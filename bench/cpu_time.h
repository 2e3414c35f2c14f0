#pragma once

// Processor time for benchmarks whose wall time swings while other work shares the machine.

#include <sys/resource.h>

namespace velmo::bench {

// Processor time used so far by this process (all threads) and its finished children, in ms.
inline double cpuMs()
{
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                 + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    }
    return total;
}

} // namespace velmo::bench
