#pragma once

#include <QtGlobal>
#include <time.h>

// CPU time of the calling thread, in microseconds: what a piece of work costs the thread
// that runs it, unaffected by other work on a loaded machine taking its cores away or by
// another process's writes holding the disk.
inline qint64 threadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
