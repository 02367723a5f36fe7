// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "modes/PhaseSurface.h"
#include "tests/modes/InterferogramBitmap.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The fringes of a case and the sample length and curvature threshold that
// suit them: a window of about a quarter fringe, and a tenth of the
// curvature the carrier's fringes have at their extrema (the bump stretches
// the fringes on one side, and flatter fringes curve less).
TInterferogramSetup Fringes(double across, double visibility)
{
    TInterferogramSetup setup;
    setup.Period = setup.Width / across;
    setup.Angle = 2;
    setup.Visibility = visibility;
    setup.Noise = 2;
    setup.Bump = 3;
    setup.BumpSigma = 60;
    // Both ends of the middle row half way between a bright and a dark fringe.
    setup.CarrierPhase = -kPi / 2 + 2 * kPi * (setup.Width - 1) / 2 * std::cos(setup.Angle * kPi / 180) / setup.Period;
    return setup;
}

TPhaseParameters ParametersFor(const TInterferogramSetup& setup)
{
    TPhaseParameters parameters;
    const int32_t quarter = int32_t(std::lround(setup.Period / 4));
    parameters.Extrema.Points = std::max(3, quarter | 1);
    const double k = 2 * kPi / setup.Period;
    parameters.Extrema.X2 = setup.Mean * setup.Visibility * k * k / 2 / 10;
    parameters.RemoveIncline = true;
    return parameters;
}

struct TTruthComparison {
    double Rms = 0;  // of reconstructed minus true phase difference, about their mean
    double WorstSectionOffset = 0;  // largest |mean difference of a section - the overall mean|
    int32_t Fringes = 0;  // bright fringes on a section, lower median
};

// The true phase at the surface's points, its own least-squares plane taken
// away as the reconstruction takes its plane away, compared point by point.
TTruthComparison CompareWithTruth(const TPhaseSurface& surface, const TInterferogramSetup& setup, int32_t points)
{
    std::vector<double> truth, reconstructed, xs, ys;
    std::vector<size_t> sectionStart;
    std::vector<double> fringes;
    const int32_t h = points / 2;
    for (const TPhaseSection& section : surface.Sections) {
        if (section.Phase.empty())
            continue;
        sectionStart.push_back(truth.size());
        for (size_t i = 0; i < section.Phase.size(); ++i) {
            const double x = double(surface.Left) + double(i);
            truth.push_back(TruePhase(setup, x, section.Row, 0));
            reconstructed.push_back(section.Phase[i]);
            xs.push_back(double(i));
            ys.push_back(section.Row);
        }
        const double from = TruePhase(setup, surface.Left + h, section.Row, 0);
        const double to = TruePhase(setup, surface.Left + surface.Width - 1 - h, section.Row, 0);
        fringes.push_back(std::floor(to / (2 * kPi)) - std::ceil(from / (2 * kPi)) + 1);
    }
    sectionStart.push_back(truth.size());
    // The truth's plane, by the normal equations in centred coordinates.
    const double n = double(truth.size());
    double mx = 0, my = 0, mz = 0;
    for (size_t i = 0; i < truth.size(); ++i)
        mx += xs[i] / n, my += ys[i] / n, mz += truth[i] / n;
    double xx = 0, yy = 0, xy = 0, xz = 0, yz = 0;
    for (size_t i = 0; i < truth.size(); ++i) {
        const double dx = xs[i] - mx, dy = ys[i] - my, dz = truth[i] - mz;
        xx += dx * dx, yy += dy * dy, xy += dx * dy, xz += dx * dz, yz += dy * dz;
    }
    const double det = xx * yy - xy * xy;
    const double b = (xz * yy - yz * xy) / det, c = (yz * xx - xz * xy) / det;
    std::vector<double> difference(truth.size());
    double mean = 0;
    for (size_t i = 0; i < truth.size(); ++i) {
        difference[i] = reconstructed[i] - (truth[i] - mz - b * (xs[i] - mx) - c * (ys[i] - my));
        mean += difference[i] / n;
    }
    TTruthComparison result;
    for (size_t i = 0; i < truth.size(); ++i)
        result.Rms += (difference[i] - mean) * (difference[i] - mean) / n;
    result.Rms = std::sqrt(result.Rms);
    for (size_t s = 0; s + 1 < sectionStart.size(); ++s) {
        double sectionMean = 0;
        for (size_t i = sectionStart[s]; i < sectionStart[s + 1]; ++i)
            sectionMean += difference[i] / double(sectionStart[s + 1] - sectionStart[s]);
        result.WorstSectionOffset = std::max(result.WorstSectionOffset, std::fabs(sectionMean - mean));
    }
    std::sort(fringes.begin(), fringes.end());
    result.Fringes = fringes.empty() ? 0 : int32_t(fringes[(fringes.size() - 1) / 2]);
    return result;
}

struct TGeneratedCase {
    double Fringes;
    double Visibility;
    int32_t Sections;
};

class GeneratedInterferogram : public testing::TestWithParam<TGeneratedCase> {};

// Within 0.2 rad RMS of the truth after the incline is removed, no section a
// fringe off, and the count of fringes exact, over several noise draws.
TEST_P(GeneratedInterferogram, ReconstructsTheTruePhaseDifference)
{
    const TGeneratedCase c = GetParam();
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        TInterferogramSetup setup = Fringes(c.Fringes, c.Visibility);
        setup.Seed = seed;
        const TExperiment experiment = MakeInterferogram(setup);
        TBitmap frame;
        InterferogramBitmap(experiment, 0, frame);
        TPhaseParameters parameters = ParametersFor(setup);
        parameters.Sections = c.Sections;
        TPhaseSurface surface;
        ReconstructPhase(frame, {0, 0, setup.Width, setup.Height}, parameters, surface);
        ASSERT_EQ(surface.PhaseSections(), c.Sections);
        const TTruthComparison truth = CompareWithTruth(surface, setup, parameters.Extrema.Points);
        std::printf("| %g | %.1f | %d | %d | %.2f | %.3f | %.3f | %d | %d | %.2f |\n", c.Fringes, c.Visibility,
                    c.Sections, parameters.Extrema.Points, parameters.Extrema.X2, truth.Rms, truth.WorstSectionOffset,
                    surface.Fringes, truth.Fringes, surface.Range);
        EXPECT_LT(truth.Rms, 0.2) << "seed " << seed;
        EXPECT_LT(truth.WorstSectionOffset, kPi / 2) << "seed " << seed;
        EXPECT_EQ(surface.Fringes, truth.Fringes) << "seed " << seed;
        EXPECT_EQ(surface.Fringes, int32_t(c.Fringes)) << "seed " << seed;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, GeneratedInterferogram, testing::Values(
    TGeneratedCase{6, 0.5, 5}, TGeneratedCase{6, 0.9, 5},
    TGeneratedCase{20, 0.5, 5}, TGeneratedCase{20, 0.9, 5},
    TGeneratedCase{20, 0.9, 24}));
// clang-format on

}  // namespace
