// SPDX-License-Identifier: GPL-3.0-or-later
// One step of the hyperbola mode on a shown 1920 x 1080 image window without a
// selection, timed as the frame hook runs it:
//   fringe  a dark hyperbolic fringe on a noisy bright picture: the first
//           column finds it and every later one follows it (1907 crosses and
//           the curve through them);
//   worst   the darkest pixel of every column in row 0, so no column yields a
//           point and every column is searched over its whole height.
// Counters: x_memcpy, the step (wiping the last step's marks included)
// against a memcpy of the frame in the same run; step_us the same in
// microseconds; and, each apart: wipe_us, the wipe of one step's marks
// (ClearOverlay); search_us, the search on a frame in cache; plain_us, the
// search as the rule reads, one pixel at a time, whose points the search must
// give; marks_us, the crosses and a curve through the same points painted
// again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bench/video/BenchTiming.h"
#include "bench/video/BenchWindow.h"
#include "modes/FringeSearch.h"
#include "modes/SearchKlinUnit.h"
#include "tests/modes/ReferenceFringeSearch.h"
#include "video/VideoImageFrm.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

void SetGrey(TBitmap& frame, int32_t x, int32_t y, int value)
{
    uint8_t* pixel = frame.ScanLine(y) + 3 * x;
    pixel[0] = pixel[1] = pixel[2] = uint8_t(std::clamp(value, 0, 255));
}

// Bright noise, 150 .. 255 in every channel.
void FillNoise(TBitmap& frame)
{
    std::mt19937 random(3);
    for (int32_t y = 0; y < frame.Height(); ++y) {
        uint8_t* row = frame.ScanLine(y);
        for (int32_t i = 0; i < 3 * frame.Width(); ++i)
            row[i] = uint8_t(150 + random() % 106);
    }
}

// A dark fringe, five rows wide, along y = 300 - 1000 / (x - width).
void DrawFringe(TBitmap& frame)
{
    for (int32_t x = 0; x < frame.Width(); ++x) {
        const double centre = 300.0 - 1000.0 / (double(x) - frame.Width());
        for (int32_t dy = -2; dy <= 2; ++dy) {
            const int32_t y = int32_t(std::lround(centre)) + dy;
            if (y >= 0 && y < frame.Height())
                SetGrey(frame, x, y, 20 + 25 * std::abs(dy));
        }
    }
}

void DarkenTopRow(TBitmap& frame)
{
    for (int32_t x = 0; x < frame.Width(); ++x)
        SetGrey(frame, x, 0, 0);
}

void BM_HyperbolaStep(benchmark::State& state, bool fringe)
{
    TBenchWindow window(kWidth, kHeight, {{"ShowRight", "0"}});
    TVideoImageForm& form = window.Form();
    TBitmap& frame = form.FrameBitmap();
    FillNoise(frame);
    if (fringe)
        DrawFringe(frame);
    else
        DarkenTopRow(frame);

    std::vector<uint8_t> from(frame.Bits(), frame.Bits() + frame.ByteCount()), to(from.size());
    const double memcpySeconds = MemcpySeconds(to.data(), from.data(), from.size());
    std::vector<TPoint> points;
    TRect work;
    form.GetWorkRect(work);
    const double searchSeconds = SecondsPerRun([&] { FindFringePoints(frame, work, points); });
    std::vector<TPoint> plainPoints;
    const double plainSeconds = SecondsPerRun([&] { plainPoints = Reference::FringePoints(frame, work); });
    if (plainPoints != points)
        state.SkipWithError("the search differs from the plain loop");
    TCanvas& overlay = form.ImageControl->Picture().Canvas();
    const double marksSeconds = SecondsPerRun([&] {
        overlay.Pen = TPen{clRed, 1, psSolid};
        overlay.Crosses(points, 2);
        overlay.Pen = TPen{clGreen, 2, psSolid};
        overlay.Polyline(points);
    });
    form.ClearOverlay();

    TSearchKlin mode(&form);
    double wipeSeconds = 0;
    constexpr int kWipes = 100;
    for (int i = 0; i < kWipes; ++i) {
        form.OnFrame(&form, &form);
        const double start = ThreadSeconds();
        form.ClearOverlay();
        wipeSeconds += (ThreadSeconds() - start) / kWipes;
    }
    double total = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        form.OnFrame(&form, &form);
        const double seconds = ThreadSeconds() - start;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double mean = total / double(state.iterations());
    state.counters["x_memcpy"] = mean / memcpySeconds;
    state.counters["step_us"] = 1e6 * mean;
    state.counters["wipe_us"] = 1e6 * wipeSeconds;
    state.counters["search_us"] = 1e6 * searchSeconds;
    state.counters["plain_us"] = 1e6 * plainSeconds;
    state.counters["marks_us"] = 1e6 * marksSeconds;
    state.counters["memcpy_us"] = 1e6 * memcpySeconds;
    state.counters["points"] = double(points.size());
}

BENCHMARK_CAPTURE(BM_HyperbolaStep, fringe, true)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HyperbolaStep, worst, false)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
