// SPDX-License-Identifier: GPL-3.0-or-later
// The image window's whole frame step: HandleFrame with both smoothings
// (HorzMAPeriod 1, TimeMAPeriod 5) and the strip on, the strip showing the
// selected row (the default) or the column means, with and without the repaint
// of the frame, its overlay and the strip under the offscreen platform.
//
// Two figures set the time against moving the frame:
//   x_memcpy  a memcpy of the frame between two buffers that stay in cache;
//   x_copy    HandleFrame with every option off, which only copies the fresh
//             frame into the frame bitmap: the same step in the same state of
//             the caches, less the work the options add.
// With the repaint, repaint_x_memcpy is the repaint's own part.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/video/BenchTiming.h"
#include "bench/video/BenchWindow.h"
#include "platform/capture/VfwCapture.h"
#include "platform/controls/ShownImage.h"
#include "platform/raster/ScanlineBytes.h"
#include "settings/OptionsFrm.h"
#include "video/VideoImageFrm.h"

namespace {

class TShownWindow {
public:
    TShownWindow(int32_t width, int32_t height)
        // The layout shows the strip; SetOptions only turns its profile on and off.
        : window_(width, height,
                  {{"HorzMAPeriod", "1"}, {"TimeMAPeriod", "5"}, {"ShowRight", "0"}, {"ShowIntens", "1"}}),
          form_(&window_.Form())
    {
        pristine_.resize(size_t(ScanlineBytes(width, 24, 32)) * size_t(height));
        std::mt19937 random(7);
        for (uint8_t& b : pristine_)
            b = uint8_t(random());
        incoming_ = pristine_;
        spare_ = pristine_;
        header_.lpData = incoming_.data();
        header_.dwBufferLength = header_.dwBytesUsed = uint32_t(incoming_.size());
        header_.lpDataOwner = &incoming_;
    }

    void SetOptions(bool on, bool averagedStrip)
    {
        for (const char* key : {"HorzMA", "TimeMA", "ShowIntens"})
            WriteIniString("General", key, on ? "1" : "0");
        WriteIniString("General", "AvgIntensity", averagedStrip ? "1" : "0");
    }

    // One frame step on a fresh camera frame, as the driver delivers it: in a
    // buffer the window may keep, swapping it for one of its own, which the
    // next frame is written into; the refill is not timed. Returns its
    // seconds; `repaintSeconds` gets the part the repaint took.
    double Step(bool repaint, double& repaintSeconds)
    {
        if (incoming_.size() != pristine_.size())
            incoming_.assign(pristine_.size(), 0);
        std::memcpy(incoming_.data(), pristine_.data(), pristine_.size());
        header_.lpData = incoming_.data();
        const double start = ThreadSeconds();
        form_->HandleFrame(&header_);
        const double handled = ThreadSeconds();
        if (repaint)
            form_->repaint();
        const double end = ThreadSeconds();
        repaintSeconds = end - handled;
        return end - start;
    }

    double MemcpySeconds() { return ::MemcpySeconds(spare_.data(), pristine_.data(), pristine_.size()); }

private:
    TBenchWindow window_;
    TVideoImageForm* form_;
    std::vector<uint8_t> pristine_, incoming_, spare_;
    VIDEOHDR header_{};
};

void Run(benchmark::State& state, bool repaint)
{
    TShownWindow window(int32_t(state.range(0)), int32_t(state.range(1)));
    const bool averagedStrip = state.range(2) != 0;
    state.SetLabel(averagedStrip ? "column means" : "selected row");
    const double memcpySeconds = window.MemcpySeconds();

    window.SetOptions(false, false);
    double copySeconds = 0;
    constexpr int copyRuns = 50;
    double repaintSeconds = 0;
    for (int i = 0; i < copyRuns; ++i)
        copySeconds += window.Step(false, repaintSeconds) / copyRuns;

    window.SetOptions(true, averagedStrip);
    double total = 0;
    double repaintTotal = 0;
    for (auto _ : state) {
        const double seconds = window.Step(repaint, repaintSeconds);
        state.SetIterationTime(seconds);
        total += seconds;
        repaintTotal += repaintSeconds;
    }
    const double mean = total / double(state.iterations());
    state.counters["x_memcpy"] = mean / memcpySeconds;
    state.counters["x_copy"] = mean / copySeconds;
    // The repaint alone: frame, overlay and strip onto the window.
    if (repaint)
        state.counters["repaint_x_memcpy"] = repaintTotal / double(state.iterations()) / memcpySeconds;
}

void BM_HandleFrame(benchmark::State& state)
{
    Run(state, false);
}
void BM_HandleFrameAndRepaint(benchmark::State& state)
{
    Run(state, true);
}

void SizesAndStrips(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "avg"})->UseManualTime()->Unit(benchmark::kMicrosecond);
    for (int64_t averaged : {0, 1})
        b->Args({640, 480, averaged})->Args({1920, 1080, averaged});
}

// The frame alone turned into the 32-bit pixels Qt shows, as the repaint does
// it, into an image the size of the frame.
void BM_ShownFrame(benchmark::State& state)
{
    const int32_t width = int32_t(state.range(0)), height = int32_t(state.range(1));
    TBitmap frame(width, height), overlay(width, height);
    std::mt19937 random(5);
    for (int32_t i = 0; i < frame.ByteCount(); ++i)
        frame.Bits()[i] = uint8_t(random());
    TOverlayMarks marks(overlay);
    marks.Refresh();
    QImage shown(width, height, QImage::Format_RGB32);
    std::vector<uint8_t> spare(size_t(frame.ByteCount()));
    const double memcpySeconds = MemcpySeconds(spare.data(), frame.Bits(), spare.size());
    double total = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        ComposeArea(frame, &overlay, &marks, shown.rect(), shown.bits(), shown.bytesPerLine());
        const double seconds = ThreadSeconds() - start;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["x_memcpy"] = total / double(state.iterations()) / memcpySeconds;
}
BENCHMARK(BM_ShownFrame)->ArgNames({"w", "h"})->Args({1920, 1080})->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_HandleFrame)->Apply(SizesAndStrips);
BENCHMARK(BM_HandleFrameAndRepaint)->Apply(SizesAndStrips);

}  // namespace
