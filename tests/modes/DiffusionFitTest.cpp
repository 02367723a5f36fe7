// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "modes/DiffusionFit.h"
#include "modes/PairOverlaps.h"

namespace {

struct TPos {
    double x, y;
};

// The time-averaged MSD of every lag, straight from the pairs.
std::vector<double> MsdOf(const std::vector<TPos>& track, std::size_t mostLag = SIZE_MAX)
{
    std::vector<double> msd(track.size(), 0.0);
    for (std::size_t n = 1; n < track.size() && n <= mostLag; ++n) {
        double sum = 0;
        for (std::size_t k = 0; k + n < track.size(); ++k) {
            const double dx = track[k + n].x - track[k].x, dy = track[k + n].y - track[k].y;
            sum += dx * dx + dy * dy;
        }
        msd[n] = sum / double(track.size() - n);
    }
    return msd;
}

// A Brownian walk with step variance s per axis, seen with a Gaussian error of
// variance noise per axis.
std::vector<TPos> Walk(std::size_t points, double s, double noise, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> step(0, std::sqrt(s)), error(0, std::sqrt(noise));
    std::vector<TPos> track;
    double x = 0, y = 0;
    for (std::size_t i = 0; i < points; ++i) {
        track.push_back({x + error(random), y + error(random)});
        x += step(random);
        y += step(random);
    }
    return track;
}

TEST(DiffusionFit, LagsFollowTheReducedErrorAndTheTrackLength)
{
    struct TCase {
        double X;
        std::size_t Points;
        std::size_t Lags;
    };
    // f = 2 + 1.35 x^0.6, L = 0.8 + 0.564 N, floor(f L / (f^3 + L^3)^(1/3)).
    // clang-format off
    const TCase cases[] = {
        {0, 1000, 1},  {-3, 1000, 1},     {1, 1000, 3},   {10, 1000, 7},    {100, 1000, 23},
        {10, 10, 5},   {INFINITY, 10, 6}, {NAN, 1000, 1}, {1e6, 1000, 564},
    };
    // clang-format on
    for (const TCase& c : cases)
        EXPECT_EQ(OptimalDiffusionLags(c.X, c.Points), c.Lags) << "x = " << c.X << ", N = " << c.Points;
}

TEST(DiffusionFit, MatchesTheNormalEquationsAndTheModelCovarianceOnAFixedTrack)
{
    // clang-format off
    const std::vector<TPos> track = {{0, 0}, {1, 0}, {1, 2}, {3, 1}, {2, 3}, {4, 4}, {3, 6}, {5, 5},
                                     {6, 7}, {5, 9}, {7, 8}, {8, 10}, {9, 9}, {8, 12}, {10, 13}};
    // clang-format on
    const std::vector<double> msd = MsdOf(track);
    const TDiffusionFit fit = FitDiffusion(msd);
    ASSERT_GE(fit.Lags, 2u);

    // The normal equations of MSD(n) = a + b n over n = 1..P.
    const double p = double(fit.Lags);
    double sn = 0, snn = 0, sy = 0, sny = 0;
    for (std::size_t n = 1; n <= fit.Lags; ++n) {
        sn += double(n);
        snn += double(n * n);
        sy += msd[n];
        sny += double(n) * msd[n];
    }
    const double det = p * snn - sn * sn;
    const double b = (p * sny - sn * sy) / det;
    const double a = (snn * sy - sn * sny) / det;
    EXPECT_NEAR(fit.Slope, b, 1e-12);
    EXPECT_NEAR(fit.Intercept, a, 1e-12);

    // The slope's variance from the covariance of every pair of squared
    // displacements, built from the positions' covariance of the model:
    // cov(r_i, r_j) per axis = s min(i, j) + noise [i = j].
    const double s = std::max(b, 0.0) / 2, noise = std::max(a, 0.0) / 4;
    const auto position = [&](int i, int j) { return s * std::min(i, j) + (i == j ? noise : 0.0); };
    const auto displacement = [&](int k, int n, int l, int m) {
        return position(k + n, l + m) - position(k + n, l) - position(k, l + m) + position(k, l);
    };
    const int points = int(track.size());
    double variance = 0;
    for (int n = 1; n <= int(fit.Lags); ++n)
        for (int m = 1; m <= int(fit.Lags); ++m) {
            double cov = 0;
            for (int k = 0; k + n < points; ++k)
                for (int l = 0; l + m < points; ++l) {
                    const double c = displacement(k, n, l, m);
                    cov += 4 * c * c;
                }
            cov /= double(points - n) * double(points - m);
            variance += (n - sn / p) * (m - sn / p) * cov;
        }
    variance /= (snn - sn * sn / p) * (snn - sn * sn / p);
    EXPECT_NEAR(fit.SlopeError, std::sqrt(variance), 1e-9 * std::sqrt(variance));
}

TEST(DiffusionFit, SimulatedWalksGiveTheTrueSlopeAndTheirSpread)
{
    struct TCase {
        std::size_t Points;
        double StepVariance, Noise;  // per axis; the true slope is 2 s
    };
    const TCase cases[] = {{300, 1.0, 0.0}, {300, 1.0, 0.5}, {1000, 0.2, 1.0}, {60, 2.0, 0.2}};
    constexpr int kSeeds = 400;
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "N = " << c.Points << ", s = " << c.StepVariance << ", noise = " << c.Noise);
        double sum = 0, sumSquares = 0, errors = 0;
        for (int seed = 0; seed < kSeeds; ++seed) {
            const TDiffusionFit fit =
                FitDiffusion(MsdOf(Walk(c.Points, c.StepVariance, c.Noise, seed), MostDiffusionLags + 1));
            sum += fit.Slope;
            sumSquares += fit.Slope * fit.Slope;
            errors += fit.SlopeError;
        }
        const double truth = 2 * c.StepVariance;
        const double mean = sum / kSeeds;
        const double spread = std::sqrt((sumSquares - sum * sum / kSeeds) / (kSeeds - 1));
        EXPECT_NEAR(mean, truth, 0.03 * truth);
        EXPECT_NEAR(errors / kSeeds, spread, 0.2 * spread);
    }
}

// A track with frames missing: the MSD by lag in frames over the pairs present.
struct TGappedMsd {
    std::vector<double> Msd;
    std::vector<std::size_t> Pairs;
    std::size_t Points = 0;
    std::size_t Frames = 0;  // the first frame to the last present
    TPairOverlaps Overlaps;
    // With the pairs of pairs counted, or without (the approximation).
    TTrackLags Lags(bool exact = true) const { return {Points, Frames, Pairs, exact ? &Overlaps : nullptr}; }
};

TGappedMsd GappedMsdOf(const std::vector<TPos>& track, const std::vector<bool>& present, std::size_t mostLag)
{
    TGappedMsd out;
    // The fits here take a dozen lags at most; the counts of more would only cost.
    out.Overlaps = TPairOverlaps(std::min<std::size_t>(mostLag, 12));
    const std::size_t frames = track.size();
    out.Msd.assign(frames, 0.0);
    out.Pairs.assign(frames, 0);
    for (std::size_t k = 0; k < frames; ++k)
        if (present[k]) {
            ++out.Points;
            out.Frames = k + 1;
            out.Overlaps.Add(int64_t(k));
        }
    for (std::size_t n = 1; n < frames && n <= mostLag; ++n) {
        double sum = 0;
        for (std::size_t k = 0; k + n < frames; ++k) {
            if (!present[k] || !present[k + n])
                continue;
            const double dx = track[k + n].x - track[k].x, dy = track[k + n].y - track[k].y;
            sum += dx * dx + dy * dy;
            ++out.Pairs[n];
        }
        out.Msd[n] = out.Pairs[n] > 0 ? sum / double(out.Pairs[n]) : 0.0;
    }
    return out;
}

// How frames go missing: each at random, every other one (as a preview rate
// half the camera's drops them), or in runs of eight (as while the particle is lost).
enum class TGaps { Random, Alternate, Runs };

// Which frames are kept, about `missing` of them gone; the first and last always kept.
std::vector<bool> KeptFrames(std::size_t frames, double missing, TGaps gaps, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::vector<bool> present(frames, true);
    constexpr std::size_t kRun = 8;
    for (std::size_t k = 1; k + 1 < frames; ++k) {
        if (gaps == TGaps::Alternate)
            present[k] = k % 2 == 0;
        else if (gaps == TGaps::Random)
            present[k] = uniform(random) >= missing;
        else if (uniform(random) < missing / kRun)
            for (std::size_t j = k; j < std::min(k + kRun, frames - 1); ++j)
                present[j] = false;
    }
    if (gaps == TGaps::Alternate && frames % 2 == 0)
        present[frames - 1] = false;
    return present;
}

// The gapped covariance against the slope's variance summed over every pair
// of present pairs with the model's covariance of positions: the same with
// the pairs of pairs counted, close to it without.
TEST(DiffusionFit, GappedSlopeVarianceIsCloseToTheSumOverThePairsPresent)
{
    struct TCase {
        double Missing;
        TGaps Gaps;
        double StepVariance, Noise;
        std::size_t Lags;
        double Tolerance;  // of the approximation, on the standard error
    };
    // Frames missing at random, as the approximation takes them, every other
    // frame, which it puts 8 % on the safe side, and runs of missing frames,
    // which it puts up to 14 % too low.
    const TCase cases[] = {{0.2, TGaps::Random, 1.0, 0.0, 2, 0.05}, {0.2, TGaps::Random, 0.2, 1.0, 8, 0.05},
                           {0.4, TGaps::Random, 1.0, 0.3, 5, 0.05}, {0.0, TGaps::Alternate, 1.0, 0.2, 6, 0.10},
                           {0.2, TGaps::Runs, 1.0, 0.1, 3, 0.15},   {0.2, TGaps::Runs, 0.2, 1.0, 12, 0.15}};
    constexpr std::size_t kFrames = 160;
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "missing " << c.Missing << " gaps " << int(c.Gaps)
                                        << ", s = " << c.StepVariance << ", noise = " << c.Noise << ", P = " << c.Lags);
        const std::vector<bool> present = KeptFrames(kFrames, c.Missing, c.Gaps, 7);
        const TGappedMsd gapped = GappedMsdOf(std::vector<TPos>(kFrames), present, c.Lags);
        std::vector<double> lags;
        for (std::size_t n = 1; n <= c.Lags; ++n)
            if (gapped.Pairs[n] > 0)
                lags.push_back(double(n));
        double mean = 0, sxx = 0;
        for (const double n : lags)
            mean += n / double(lags.size());
        for (const double n : lags)
            sxx += (n - mean) * (n - mean);
        const auto position = [&](int i, int j) { return c.StepVariance * std::min(i, j) + (i == j ? c.Noise : 0.0); };
        double exact = 0;
        for (const double n : lags)
            for (const double m : lags) {
                double cov = 0;
                for (int k = 0; k + int(n) < int(kFrames); ++k) {
                    if (!present[std::size_t(k)] || !present[std::size_t(k) + std::size_t(n)])
                        continue;
                    for (int l = 0; l + int(m) < int(kFrames); ++l) {
                        if (!present[std::size_t(l)] || !present[std::size_t(l) + std::size_t(m)])
                            continue;
                        const double cc = position(k + int(n), l + int(m)) - position(k + int(n), l) -
                            position(k, l + int(m)) + position(k, l);
                        cov += 4 * cc * cc;
                    }
                }
                cov /= double(gapped.Pairs[std::size_t(n)]) * double(gapped.Pairs[std::size_t(m)]);
                exact += (n - mean) * (m - mean) * cov / (sxx * sxx);
            }
        EXPECT_NEAR(DiffusionSlopeVariance(lags, gapped.Lags(), c.StepVariance, c.Noise), exact, 1e-9 * exact);
        const double approximate = DiffusionSlopeVariance(lags, gapped.Lags(false), c.StepVariance, c.Noise);
        EXPECT_NEAR(std::sqrt(approximate / exact), 1.0, c.Tolerance);
    }
}

// Walks with frames missing: the slope is unbiased and the reported error
// within 10 % of the spread of the slope over the walks.
TEST(DiffusionFit, GappedWalksGiveTheTrueSlopeAndTheirSpread)
{
    struct TCase {
        std::size_t Frames;
        double Missing;
        TGaps Gaps;
        double StepVariance, Noise;
    };
    const TCase cases[] = {{400, 0.2, TGaps::Random, 1.0, 0.1},
                           {400, 0.2, TGaps::Random, 0.2, 1.0},
                           {400, 0.0, TGaps::Alternate, 1.0, 0.3},
                           {400, 0.2, TGaps::Runs, 1.0, 0.1}};
    constexpr int kSeeds = 1000;
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "F = " << c.Frames << ", missing " << c.Missing << " gaps " << int(c.Gaps)
                                        << ", s = " << c.StepVariance << ", noise = " << c.Noise);
        double sum = 0, sumSquares = 0, errors2 = 0;
        for (int seed = 0; seed < kSeeds; ++seed) {
            const std::vector<bool> present = KeptFrames(c.Frames, c.Missing, c.Gaps, unsigned(seed) + 5000);
            const TGappedMsd gapped =
                GappedMsdOf(Walk(c.Frames, c.StepVariance, c.Noise, unsigned(seed)), present, MostDiffusionLags + 1);
            const TDiffusionFit fit = FitDiffusion(gapped.Msd, gapped.Lags());
            sum += fit.Slope;
            sumSquares += fit.Slope * fit.Slope;
            errors2 += fit.SlopeError * fit.SlopeError;
        }
        const double truth = 2 * c.StepVariance;
        const double mean = sum / kSeeds;
        const double spread = std::sqrt((sumSquares - sum * sum / kSeeds) / (kSeeds - 1));
        EXPECT_NEAR(mean, truth, 0.03 * truth);
        EXPECT_NEAR(std::sqrt(errors2 / kSeeds) / spread, 1.0, 0.10);
    }
}

// Tracks whose MSD and fit are known in closed form. A particle that steps by
// (3, 4) every frame has MSD(n) = 25 n^2 exactly; over lags 1 and 2 the line
// through (1, 25) and (2, 100) has slope 75 and intercept -50, and the negative
// intercept (x = 0) keeps the rule at two lags however long the track.
TEST(DiffusionFit, ClosedFormTracks)
{
    const struct {
        std::size_t Points;
        std::size_t StillLags;  // floor(0.8 + 0.564 N), at most N - 1 and MostDiffusionLags
    } cases[] = {{4, 3}, {10, 6}, {1000, MostDiffusionLags}};
    for (const auto& [points, stillLags] : cases) {
        SCOPED_TRACE(points);
        std::vector<TPos> stepper, still;
        for (std::size_t i = 0; i < points; ++i) {
            stepper.push_back({3.0 * double(i), 4.0 * double(i)});
            still.push_back({7, -2});
        }
        const std::vector<double> msd = MsdOf(stepper);
        for (std::size_t n = 1; n < points; ++n)
            ASSERT_EQ(msd[n], 25.0 * double(n * n)) << n;
        const TDiffusionFit moving = FitDiffusion(msd);
        EXPECT_EQ(moving.Lags, 2u);
        EXPECT_EQ(moving.Slope, 75);
        EXPECT_EQ(moving.Intercept, -50);
        EXPECT_EQ(moving.ReducedError, 0);
        EXPECT_GT(moving.SlopeError, 0);

        // Standing still: no diffusion, no localisation error and no spread,
        // over the most lags the rule allows (x = infinity: P = L).
        const TDiffusionFit standing = FitDiffusion(MsdOf(still));
        EXPECT_EQ(standing.Lags, stillLags);
        EXPECT_EQ(standing.Slope, 0);
        EXPECT_EQ(standing.Intercept, 0);
        EXPECT_EQ(standing.SlopeError, 0);
    }
}

TEST(DiffusionFit, ShortOrStillTracks)
{
    EXPECT_EQ(FitDiffusion(std::vector<double>{}).Lags, 0u);
    EXPECT_EQ(FitDiffusion(std::vector<double>{0, 4}).Lags, 0u);

    // A particle that never moves: no diffusion and no spread.
    const TDiffusionFit still = FitDiffusion(std::vector<double>(240, 0.0));
    EXPECT_GE(still.Lags, 2u);
    EXPECT_EQ(still.Slope, 0);
    EXPECT_EQ(still.SlopeError, 0);

    // Three points: two lags, an exact line through both.
    const TDiffusionFit three = FitDiffusion(std::vector<double>{0, 2, 5});
    EXPECT_EQ(three.Lags, 2u);
    EXPECT_DOUBLE_EQ(three.Slope, 3);
    EXPECT_DOUBLE_EQ(three.Intercept, -1);
}

}  // namespace
