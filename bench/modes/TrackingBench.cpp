// SPDX-License-Identifier: GPL-3.0-or-later
// One tracking step at 1920 x 1080 with a track of N points before the step:
// the search in the 11 x 11 window, the sub-pixel fit, ClearOverlay, the
// trajectory and the cross, the chart with both curves, the update of every
// lag's mean and the MSD fit, and the status line the main window asks for
// after the step (the maximum-likelihood D, refitted when the track grew by
// 1 %), in a shown image window under the offscreen platform. Each step adds
// a point, as in use, so a run of a few hundred steps lengthens the track by
// that much.
//
//   x_memcpy     the step against a memcpy of the frame in the same run;
//   clear_share  the part of the step spent in ClearOverlay.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "bench/video/BenchTiming.h"
#include "bench/video/BenchWindow.h"
#include "modes/DiffusionFit.h"
#include "modes/DiffusionMle.h"
#include "modes/PairOverlaps.h"
#include "modes/ParticleFit.h"
#include "modes/SearchBrownUnit.h"
#include "settings/Calibration.h"
#include "video/VideoImageFrm.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// A dark Gaussian spot of radius 2 pixels at `centre` on a grey frame.
void PaintParticle(TBitmap& frame, TPoint centre)
{
    for (int32_t y = centre.y - 6; y <= centre.y + 6; ++y) {
        for (int32_t x = centre.x - 6; x <= centre.x + 6; ++x) {
            const double r2 = double((x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y));
            const int grey = int(std::lround(200 * (1 - 0.8 * std::exp(-r2 / 8))));
            frame.Canvas().SetPixel(x, y, TColor(uint8_t(grey), uint8_t(grey), uint8_t(grey)));
        }
    }
}

class TTrackingWindow {
public:
    explicit TTrackingWindow(size_t points) : window_(kWidth, kHeight, {{"ShowRight", "1"}}), form_(&window_.Form())
    {
        // A random walk of `points` positions; the particle sits on the last.
        std::vector<TPoint> walk{{kWidth / 2, kHeight / 2}};
        std::mt19937 random(5);
        std::uniform_int_distribution<int32_t> move(-3, 3);
        while (walk.size() < points)
            walk.push_back({std::clamp(walk.back().x + move(random), 0, kWidth - 1),
                            std::clamp(walk.back().y + move(random), 0, kHeight - 1)});
        particle_ = walk.back();
        PaintParticle(form_->FrameBitmap(), particle_);

        mode_ = std::make_unique<TSearchBrown>(form_);
        mode_->Track = walk;
        mode_->MsdByLag.assign(points, 0.0);
        for (size_t i = 1; i < points; ++i)
            mode_->MsdByLag[i] = double(i);
        // The measurement holds as many points, in the frames before the first step's.
        auto& measurement = const_cast<TTrackMeasurement&>(mode_->Measurement());
        std::normal_distribution<double> error(0, 0.05);
        for (size_t i = 0; i < points; ++i) {
            TTrackSample sample;
            sample.X = walk[i].x + error(random);
            sample.Y = walk[i].y + error(random);
            sample.Fitted = true;
            sample.Frame = int64_t(i) - int64_t(points);
            measurement.Add(sample);
        }
        benchmark::DoNotOptimize(mode_->MeasurementText(TCalibration{}));
        form_->SelectionRect = TRect{particle_.x - 5, particle_.y - 5, particle_.x + 6, particle_.y + 6};
        form_->repaint();

        frame_.assign(size_t(form_->FrameBitmap().ByteCount()), 0);
        spare_ = frame_;
    }

    double Step()
    {
        const double start = ThreadSeconds();
        mode_->ProcessFrame(nullptr, form_);
        benchmark::DoNotOptimize(mode_->MeasurementText(TCalibration{}));
        return ThreadSeconds() - start;
    }

    double ClearSeconds()
    {
        return SecondsPerRun([&] { form_->ClearOverlay(); });
    }
    double MemcpySeconds() { return ::MemcpySeconds(spare_.data(), frame_.data(), frame_.size()); }

private:
    TBenchWindow window_;
    TVideoImageForm* form_;
    std::unique_ptr<TSearchBrown> mode_;
    TPoint particle_;
    std::vector<uint8_t> frame_, spare_;
};

void BM_TrackingStep(benchmark::State& state)
{
    TTrackingWindow window(size_t(state.range(0)));
    const double memcpySeconds = window.MemcpySeconds();
    double total = 0;
    for (auto _ : state) {
        const double seconds = window.Step();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double mean = total / double(state.iterations());
    state.counters["x_memcpy"] = mean / memcpySeconds;
    state.counters["clear_share"] = window.ClearSeconds() / mean;
}

BENCHMARK(BM_TrackingStep)->ArgName("points")->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The diffusion fit each tracking step adds, on a track of 100,000 points: a
// moving particle (MSD proportional to the lag: two lags) and a still one
// (flat MSD: the most lags, the dearest error). Against a 1920 x 1080 memcpy.
void BM_DiffusionFit(benchmark::State& state)
{
    constexpr size_t kPoints = 100000;
    std::vector<double> msd(kPoints);
    for (size_t i = 1; i < kPoints; ++i)
        msd[i] = state.range(0) == 0 ? double(i) : 1.0;
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 3), spare(frame.size());
    const double memcpySeconds = MemcpySeconds(spare.data(), frame.data(), frame.size());
    double total = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        benchmark::DoNotOptimize(FitDiffusion(msd));
        const double seconds = ThreadSeconds() - start;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["x_memcpy"] = total / double(state.iterations()) / memcpySeconds;
}

BENCHMARK(BM_DiffusionFit)->ArgName("still")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The sub-pixel fit of one tracking step alone: the 11 x 11 window around a
// particle of radius 2 pixels with noise, against a 1920 x 1080 memcpy.
void BM_ParticleFit(benchmark::State& state)
{
    TBitmap frame(64, 64);
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 4);
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            const double r2 = (x - 31.7) * (x - 31.7) + (y - 32.2) * (y - 32.2);
            const int grey = std::clamp(int(std::lround(180 * (1 - 0.7 * std::exp(-r2 / 8)) + noise(random))), 0, 255);
            frame.Canvas().SetPixel(x, y, TColor(uint8_t(grey), uint8_t(grey), uint8_t(grey)));
        }
    }
    std::vector<uint8_t> bytes(size_t(kWidth) * kHeight * 3), spare(bytes.size());
    const double memcpySeconds = MemcpySeconds(spare.data(), bytes.data(), bytes.size());
    double total = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        benchmark::DoNotOptimize(FitParticle(frame, 32, 32, 5));
        const double seconds = ThreadSeconds() - start;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["x_memcpy"] = total / double(state.iterations()) / memcpySeconds;
}

BENCHMARK(BM_ParticleFit)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The count of pairs of point pairs each found point adds to a track with
// gaps (a fifth of the frames missing), for the MSD fit's error.
void BM_PairOverlaps(benchmark::State& state)
{
    TPairOverlaps overlaps;
    std::mt19937 random(4);
    int64_t frame = 0;
    for (int i = 0; i < 1000; ++i)
        overlaps.Add(frame += random() % 5 == 0 ? 2 : 1);
    std::vector<uint8_t> bytes(size_t(kWidth) * kHeight * 3), spare(bytes.size());
    const double memcpySeconds = MemcpySeconds(spare.data(), bytes.data(), bytes.size());
    double total = 0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        overlaps.Add(frame += random() % 5 == 0 ? 2 : 1);
        const double seconds = ThreadSeconds() - begin;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    benchmark::DoNotOptimize(overlaps.Count(1, 1, 0));
    state.counters["x_memcpy"] = total / double(state.iterations()) / memcpySeconds;
}

BENCHMARK(BM_PairOverlaps)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The maximum-likelihood fit of D over a track of N points, which the export
// runs (warm = 0: the search over the whole range), and the refit the status
// line runs when the track has grown by 1 % (warm = 1: from the fit of the
// first 99 % of the points).
void BM_DiffusionMle(benchmark::State& state)
{
    const size_t points = size_t(state.range(0));
    std::vector<double> x(points), y(points), t(points);
    std::mt19937 random(9);
    std::normal_distribution<double> step(0, 0.5), error(0, 0.1);
    double px = 0, py = 0;
    for (size_t i = 0; i < points; ++i) {
        px += step(random);
        py += step(random);
        x[i] = px + error(random);
        y[i] = py + error(random);
        t[i] = double(i);
    }
    std::optional<double> start;
    if (state.range(1) != 0) {
        const size_t shorter = points - points / 100;
        start =
            FitDiffusionMle(std::span(x).first(shorter), std::span(y).first(shorter), std::span(t).first(shorter)).Phi;
    }
    std::vector<uint8_t> bytes(size_t(kWidth) * kHeight * 3), spare(bytes.size());
    const double memcpySeconds = MemcpySeconds(spare.data(), bytes.data(), bytes.size());
    double total = 0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        benchmark::DoNotOptimize(FitDiffusionMle(x, y, t, start));
        const double seconds = ThreadSeconds() - begin;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["x_memcpy"] = total / double(state.iterations()) / memcpySeconds;
}

BENCHMARK(BM_DiffusionMle)
    ->ArgNames({"points", "warm"})
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
