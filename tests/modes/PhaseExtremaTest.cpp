// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "modes/PhaseExtrema.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A grey fringe profile (levels times three): mean 128, amplitude `amplitude`,
// phase x * 2 pi / period + start, plus Gaussian noise of `noise` levels.
std::vector<int32_t> FringeProfile(int32_t width, double period, double start, double amplitude, double noise = 0,
                                   uint32_t seed = 1)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0, 1);
    std::vector<int32_t> profile;
    for (int32_t x = 0; x < width; ++x) {
        const double level = 128 + amplitude * std::cos(2 * kPi * x / period + start) + noise * normal(random);
        profile.push_back(3 * int32_t(std::lround(std::clamp(level, 0.0, 255.0))));
    }
    return profile;
}

TEST(PhaseExtrema, FindsAlternatingExtremaWhereTheFringesTurn)
{
    // Maxima where x * 2 pi / 40 + pi / 2 = 2 pi k: x = 30, 70, ...; minima at 10, 50, ...
    const std::vector<int32_t> profile = FringeProfile(200, 40, kPi / 2, 100);
    std::vector<TPhaseExtremum> extrema;
    FindExtrema(profile, {9, 1, 0.5}, extrema);
    ASSERT_EQ(extrema.size(), 10u);
    for (size_t i = 0; i < extrema.size(); ++i) {
        EXPECT_NEAR(extrema[i].X, 10 + 20.0 * double(i), 0.15) << i;
        EXPECT_EQ(extrema[i].Maximum, i % 2 == 1) << i;
        EXPECT_EQ(extrema[i].Order, int32_t(i) + 1) << i;  // counted from a minimum: odd
        EXPECT_NEAR(extrema[i].Level, extrema[i].Maximum ? 228 : 28, 1.5) << i;
    }
}

// Each threshold and the sample length, at the edge of what the fringes pass.
TEST(PhaseExtrema, ThresholdsAndSampleLengthDecideWhatIsAnExtremum)
{
    // Period 40, amplitude 100: curvature 100 (2 pi / 40)^2 / 2 = 1.23 levels / px^2 at the extrema.
    const std::vector<int32_t> profile = FringeProfile(200, 40, kPi / 2, 100);
    struct TCase {
        TExtremaThresholds thresholds;
        size_t extrema;
    };
    // clang-format off
    const TCase cases[] = {
        {{9, 1.1, 0.5}, 10},    // the fitted curvature is a little below the fringe's own
        {{9, 1.3, 0.5}, 0},     // more curvature than the fringes have
        {{9, -5, 0.5}, 10},     // a negative threshold lets every curvature pass
        {{9, 1, 0}, 0},         // no deviation allowed: a cosine is no parabola
        {{9, 1, -1}, 0},
        {{3, 1, 0.5}, 10},
        {{8, 1, 0.5}, 0},       // even sample lengths have no centre
        {{1, 1, 0.5}, 0},
        {{201, 0, 0.5}, 0},     // longer than the profile
    };
    // clang-format on
    for (const TCase& c : cases) {
        std::vector<TPhaseExtremum> extrema;
        FindExtrema(profile, c.thresholds, extrema);
        EXPECT_EQ(extrema.size(), c.extrema)
            << c.thresholds.Points << " " << c.thresholds.X2 << " " << c.thresholds.Delta;
    }
}

// Flat, saturated and noisy profiles have no fringes at the default settings.
TEST(PhaseExtrema, ProfilesWithoutFringesHaveNoExtrema)
{
    const std::vector<std::vector<int32_t>> profiles = {
        std::vector<int32_t>(300, 3 * 128),
        std::vector<int32_t>(300, 765),
        FringeProfile(300, 40, 0, 0, 2, 7),
        FringeProfile(300, 40, 0, 0, 2, 8),
    };
    for (const std::vector<int32_t>& profile : profiles) {
        std::vector<TPhaseExtremum> extrema;
        FindExtrema(profile, {}, extrema);
        EXPECT_LE(extrema.size(), 1u);
        std::vector<double> phase;
        SectionPhase(profile, extrema, phase);
        EXPECT_TRUE(phase.empty());
    }
}

// Between the extrema the phase follows the intensity's arccos, continuous
// and rising, close to the truth also before the first and after the last.
TEST(PhaseExtrema, PhaseFollowsTheIntensityBetweenExtrema)
{
    const double start = kPi / 2;
    const std::vector<int32_t> profile = FringeProfile(200, 40, start, 100);
    std::vector<TPhaseExtremum> extrema;
    FindExtrema(profile, {9, 1, 0.5}, extrema);
    std::vector<double> phase;
    SectionPhase(profile, extrema, phase);
    ASSERT_EQ(phase.size(), profile.size());
    // The first extremum, a minimum, is at order 1 (pi); the truth there is 3 pi / 2 ... pi.
    const double offset = kPi - (2 * kPi * 10 / 40 + start);
    double worst = 0;
    for (size_t x = 0; x < phase.size(); ++x) {
        worst = std::max(worst, std::fabs(phase[x] - (2 * kPi * double(x) / 40 + start + offset)));
        if (x > 0) {
            EXPECT_GT(phase[x] - phase[x - 1], -0.05) << x;
        }
    }
    EXPECT_LT(worst, 0.12);
}

}  // namespace
