// SPDX-License-Identifier: GPL-3.0-or-later
// A recorded 1920 x 1080 frame read and converted into the frame layout: raw and
// FFV1 video, and a multi-page TIFF file; FFV1 also with the decoder on one
// thread, timed on the wall clock since the decoder's threads work beside the
// caller's. A camera frame recorded: encoded with FFV1 on the encoder's threads,
// or an MJPEG frame passed through (timed on the processor time of the whole
// program). Each benchmark also reports x_memcpy: its time per frame as a
// multiple of a memcpy of the same (decoded) frame, timed in the same run;
// those timed on more than the caller's thread report both clocks as cpu_ms
// and wall_ms.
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
#include "platform/capture/recording/TMatroskaWriter.h"
#include "platform/capture/recording/TVideoReader.h"

#include <QBuffer>
#include <QImage>

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080, kFrames = 6, kVideoFrames = 48;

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
        TExperiment experiment = MakeExperiment(setup);
        // A video is read as a stream: its frames repeated, so that the
        // figure is the steady reading and not the rewind at its end.
        if (kind == kFfv1Grey)
            for (int32_t i = kFrames; i < kVideoFrames; ++i)
                experiment.Frames.push_back(experiment.Frames[size_t(i % kFrames)]);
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

// The clock a benchmark is timed on: the wall clock, or the processor time of
// every thread of the program (its own and the kernel's work for it).
enum class TClock { Wall, Processor };

// Runs `step` once per iteration, timed on `clock`; x_memcpy that time against
// a memcpy of `frameBytes`; cpu_ms and wall_ms both clocks per step.
template <class Step>
void TimeSteps(benchmark::State& state, size_t frameBytes, TClock clock, Step step)
{
    std::vector<uint8_t> from(frameBytes, 1), to(frameBytes, 0);
    const double memcpySeconds = MemcpySeconds(to.data(), from.data(), frameBytes);
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        const double startWall = WallClockSeconds(), startCpu = ProcessCpuSeconds();
        step();
        benchmark::ClobberMemory();
        const double wallSeconds = WallClockSeconds() - startWall, cpuSeconds = ProcessCpuSeconds() - startCpu;
        state.SetIterationTime(clock == TClock::Wall ? wallSeconds : cpuSeconds);
        wall += wallSeconds;
        cpu += cpuSeconds;
    }
    const double runs = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["x_memcpy"] = (clock == TClock::Wall ? wall : cpu) / runs / memcpySeconds;
    state.counters["cpu_ms"] = 1000 * cpu / runs;
    state.counters["wall_ms"] = 1000 * wall / runs;
}

// FFV1 1080p, the decoder on every core (0) or on one thread.
void BM_RecordingFrameThreads(benchmark::State& state)
{
    const int threads = int(state.range(0));
    state.SetLabel(threads == 0 ? "ffv1.mkv, threads" : "ffv1.mkv, one thread");
    TVideoReader reader(RecordingFile(kFfv1Grey), threads);
    std::vector<uint8_t> frame(FrameBytes(reader.Size()), 0);
    TimeSteps(state, frame.size(), TClock::Wall, [&] {
        if (reader.Next(frame.data()) == 0) {
            reader.Rewind();
            reader.Next(frame.data());
        }
    });
}

// The experiment's first 1080p picture, grey, top row first.
QImage GreyPicture()
{
    TExperimentSetup setup;
    setup.Width = kWidth;
    setup.Height = kHeight;
    setup.Frames = 1;
    const TExperiment experiment = MakeExperiment(setup);
    QImage picture(kWidth, kHeight, QImage::Format_Grayscale8);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            picture.scanLine(y)[x] =
                uint8_t(std::min<uint16_t>(experiment.Frames[0][size_t(y) * kWidth + size_t(x)], 255));
    return picture;
}

// A camera frame in YUYV: the picture as luma, chroma varying across it.
std::vector<uint8_t> YuyvFrame()
{
    const QImage picture = GreyPicture();
    std::vector<uint8_t> yuyv(size_t(kWidth) * kHeight * 2);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            uint8_t* at = yuyv.data() + (size_t(y) * kWidth + size_t(x)) * 2;
            at[0] = picture.scanLine(y)[x];
            at[1] = uint8_t(x % 2 == 0 ? 128 + (x >> 5) % 16 : 128 - (y >> 5) % 16);
        }
    return yuyv;
}

std::vector<uint8_t> MjpegFrame()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    GreyPicture().convertToFormat(QImage::Format_RGB888).save(&buffer, "JPEG", 90);
    return {bytes.begin(), bytes.end()};
}

// FFV1 is timed on the wall clock: the encoder's threads must keep up with a
// camera. An MJPEG frame passed through is timed on the processor time of the
// program, kernel included: the file is written past the page cache, so the
// writing thread also waits for the disk, which works beside the processor at
// hundreds of megabytes a second, far above a camera's few.
void BM_RecordFrame(benchmark::State& state, bool mjpeg)
{
    static QTemporaryDir dir;
    const std::vector<uint8_t> camera = mjpeg ? MjpegFrame() : YuyvFrame();
    TRawFrame raw{mjpeg ? MakeFourCc('M', 'J', 'P', 'G') : MakeFourCc('Y', 'U', 'Y', 'V'),
                  {kWidth, kHeight},
                  camera.data(),
                  camera.size(),
                  mjpeg ? 0u : uint32_t(kWidth * 2)};
    TMatroskaWriter writer(QDir(dir.path()).filePath(mjpeg ? "mjpeg.mkv" : "ffv1.mkv").toStdString());
    int64_t timeUs = 0;
    // The first frame opens the encoder and writes the header (libavcodec's FFV1
    // encoder also zeroes its worst-case packet buffer then): timed on its own.
    const double firstStart = WallClockSeconds();
    writer.Write(raw, timeUs);
    state.counters["first_ms"] = 1000 * (WallClockSeconds() - firstStart);
    // The recorder hands the muxer's clusters to the file every half second: every
    // 15 frames of a 30 frames per second camera, timed with them.
    int64_t frames = 0;
    TimeSteps(state, FrameBytes({kWidth, kHeight}), mjpeg ? TClock::Processor : TClock::Wall, [&] {
        writer.Write(raw, timeUs += 33'333);
        if (++frames % 15 == 0)
            writer.Flush();
    });
    // What the muxer still holds reaches the file: the size per frame is the stored one.
    writer.Finish();
    state.counters["frame_kB"] = double(writer.Bytes()) / 1000 / double(std::max<int64_t>(writer.FramesWritten(), 1));
}

}  // namespace

BENCHMARK_CAPTURE(BM_RecordFrame, ffv1_1080p, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecordFrame, mjpeg_passthrough, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordingFrameThreads)->ArgName("threads")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RecordingFrame)
    ->ArgName("kind")
    ->DenseRange(kRawBgr, kTiffGrey16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
