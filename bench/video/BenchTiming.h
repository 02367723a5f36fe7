// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Timing shared by the video benchmarks. Times are the thread's processor
// time, which other programs on a shared machine disturb least; every figure
// is also given as a multiple of a memcpy of the same frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <ctime>

inline double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// Seconds per run of step, run over and over for 20 ms (at least 3 times).
template <class Step>
double SecondsPerRun(Step step)
{
    int64_t count = 0;
    const double start = ThreadSeconds();
    double now = start;
    for (; now - start < 0.02 || count < 3; now = ThreadSeconds(), ++count) {
        step();
        benchmark::ClobberMemory();
    }
    return (now - start) / double(count);
}

// One memcpy of count bytes between two buffers that stay in cache from one
// copy to the next: the fastest a frame moves on this machine.
inline double MemcpySeconds(uint8_t* to, const uint8_t* from, size_t count)
{
    return SecondsPerRun([&] { std::memcpy(to, from, count); });
}
