// SPDX-License-Identifier: GPL-3.0-or-later
// The frame kernels at camera sizes. Each benchmark also reports x_memcpy: its
// time as a multiple of a memcpy of the same frame, timed just before it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "bench/video/BenchTiming.h"
#include "platform/cpu/CpuIsa.h"
#include "platform/raster/ScanlineBytes.h"
#include "video/FrameKernels.h"

namespace {

// Frames in the frame bitmap's layout, filled with noise.
struct TFrames {
    TFrames(int32_t width, int32_t height)
        : Width(width), Height(height), Stride(ScanlineBytes(width, 24, 32)), Size(size_t(Stride) * size_t(height)),
          Incoming(Size), Stored(Size), Spare(Size)
    {
        std::mt19937 random(7);
        for (auto* frame : {&Incoming, &Stored})
            for (auto& b : *frame)
                b = uint8_t(random());
    }
    int32_t Width, Height, Stride;
    size_t Size;
    std::vector<uint8_t> Incoming, Stored, Spare;
};

TFrames FramesOf(const benchmark::State& state)
{
    return TFrames(int32_t(state.range(0)), int32_t(state.range(1)));
}

// Times the iterations by hand, in processor time, and reports them against
// the memcpy.
class TTimer {
public:
    explicit TTimer(TFrames& frames)
        : memcpySeconds_(MemcpySeconds(frames.Spare.data(), frames.Incoming.data(), frames.Size))
    {
    }
    void Start() { start_ = ThreadSeconds(); }
    void Stop(benchmark::State& state, int repeat = 1)
    {
        const double seconds = (ThreadSeconds() - start_) / repeat;
        state.SetIterationTime(seconds);
        total_ += seconds;
    }
    void Report(benchmark::State& state) const
    {
        state.counters["x_memcpy"] = total_ / double(std::max<int64_t>(state.iterations(), 1)) / memcpySeconds_;
    }

private:
    double memcpySeconds_;
    double start_ = 0;
    double total_ = 0;
};

// The instruction set of argument `index`, as far as the processor has it; the
// best one again when the benchmark ends.
class TIsaScope {
public:
    TIsaScope(benchmark::State& state, int index)
    {
        const auto isa = TIsa(state.range(index));
        SetIsa(isa);
        state.SetLabel(ActiveIsa() == isa ? IsaName(isa) : "not supported");
    }
    ~TIsaScope() { SetIsa(SupportedIsa()); }
    TIsaScope(const TIsaScope&) = delete;
    TIsaScope& operator=(const TIsaScope&) = delete;
};

// Runs `step` once per iteration, timed; a step much shorter than reading the
// clock runs `repeat` times under one reading.
template <class Step>
void Run(benchmark::State& state, TFrames& frames, Step step, int repeat = 1)
{
    TTimer timer(frames);
    for (auto _ : state) {
        timer.Start();
        for (int i = 0; i < repeat; ++i) {
            step();
            benchmark::ClobberMemory();
        }
        timer.Stop(state, repeat);
    }
    timer.Report(state);
}

void BM_Memcpy(benchmark::State& state)
{
    TFrames frames = FramesOf(state);
    Run(state, frames, [&] { std::memcpy(frames.Spare.data(), frames.Incoming.data(), frames.Size); });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frames.Size));
}

void Smooth(benchmark::State& state, int32_t period)
{
    const TIsaScope isa(state, 2);
    TFrames frames = FramesOf(state);
    Run(state, frames, [&] {
        SmoothHorizontally(frames.Incoming.data(), frames.Width, frames.Height, frames.Stride, frames.Size, period);
    });
}

void BM_SmoothOnePass(benchmark::State& state)
{
    Smooth(state, 0);
}
// HorzMAPeriod 1, as in the frame step.
void BM_SmoothTwoPasses(benchmark::State& state)
{
    Smooth(state, 1);
}

void BM_TimeAverage(benchmark::State& state)
{
    const TIsaScope isa(state, 3);
    TFrames frames = FramesOf(state);
    const auto period = int32_t(state.range(2));
    Run(state, frames, [&] { SmoothInTime(frames.Incoming.data(), frames.Stored.data(), frames.Size, period); });
}

void BM_TimeAverageAndStore(benchmark::State& state)
{
    TFrames frames = FramesOf(state);
    Run(state, frames, [&] { SmoothInTimeAndStore(frames.Incoming.data(), frames.Stored.data(), frames.Size, 5); });
}

// The frame step's smoothing (HorzMAPeriod 1) and average (TimeMAPeriod 5)
// from the delivered frame into the stored one, which the delivered one leaves
// as it came.
void BM_SmoothAndStore(benchmark::State& state)
{
    const TIsaScope isa(state, 2);
    TFrames frames = FramesOf(state);
    Run(state, frames, [&] {
        SmoothAndStore(frames.Incoming.data(), frames.Stored.data(), frames.Width, frames.Height, frames.Stride,
                       frames.Size, 1, 5);
    });
}

void BM_RowProfile(benchmark::State& state)
{
    TFrames frames = FramesOf(state);
    std::vector<double> profile(size_t(frames.Width));
    Run(
        state, frames, [&] { RowIntensity(frames.Incoming.data(), frames.Width, profile.data()); }, 100);
}

void BM_MeanProfile(benchmark::State& state)
{
    const TIsaScope isa(state, 2);
    TFrames frames = FramesOf(state);
    std::vector<double> profile(size_t(frames.Width));
    Run(state, frames,
        [&] { MeanIntensity(frames.Incoming.data(), frames.Width, frames.Height, frames.Stride, profile.data()); });
}

constexpr int64_t Portable = int64_t(TIsa::Portable);
constexpr int64_t Ssse3 = int64_t(TIsa::Ssse3);
constexpr int64_t Avx2 = int64_t(TIsa::Avx2);
constexpr int64_t Avx512Vl = int64_t(TIsa::Avx512Vl);

void Sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h"})->Args({640, 480})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMicrosecond);
}

void SizesAndIsas(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "isa"})->UseManualTime()->Unit(benchmark::kMicrosecond);
    for (int64_t isa : {Avx512Vl, Avx2, Ssse3, Portable})
        b->Args({640, 480, isa})->Args({1920, 1080, isa});
}

void SizesPeriodsAndIsas(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "period", "isa"})->UseManualTime()->Unit(benchmark::kMicrosecond);
    for (int64_t period : {2, 5, 7})
        b->Args({640, 480, period, Avx512Vl})->Args({1920, 1080, period, Avx512Vl});
    for (int64_t isa : {Avx2, Ssse3, Portable})
        b->Args({1920, 1080, 5, isa});
}

BENCHMARK(BM_Memcpy)->Apply(Sizes);
BENCHMARK(BM_SmoothOnePass)->Apply(SizesAndIsas);
BENCHMARK(BM_SmoothTwoPasses)->Apply(SizesAndIsas);
BENCHMARK(BM_TimeAverage)->Apply(SizesPeriodsAndIsas);
BENCHMARK(BM_TimeAverageAndStore)->Apply(Sizes);
BENCHMARK(BM_SmoothAndStore)->Apply(SizesAndIsas);
BENCHMARK(BM_RowProfile)->Apply(Sizes);
BENCHMARK(BM_MeanProfile)->Apply(SizesAndIsas);

}  // namespace
