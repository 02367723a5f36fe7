// The frame kernels and the whole frame step at camera sizes. Each benchmark
// also reports x_memcpy: its time as a multiple of a plain memcpy of the same
// frame, timed just before it in the same run. Times are the thread's processor
// time, which other programs on a shared machine disturb least.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/raster/ScanlineBytes.h"
#include "platform/raster/TBitmap.h"
#include "settings/OptionsFrm.h"
#include "video/FrameKernels.h"

namespace {

namespace fs = std::filesystem;

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// Frames in the frame bitmap's layout, filled with noise.
struct TFrames {
    TFrames(int32_t width, int32_t height)
        : Width(width), Height(height), Stride(ScanlineBytes(width, 24, 32)), Size(size_t(Stride) * size_t(height)),
          Pristine(Size), Incoming(Size), Stored(Size), Spare(Size)
    {
        std::mt19937 random(7);
        for (auto* frame : {&Pristine, &Stored})
            for (auto& b : *frame)
                b = uint8_t(random());
        Incoming = Pristine;
    }
    int32_t Width, Height, Stride;
    size_t Size;
    std::vector<uint8_t> Pristine, Incoming, Stored, Spare;
};

TFrames FramesOf(const benchmark::State& state) { return TFrames(int32_t(state.range(0)), int32_t(state.range(1))); }

double MemcpySeconds(TFrames& frames)
{
    int64_t count = 0;
    const double start = ThreadSeconds();
    double now = start;
    for (; now - start < 0.02 || count < 3; now = ThreadSeconds(), ++count) {
        std::memcpy(frames.Spare.data(), frames.Incoming.data(), frames.Size);
        benchmark::ClobberMemory();
    }
    return (now - start) / double(count);
}

// Times the iterations by hand (the frame step leaves out its untimed refill)
// and reports them against the memcpy.
class TTimer {
public:
    explicit TTimer(TFrames& frames) : memcpySeconds_(MemcpySeconds(frames)) {}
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

const char* IsaName(TKernelIsa isa)
{
    switch (isa) {
    case TKernelIsa::Portable: return "portable";
    case TKernelIsa::Ssse3: return "ssse3";
    case TKernelIsa::Avx2: return "avx2";
    }
    return "?";
}

// The instruction set of argument `index`, as far as the processor has it; the
// best one again when the benchmark ends.
class TIsa {
public:
    TIsa(benchmark::State& state, int index)
    {
        const auto isa = TKernelIsa(state.range(index));
        SetKernelIsa(isa);
        state.SetLabel(ActiveKernelIsa() == isa ? IsaName(isa) : "not supported");
    }
    ~TIsa() { SetKernelIsa(TKernelIsa::Avx2); }
    TIsa(const TIsa&) = delete;
    TIsa& operator=(const TIsa&) = delete;
};

// The settings HandleFrame reads, with both smoothings and the averaged
// profile on.
class TSettingsFile {
public:
    TSettingsFile()
    {
        folder_ = fs::temp_directory_path() / ("korvan-video-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        IniFileName = (folder_ / "korvan.ini").string();
        std::ofstream(IniFileName, std::ios::binary)
            << "[General]\nShowIntens=1\nAvgIntensity=1\nHorzMA=1\nHorzMAPeriod=1\nTimeMA=1\nTimeMAPeriod=5\n";
    }
    ~TSettingsFile()
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    TSettingsFile(const TSettingsFile&) = delete;
    TSettingsFile& operator=(const TSettingsFile&) = delete;

private:
    fs::path folder_;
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
    const TIsa isa(state, 2);
    TFrames frames = FramesOf(state);
    Run(state, frames, [&] {
        SmoothHorizontally(frames.Incoming.data(), frames.Width, frames.Height, frames.Stride, frames.Size, period);
    });
}

void BM_SmoothOnePass(benchmark::State& state) { Smooth(state, 0); }
// HorzMAPeriod 1, as in the frame step.
void BM_SmoothTwoPasses(benchmark::State& state) { Smooth(state, 1); }

void BM_TimeAverage(benchmark::State& state)
{
    const TIsa isa(state, 3);
    TFrames frames = FramesOf(state);
    const auto period = int32_t(state.range(2));
    Run(state, frames, [&] { SmoothInTime(frames.Incoming.data(), frames.Stored.data(), frames.Size, period); });
}

void BM_TimeAverageAndStore(benchmark::State& state)
{
    TFrames frames = FramesOf(state);
    Run(state, frames,
        [&] { SmoothInTimeAndStore(frames.Incoming.data(), frames.Stored.data(), frames.Size, 5); });
}

void BM_RowProfile(benchmark::State& state)
{
    TFrames frames = FramesOf(state);
    std::vector<double> profile(size_t(frames.Width));
    Run(state, frames, [&] { RowIntensity(frames.Incoming.data(), frames.Width, profile.data()); }, 100);
}

void BM_MeanProfile(benchmark::State& state)
{
    const TIsa isa(state, 2);
    TFrames frames = FramesOf(state);
    std::vector<double> profile(size_t(frames.Width));
    Run(state, frames, [&] {
        MeanIntensity(frames.Incoming.data(), frames.Width, frames.Height, frames.Stride, profile.data());
    });
}

// What HandleFrame does with HorzMA, TimeMA and the averaged strip on: six
// settings reads, two smoothing passes, the time average against the frame
// bitmap stored into it in the same sweep, and the profile. Each iteration
// starts from a fresh (untimed) copy of the camera frame, as the driver would
// deliver it.
void BM_FrameStep(benchmark::State& state)
{
    const TIsa isa(state, 2);
    static TSettingsFile settings;
    TFrames frames = FramesOf(state);
    TBitmap bitmap(frames.Width, frames.Height);
    std::memcpy(bitmap.Bits(), frames.Stored.data(), frames.Size);
    std::vector<double> profile;
    TTimer timer(frames);
    for (auto _ : state) {
        std::memcpy(frames.Incoming.data(), frames.Pristine.data(), frames.Size);
        timer.Start();
        uint8_t* data = frames.Incoming.data();
        const size_t stored = std::min(frames.Size, size_t(bitmap.ByteCount()));
        if (ReadIniBool("General", "HorzMA", false))
            SmoothHorizontally(data, bitmap.Width(), bitmap.Height(), bitmap.Stride(), frames.Size,
                               ReadIniInt("General", "HorzMAPeriod", 1));
        if (ReadIniBool("General", "TimeMA", false))
            SmoothInTimeAndStore(data, bitmap.Bits(), stored, ReadIniInt("General", "TimeMAPeriod", 5));
        else
            std::memcpy(bitmap.Bits(), data, stored);
        bitmap.Changed();
        if (ReadIniBool("General", "ShowIntens", false)) {
            profile.resize(size_t(bitmap.Width()));
            if (ReadIniBool("General", "AvgIntensity", false))
                MeanIntensity(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), profile.data());
            else
                RowIntensity(bitmap.ScanLine(0), bitmap.Width(), profile.data());
        }
        benchmark::ClobberMemory();
        timer.Stop(state);
    }
    timer.Report(state);
}

constexpr int64_t Portable = int64_t(TKernelIsa::Portable);
constexpr int64_t Ssse3 = int64_t(TKernelIsa::Ssse3);
constexpr int64_t Avx2 = int64_t(TKernelIsa::Avx2);

void Sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h"})->Args({640, 480})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMicrosecond);
}

void SizesAndIsas(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "isa"})->UseManualTime()->Unit(benchmark::kMicrosecond);
    for (int64_t isa : {Avx2, Ssse3, Portable})
        b->Args({640, 480, isa})->Args({1920, 1080, isa});
}

void SizesPeriodsAndIsas(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "period", "isa"})->UseManualTime()->Unit(benchmark::kMicrosecond);
    for (int64_t period : {2, 5, 7})
        b->Args({640, 480, period, Avx2})->Args({1920, 1080, period, Avx2});
    for (int64_t isa : {Ssse3, Portable})
        b->Args({1920, 1080, 5, isa});
}

BENCHMARK(BM_Memcpy)->Apply(Sizes);
BENCHMARK(BM_SmoothOnePass)->Apply(SizesAndIsas);
BENCHMARK(BM_SmoothTwoPasses)->Apply(SizesAndIsas);
BENCHMARK(BM_TimeAverage)->Apply(SizesPeriodsAndIsas);
BENCHMARK(BM_TimeAverageAndStore)->Apply(Sizes);
BENCHMARK(BM_RowProfile)->Apply(Sizes);
BENCHMARK(BM_MeanProfile)->Apply(SizesAndIsas);
BENCHMARK(BM_FrameStep)->Apply(SizesAndIsas);

}  // namespace

BENCHMARK_MAIN();
