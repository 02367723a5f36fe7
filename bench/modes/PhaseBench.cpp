// SPDX-License-Identifier: GPL-3.0-or-later
// One step of the phase-difference mode on a shown 1920 x 1080 image window
// without a selection, timed as the frame hook runs it, followed by the
// graph's redrawing of the new surface (600 x 400), as the next paint does:
// an interferogram of 20 fringes across (visibility 0.9, noise 2 levels, a
// bump of 3 rad), read along 5 or 100 sections, extrema marked, incline
// removed. Counters: x_memcpy, the step with the redrawing against a memcpy
// of the frame in the same run; step_us the same in microseconds; and, each
// apart: reconstruct_us, the reconstruction alone on a frame in cache;
// draw_us, the graph's drawing of the surface alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/video/BenchTiming.h"
#include "bench/video/BenchWindow.h"
#include "graph3d/Graph3D.h"
#include "modes/PhaseSurface.h"
#include "modes/SearchPhaseUnit.h"
#include "settings/SettingsKeys.h"
#include "tests/modes/InterferogramBitmap.h"
#include "video/VideoImageFrm.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// The interferogram in the window's frame and the mode's settings for it, read
// along `sections` sections; returns the seconds of a memcpy of the frame.
double SetUpPhaseFrame(TVideoImageForm& form, int32_t sections)
{
    TInterferogramSetup setup;
    setup.Width = kWidth;
    setup.Height = kHeight;
    setup.Period = kWidth / 20.0;
    setup.Angle = 2;
    setup.BumpSigma = 200;
    InterferogramBitmap(MakeInterferogram(setup), 0, form.FrameBitmap());
    WriteIniString(kPhasePhase, "1");
    WriteIniString(kPhaseIntensLines, std::to_string(sections));
    WriteIniString(kPhaseRegressionPoints, "25");
    WriteIniString(kPhaseRegressionX2, "0");
    WriteIniString(kPhaseRemoveIncline, "1");
    WriteIniString(kPhaseShowExtr, "1");
    form.PanelRight->resize(600, 400);
    TBitmap& frame = form.FrameBitmap();
    std::vector<uint8_t> from(frame.Bits(), frame.Bits() + frame.ByteCount()), to(from.size());
    return MemcpySeconds(to.data(), from.data(), from.size());
}

void BM_PhaseStep(benchmark::State& state)
{
    const int32_t sections = int32_t(state.range(0));
    TBenchWindow window(kWidth, kHeight, {{"ShowRight", "1"}});
    TVideoImageForm& form = window.Form();
    const double memcpySeconds = SetUpPhaseFrame(form, sections);
    TBitmap& frame = form.FrameBitmap();
    TPhaseParameters parameters;
    parameters.Sections = sections;
    parameters.Extrema = {25, 0, 0.5};
    parameters.RemoveIncline = true;
    TPhaseSurface surface;
    const double reconstructSeconds = SecondsPerRun([&] {
        ReconstructPhase(frame, {0, 0, kWidth, kHeight}, parameters, surface);
    });

    TSearchPhase mode(&form);
    TGraph3D& graph = *mode.Graph();
    graph.resize(600, 400);
    if (!mode.Surface().Found() || mode.Surface().Fringes != 20)
        state.SkipWithError("the reconstruction does not find the 20 fringes");
    const double drawSeconds = SecondsPerRun([&] {
        graph.ClearTrapezes();
        graph.DrawGraph(graph.Canvas(), false);
    });
    double total = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        form.OnFrame(&form, &form);
        graph.DrawGraph(graph.Canvas(), false);
        const double seconds = ThreadSeconds() - start;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double mean = total / double(state.iterations());
    state.counters["x_memcpy"] = mean / memcpySeconds;
    state.counters["step_us"] = 1e6 * mean;
    state.counters["reconstruct_us"] = 1e6 * reconstructSeconds;
    state.counters["draw_us"] = 1e6 * drawSeconds;
    state.counters["memcpy_us"] = 1e6 * memcpySeconds;
    state.counters["cells"] = graph.Trapezes().Count();
}

BENCHMARK(BM_PhaseStep)->ArgName("sections")->Arg(5)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A frame of 100 sections as it reaches the screen: the step, then the
// graph's paint event (repaint), with the mouse turning the graph between
// frames (dragging:1) or not. While a drag shows its preview, the new data
// waits for the drag's end: the frame costs the step, one move of the
// preview and a paint that only shows the bitmap. Counters as above.
void BM_PhaseFrameShown(benchmark::State& state)
{
    const bool dragging = state.range(0) != 0;
    TBenchWindow window(kWidth, kHeight, {{"ShowRight", "1"}});
    TVideoImageForm& form = window.Form();
    const double memcpySeconds = SetUpPhaseFrame(form, 100);

    TSearchPhase mode(&form);
    TGraph3D& graph = *mode.Graph();
    graph.resize(600, 400);
    graph.repaint();
    int32_t x = 100;
    if (dragging) {
        graph.LeftButtonDown(x, 200);
        graph.MouseMoveTo(++x, 200);
    }
    double total = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        form.OnFrame(&form, &form);
        if (dragging)
            graph.MouseMoveTo(x = x < 500 ? x + 1 : 100, 200);
        graph.repaint();
        const double seconds = ThreadSeconds() - start;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (dragging)
        graph.LeftButtonUp();
    const double mean = total / double(state.iterations());
    state.counters["x_memcpy"] = mean / memcpySeconds;
    state.counters["step_us"] = 1e6 * mean;
    state.counters["memcpy_us"] = 1e6 * memcpySeconds;
}

BENCHMARK(BM_PhaseFrameShown)->ArgName("dragging")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
