// SPDX-License-Identifier: GPL-3.0-or-later
// A 1920 x 1080 camera stream through the real conversion path, as the V4L2
// backend calls it, to the frame in the frame layout: the program's own YUYV
// kernel, and libjpeg with the program's JPEG colour kernel; the
// ...Libv4lconvert benchmarks take the path the backend took before:
// libv4lconvert to top-down BGR24, then the frame laid out bottom-up by a copy.
// The MJPEG frame is the picture below at quality 85, 4:2:0: 238 kB, within
// the 100-400 kB a frame that webcams send at 1920 x 1080 and 30 fps. Each benchmark also reports
// x_memcpy, its time as a multiple of a memcpy of the decoded frame, and
// core_at_30fps, the share of one core that 30 such frames a second take.
//
// BM_Mjpeg1080pToBgrRestarts is the same picture with a restart marker after
// every row of MCUs, which the decoder splits over two threads: its time is the
// wall-clock time a frame takes (the figure that counts on an idle second core),
// and cpu_ms_all_threads what both threads spend on it. The other benchmarks
// count the calling thread's processor time, which is all they use.
#include <benchmark/benchmark.h>

#include "FakeV4l2Io.h"
#include "bench/video/BenchTiming.h"
#include "platform/capture/FrameLayout.h"
#include "platform/capture/v4l2/CompressedFrame.h"
#include "platform/capture/v4l2/TV4l2Converter.h"

#include <QCoreApplication>
#include <QImage>

#include <cmath>
#include <random>

namespace {
constexpr TFrameSize kFrame{1920, 1080};

// What a camera on an interferometer sees: a smooth light spot, fringes across it
// and sensor noise.
QImage BenchPicture()
{
    QImage image(kFrame.Width, kFrame.Height, QImage::Format_RGB888);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 3);
    for (int y = 0; y < kFrame.Height; ++y) {
        uint8_t* row = image.scanLine(y);
        for (int x = 0; x < kFrame.Width; ++x) {
            const double dx = (x - 960) / 700.0;
            const double dy = (y - 540) / 500.0;
            const double spot = std::exp(-(dx * dx + dy * dy));
            const double fringes = 0.5 + 0.5 * std::cos(0.06 * x + 0.02 * y);
            const double value = 20 + 200 * spot * fringes + noise(random);
            const uint8_t grey = uint8_t(std::clamp(value, 0.0, 255.0));
            row[3 * x] = grey;
            row[3 * x + 1] = uint8_t(grey * 0.9);
            row[3 * x + 2] = uint8_t(grey * 0.8);
        }
    }
    return image;
}

// The picture as libjpeg writes it with the same settings as Qt's writer (4:2:0,
// the quality given), and a restart marker after every row of MCUs.
std::vector<uint8_t> JpegWithRestarts(const QImage& picture, int quality)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < picture.height(); ++y)
        pixels.insert(pixels.end(), picture.constScanLine(y), picture.constScanLine(y) + picture.width() * 3);
    TJpegSettings settings;
    settings.Quality = quality;
    settings.RestartRows = 1;
    return LibjpegBytes(pixels.data(), picture.width(), picture.height(), 3, settings);
}

// One open test node with the frame in its pixel format and libv4lconvert on it.
struct TConversion {
    explicit TConversion(uint32_t pixelFormat, bool restarts = false)
    {
        FakeV4l2Node setup;
        setup.Driver = "uvcvideo";
        setup.Sizes = {kFrame};
        setup.Current = kFrame;
        setup.PixelFormats = {pixelFormat};
        io->AddNode("/dev/video0", setup);
        node = TV4l2Node::Open(io, "/dev/video0");
        converter = TV4l2Converter::Create(*node);
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        node->Ioctl(VIDIOC_G_FMT, &format);
        const QImage picture = BenchPicture();
        if (pixelFormat == V4L2_PIX_FMT_MJPEG) {
            frame = restarts ? JpegWithRestarts(picture, 85) : JpegBytes(picture, 85);
        } else {
            std::vector<uint8_t> luma;
            const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
            for (int y = 0; y < kFrame.Height; ++y)
                luma.insert(luma.end(), grey.scanLine(y), grey.scanLine(y) + kFrame.Width);
            frame = GreyYuyv(luma);
        }
        bgr.resize(FrameBytes(kFrame));
        spare.resize(bgr.size());
    }

    std::shared_ptr<FakeV4l2Io> io = std::make_shared<FakeV4l2Io>();
    std::unique_ptr<TV4l2Node> node;
    std::unique_ptr<TV4l2Converter> converter;
    v4l2_format format{};
    std::vector<uint8_t> frame;
    std::vector<uint8_t> bgr;
    std::vector<uint8_t> spare;
};

void RunConversion(benchmark::State& state, uint32_t pixelFormat, bool libv4lconvertOnly = false, bool restarts = false)
{
    TConversion conversion(pixelFormat, restarts);
    const double memcpySeconds = MemcpySeconds(conversion.spare.data(), conversion.bgr.data(), conversion.bgr.size());
    const bool jpeg = IsJpegFormat(pixelFormat);
    double total = 0;
    double processTotal = 0;
    for (auto _ : state) {
        const double start = restarts ? WallClockSeconds() : ThreadSeconds();
        const double processStart = ProcessCpuSeconds();
        // The check the backend makes on every compressed frame, then the conversion.
        const bool complete = !jpeg || EndsWithJpegEnd(conversion.frame.data(), uint32_t(conversion.frame.size()));
        const uint8_t* data = conversion.frame.data();
        const uint32_t bytes = uint32_t(conversion.frame.size());
        bool converted = complete;
        if (converted && libv4lconvertOnly) {
            converted = conversion.converter->Convert(conversion.format, data, bytes, conversion.spare);
            CopyTopDownToBottomUp(conversion.spare.data(), kFrame, conversion.bgr.data());
        } else if (converted) {
            converted = conversion.converter->ConvertToFrame(conversion.format, data, bytes, conversion.bgr.data());
        }
        benchmark::DoNotOptimize(converted);
        benchmark::ClobberMemory();
        const double seconds = (restarts ? WallClockSeconds() : ThreadSeconds()) - start;
        processTotal += ProcessCpuSeconds() - processStart;
        state.SetIterationTime(seconds);
        total += seconds;
        if (!converted) {
            state.SkipWithError("the frame did not convert");
            return;
        }
    }
    const double perFrame = total / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["x_memcpy"] = perFrame / memcpySeconds;
    state.counters["core_at_30fps"] = perFrame * 30;
    state.counters["frame_kB"] = double(conversion.frame.size()) / 1024;
    state.counters["cpu_ms_all_threads"] = 1000 * processTotal / double(std::max<int64_t>(state.iterations(), 1));
}

void BM_Mjpeg1080pToBgr(benchmark::State& state)
{
    RunConversion(state, V4L2_PIX_FMT_MJPEG);
}

void BM_Mjpeg1080pToBgrRestarts(benchmark::State& state)
{
    RunConversion(state, V4L2_PIX_FMT_MJPEG, false, true);
}

void BM_Yuyv1080pToBgr(benchmark::State& state)
{
    RunConversion(state, V4L2_PIX_FMT_YUYV);
}

void BM_Mjpeg1080pToBgrLibv4lconvert(benchmark::State& state)
{
    RunConversion(state, V4L2_PIX_FMT_MJPEG, true);
}

void BM_Yuyv1080pToBgrLibv4lconvert(benchmark::State& state)
{
    RunConversion(state, V4L2_PIX_FMT_YUYV, true);
}

BENCHMARK(BM_Mjpeg1080pToBgr)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mjpeg1080pToBgrRestarts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Yuyv1080pToBgr)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mjpeg1080pToBgrLibv4lconvert)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Yuyv1080pToBgrLibv4lconvert)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    // Qt's JPEG writer is a plug-in, found through the application.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
