// SPDX-License-Identifier: GPL-3.0-or-later
// A recorded 1920 x 1080 frame read and converted into the frame layout: raw and
// FFV1 video, and a multi-page TIFF file. Each benchmark also reports x_memcpy:
// its time per frame as a multiple of a memcpy of the same frame, timed in the
// same run.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "bench/video/BenchTiming.h"
#include "data/SyntheticExperiment.h"
#include "platform/capture/FrameLayout.h"
#include "platform/capture/recording/RecordingFile.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080, kFrames = 6;

enum TKind { kRawBgr, kFfv1Grey, kTiffGrey, kTiffGrey16 };

struct TSample {
    const char* Name;
    int32_t Channels;
    int32_t Bits;
};
constexpr TSample kSamples[] = {{"raw.avi", 3, 8}, {"ffv1.mkv", 1, 8}, {"stack.tif", 1, 8}, {"stack16.tif", 1, 16}};

// The recordings, written once into a temporary folder.
const std::string& RecordingFile(TKind kind)
{
    static QTemporaryDir dir;
    static std::string files[std::size(kSamples)];
    std::string& file = files[kind];
    if (file.empty()) {
        const TSample& sample = kSamples[kind];
        TExperimentSetup setup;
        setup.Width = kWidth;
        setup.Height = kHeight;
        setup.Frames = kFrames;
        setup.Channels = sample.Channels;
        setup.Bits = sample.Bits;
        const TExperiment experiment = MakeExperiment(setup);
        file = QDir(dir.path()).filePath(sample.Name).toStdString();
        if (kind == kRawBgr)
            WriteVideo(file, "rawvideo", experiment);
        else if (kind == kFfv1Grey)
            WriteVideo(file, "ffv1", experiment);
        else
            WriteTiffStack(file, experiment);
    }
    return file;
}

void BM_RecordingFrame(benchmark::State& state)
{
    const TKind kind = TKind(state.range(0));
    state.SetLabel(kSamples[kind].Name);
    std::unique_ptr<TFrameReader> reader = OpenRecording(RecordingFile(kind), nullptr);
    const size_t bytes = FrameBytes(reader->Size());
    std::vector<uint8_t> frame(bytes, 0), spare(bytes, 1);
    const double memcpySeconds = MemcpySeconds(spare.data(), frame.data(), bytes);
    double total = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        if (reader->Next(frame.data()) == 0) {
            reader->Rewind();
            reader->Next(frame.data());
        }
        benchmark::ClobberMemory();
        const double seconds = ThreadSeconds() - start;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["x_memcpy"] = total / double(std::max<int64_t>(state.iterations(), 1)) / memcpySeconds;
}

}  // namespace

BENCHMARK(BM_RecordingFrame)
    ->ArgName("kind")
    ->DenseRange(kRawBgr, kTiffGrey16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
