/*
 * Reads the calling thread's CPU clock with POSIX clock_gettime and returns it in seconds.
 */
#include "render/ThreadCpuClock.h"

#include <ctime>

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}
