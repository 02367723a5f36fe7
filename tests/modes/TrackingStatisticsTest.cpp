// SPDX-License-Identifier: GPL-3.0-or-later
// The tracking mode's numbers against the truth: generated walks of known D
// through the frame pipeline and the mode, many seeds per setting. The bias of
// D, its spread against the Cramer-Rao bound and the reported error against
// the spread, and the positions against the true ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "data/SyntheticExperiment.h"
#include "modes/DiffusionMle.h"
#include "tests/modes/WalkFeeder.h"

namespace {

// Sanitizer builds run an eighth of the seeds, with tolerances widened to match.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSeedDivisor = 8;
#else
constexpr int kSeedDivisor = 1;
#endif

struct TWalkCase {
    const char* Id;  // the test's name
    const char* Name;
    double D;  // px^2 per frame
    double Radius;
    double Noise;
    int32_t Frames;
    int Seeds;
    int32_t Size;  // frame width and height
};

struct TCaseResult {
    double Bias = 0;  // mean D / true D - 1
    double BiasError = 0;  // its standard error
    double Spread = 0;  // sd of D / true D
    double Reported = 0;  // RMS reported error / true D
    double Bound = 0;  // Cramer-Rao bound / true D at the positions' own error
    double WalkSpread = 0;  // sd of D fitted to the true positions of the same walks / true D
    double PositionRms = 0;  // per axis, px
    double Lost = 0;  // share of steps lost
};

TCaseResult RunCase(const TWalkCase& c, TWalkFeeder& feeder)
{
    const int seeds = std::max(c.Seeds / kSeedDivisor, 8);
    std::vector<double> d, walkD;
    double reported2 = 0, error2 = 0, errors = 0, lost = 0, steps = 0;
    for (int seed = 0; seed < seeds; ++seed) {
        TExperimentSetup setup;
        setup.Width = setup.Height = c.Size;
        setup.Frames = c.Frames;
        setup.Diffusion = c.D;
        setup.ParticleSigma = c.Radius;
        setup.Noise = c.Noise;
        setup.Seed = uint32_t(1000 + seed);
        const TExperiment experiment = MakeExperiment(setup);
        const TSearchBrown& mode = feeder.Track(experiment);
        const TDiffusionMle& mle = mode.Measurement().ExactMle();
        d.push_back(mle.D);
        reported2 += mle.DError * mle.DError;
        const std::vector<TTrackSample>& samples = mode.Measurement().Samples();
        std::vector<double> t(experiment.X.size());
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = double(i);
        walkD.push_back(FitDiffusionMle(experiment.X, experiment.Y, t).D);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            ++steps;
            if (samples[i].Lost) {
                ++lost;
                continue;
            }
            const double ex = samples[i].X - experiment.X[i], ey = samples[i].Y - experiment.Y[i];
            error2 += ex * ex + ey * ey;
            errors += 2;
        }
    }
    const auto spread = [](const std::vector<double>& values) {
        double mean = 0;
        for (const double v : values)
            mean += v / double(values.size());
        double var = 0;
        for (const double v : values)
            var += (v - mean) * (v - mean) / double(values.size() - 1);
        return std::pair{mean, std::sqrt(var)};
    };
    TCaseResult r;
    const auto [mean, sd] = spread(d);
    r.Bias = mean / c.D - 1;
    r.Spread = sd / c.D;
    r.WalkSpread = spread(walkD).second / c.D;
    r.BiasError = r.Spread / std::sqrt(double(d.size()));
    r.Reported = std::sqrt(reported2 / double(d.size())) / c.D;
    r.PositionRms = std::sqrt(error2 / errors);
    r.Bound = DiffusionCramerRao(std::size_t(c.Frames), c.D, r.PositionRms * r.PositionRms) / c.D;
    r.Lost = lost / steps;
    std::printf("%-26s seeds %4d  bias %+6.2f %% (se %.2f)  spread %.4f  bound %.4f  reported %.4f  rms %.3f px  "
                "lost %.3f  walks' own spread %.4f\n",
                c.Name, seeds, 100 * r.Bias, 100 * r.BiasError, r.Spread, r.Bound, r.Reported, r.PositionRms, r.Lost,
                r.WalkSpread);
    std::fflush(stdout);
    return r;
}

// The spread of D is itself a sample: over S walks its relative standard
// error is 1 / sqrt(2 (S - 1)), 5 % at 192 walks and 3 % at 576, and the
// reported error is held to 10 % of it. The walks' own spread (D fitted to
// their true positions) tells how much of the spread the walks alone give.
// clang-format off
const TWalkCase kCases[] = {
    // id           name                          D       radius noise frames seeds size
    {"Slow1000",    "slow, N = 1000",             0.0085, 4.0,   10,   1000,   48,  64},
    {"Slow50",      "slow, N = 50",               0.0085, 4.0,   10,   50,     400, 64},
    {"WholePixel",  "whole-pixel x = 10",         0.0083, 2.5,   2,    1000,   64,  64},
    {"ShortNoisy",  "short noisy, N = 50",        0.0083, 2.5,   10,   50,     400, 64},
    {"PixelAFrame", "one pixel a frame, N = 200", 0.5,    2.5,   5,    200,    576, 96},
};
// clang-format on

class TrackingStatistics : public testing::TestWithParam<TWalkCase> {};

TEST_P(TrackingStatistics, DIsUnbiasedAtTheBoundWithATruthfulError)
{
    const TWalkCase& c = GetParam();
    TWalkFeeder feeder;
    const TCaseResult r = RunCase(c, feeder);
    const double widen = std::sqrt(double(kSeedDivisor));
    EXPECT_LT(std::abs(r.Bias), 0.03 * widen);
    EXPECT_LT(r.Spread, r.Bound * (c.Frames >= 200 ? 1.10 : 1.15) * widen);
    EXPECT_NEAR(r.Reported / r.Spread, 1.0, 0.10 * widen);
    EXPECT_LT(r.Lost, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Walks, TrackingStatistics, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TWalkCase>& info) { return std::string(info.param.Id); });

TEST(TrackingPositions, OfASmallParticleAreWithinAFifthOfAPixel)
{
    TWalkFeeder feeder;
    const TCaseResult r = RunCase({"Small", "radius 2.5, noise 5", 0.5, 2.5, 5, 200, 8, 96}, feeder);
    EXPECT_LT(r.PositionRms, 0.15);
}

}  // namespace
