// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Timing shared by the video benchmarks. Times are the thread's processor
// time, which other programs on a shared machine disturb least; every figure
// is also given as a multiple of a memcpy of the same frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>

inline double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// Processor time of every thread of the process, for work spread over threads.
inline double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// A steady clock's seconds, for how long work spread over threads takes.
inline double WallClockSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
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
