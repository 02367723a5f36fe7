// One step of the hyperbola mode on a shown 1920 x 1080 image window without a
// selection, timed as the frame hook runs it:
//   fringe  a dark hyperbolic fringe on a noisy bright picture: the first
//           column finds it and every later one follows it (1907 crosses and
//           the curve through them);
//   worst   the darkest pixel of every column in row 0, so no column yields a
//           point and every column is searched over its whole height.
// Counters: x_memcpy, the step against a memcpy of the frame in the same run;
// wipe_x_memcpy and wipe_us, the overlay wipe (ClearOverlay) the step begins
// with; no_wipe_x_memcpy and no_wipe_us, the step less that wipe (search, fit
// and drawing); search_us, the search alone on a frame in cache; marks_us, the
// crosses and a curve through the same points painted again on the overlay.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QWindow>

#include "bench/video/BenchTiming.h"
#include "modes/FringeMarks.h"
#include "modes/FringeSearch.h"
#include "modes/SearchKlinUnit.h"
#include "settings/OptionsFrm.h"
#include "video/VideoImageFrm.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

class TShownWindow {
public:
    TShownWindow()
    {
        IniFileName = (folder_.path() + "/korvan.ini").toStdString();
        WriteIniString("General", "ShowRight", "0");
        QAction* items[4];
        for (QAction*& item : items)
            item = menu_.addAction("item");
        form_ = std::make_unique<TVideoImageForm>(nullptr, TVideoMenuItems{items[0], items[1], items[2], items[3]});
        form_->FrameBitmap().SetSize(kWidth, kHeight);
        form_->UpdateLayout();
        form_->ClearOverlay();
        form_->show();
        while (!form_->windowHandle()->isExposed())
            QCoreApplication::processEvents();
        form_->repaint();
    }

    TVideoImageForm& Form() { return *form_; }

private:
    QTemporaryDir folder_;
    QMenu menu_;
    std::unique_ptr<TVideoImageForm> form_;
};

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
    TShownWindow window;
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
    TFringeMarks marks;
    TBitmap& overlay = form.ImageControl->Picture();
    const double marksSeconds = SecondsPerRun([&] {
        marks.PaintCrosses(overlay, points, clRed);
        marks.PaintCurve(overlay, points, clGreen);
    });
    form.ClearOverlay();

    // Each step is preceded by a wipe of its own, timed apart: the step's wipe
    // does the same work in the same state of the caches.
    TSearchKlin mode(&form);
    double total = 0, wipes = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        form.ClearOverlay();
        const double wiped = ThreadSeconds();
        form.OnFrame(&form, &form);
        const double seconds = ThreadSeconds() - wiped;
        state.SetIterationTime(seconds);
        total += seconds;
        wipes += wiped - start;
    }
    const double mean = total / double(state.iterations());
    const double wipe = wipes / double(state.iterations());
    state.counters["x_memcpy"] = mean / memcpySeconds;
    state.counters["wipe_x_memcpy"] = wipe / memcpySeconds;
    state.counters["no_wipe_x_memcpy"] = (mean - wipe) / memcpySeconds;
    state.counters["wipe_us"] = 1e6 * wipe;
    state.counters["no_wipe_us"] = 1e6 * (mean - wipe);
    state.counters["search_us"] = 1e6 * searchSeconds;
    state.counters["marks_us"] = 1e6 * marksSeconds;
    state.counters["memcpy_us"] = 1e6 * memcpySeconds;
    state.counters["points"] = double(points.size());
}

BENCHMARK_CAPTURE(BM_HyperbolaStep, fringe, true)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HyperbolaStep, worst, false)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
