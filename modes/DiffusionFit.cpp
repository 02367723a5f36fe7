// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/DiffusionFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "modes/LineFit.h"
#include "modes/PairOverlaps.h"

namespace {

double ReducedErrorOf(const TLineFit& line)
{
    // The negated test also catches NaN. A slope <= 0 gives x = infinity, and a negative intercept
    // counts as 0, giving x = 0.
    if (!(line.Slope > 0))
        return std::numeric_limits<double>::infinity();
    return std::max(line.Intercept, 0.0) / line.Slope;
}

// The covariance of the MSD at lags n and m (see the header).
double MsdCovariance(int64_t n, int64_t m, const TTrackLags& track, double s, double noise)
{
    const auto frames = int64_t(track.Frames);
    const double pairsN = track.PairsAt(std::size_t(n));
    const double pairsM = track.PairsAt(std::size_t(m));
    // A lag without pairs adds nothing, and this test also keeps the final division from dividing
    // by zero.
    if (!(pairsN > 0) || !(pairsM > 0))
        return 0;
    // The share of each lag's pairs present, and of the frames.
    const double qn = pairsN / double(frames - n), qm = pairsM / double(frames - m);
    const double present = double(track.Points) / double(frames);
    // A negative count at j = 0 marks lags the overlap counts do not cover, so those lags use the
    // approximation.
    const bool exact = track.Overlaps != nullptr && track.Overlaps->Count(std::size_t(n), std::size_t(m), 0) >= 0;
    double sum = 0;
    // Only -m <= j <= n is summed, because c(j) is zero outside that range.
    for (int64_t j = -m; j <= n; ++j) {
        double count = 0;
        if (exact) {
            count = double(track.Overlaps->Count(std::size_t(n), std::size_t(m), j));
        } else {
            // full is G(j), the pairs k with 0 <= k < F - n and 0 <= k + j < F - m. For example, F
            // = 10, n = 2, m = 3, j = 1 gives min(8, 6) - 0 = 6.
            const int64_t full = std::min(frames - n, frames - m - j) - std::max<int64_t>(0, -j);
            if (full <= 0)
                continue;
            count = double(full) * qn * qm;
            // A pair taken with itself is counted K_n times and is not scaled. A pair sharing one
            // frame divides by p once.
            if (n == m && j == 0)
                count = pairsN;
            else if (j == 0 || j == n - m || j == n || j == -m)
                count /= present;
        }
        // For n = 2, m = 3, j = 1, the overlap of [0, 2] and [1, 4] is 2 - 1 = 1.
        const int64_t overlap = std::max<int64_t>(0, std::min(n, j + m) - std::max<int64_t>(0, j));
        // For n = m and j = 0, both [j = n - m] and [j = 0] hold, so c = s n + 2 sigma^2.
        const int64_t ends = (j == n - m) - (j == n) - (j == -m) + (j == 0);
        const double c = s * double(overlap) + noise * double(ends);
        sum += count * c * c;
    }
    return 4 * sum / (pairsN * pairsM);
}

// The lags 1..lags with pairs, as the fit's x.
std::vector<double> PresentLags(std::size_t lags, const TTrackLags& track)
{
    std::vector<double> present;
    for (std::size_t n = 1; n <= lags; ++n)
        if (track.PairsAt(n) > 0)
            present.push_back(double(n));
    return present;
}

// The least-squares line over the lags 1..lags with pairs, with its lags.
struct TLagLine {
    std::vector<double> Lags;
    TLineFit Line;
};

// msd is read only at lags that have pairs, so entries of absent lags may hold anything.
TLagLine FitLags(std::span<const double> msd, std::size_t lags, const TTrackLags& track)
{
    TLagLine fit;
    fit.Lags = PresentLags(lags, track);
    std::vector<double> values;
    values.reserve(fit.Lags.size());
    for (const double n : fit.Lags)
        values.push_back(msd[std::size_t(n)]);
    fit.Line = FitLine(fit.Lags, values);
    return fit;
}

}  // namespace

double TTrackLags::PairsAt(std::size_t lag) const
{
    // Lag 0, and any lag of Frames or more, has no pairs.
    if (lag == 0 || lag >= Frames)
        return 0;
    // The min keeps Points - lag from wrapping below 0.
    if (Pairs.empty())
        return double(Points - std::min(lag, Points));
    return lag < Pairs.size() ? double(Pairs[lag]) : 0.0;
}

std::size_t OptimalDiffusionLags(double reducedError, std::size_t points)
{
    const double longest = 0.8 + 0.564 * double(points);
    const double x = std::isnan(reducedError) ? 0.0 : std::max(reducedError, 0.0);
    // NaN counts as x = 0. Infinite x makes f infinite, so ratio becomes 0 and lags becomes L.
    const double wanted = std::isinf(x) ? std::numeric_limits<double>::infinity() : 2 + 1.35 * std::pow(x, 0.6);
    // f L / (f^3 + L^3)^(1/3), written so that no cube overflows.
    const double small = std::min(wanted, longest);
    const double large = std::max(wanted, longest);
    const double ratio = small / large;
    // For example, x = 0 and N = 10 give f = 2 and L = 6.44. Then ratio ≈ 0.311, lags ≈ 2 / 1.0099
    // ≈ 1.98, and floor gives 1, which clampLags then raises to 2.
    const double lags = small / std::cbrt(1 + ratio * ratio * ratio);
    return std::size_t(std::floor(lags));
}

double DiffusionSlopeVariance(std::span<const double> lags, const TTrackLags& track, double stepVariance,
                              double noiseVariance)
{
    const double s = std::max(stepVariance, 0.0);
    const double noise = std::max(noiseVariance, 0.0);
    double meanLag = 0;
    for (const double n : lags)
        meanLag += n / double(lags.size());
    double sxx = 0;
    for (const double n : lags)
        sxx += (n - meanLag) * (n - meanLag);
    // With fewer than two distinct lags, sxx is 0 and the slope has no variance.
    if (!(sxx > 0))
        return 0;
    double variance = 0;
    for (std::size_t i = 0; i < lags.size(); ++i) {
        const auto n = int64_t(lags[i]);
        const double wn = (lags[i] - meanLag) / sxx;
        // C is symmetric, so each diagonal term is added once and each pair above it twice.
        variance += wn * wn * MsdCovariance(n, n, track, s, noise);
        for (std::size_t k = i + 1; k < lags.size(); ++k) {
            const double wm = (lags[k] - meanLag) / sxx;
            variance += 2 * wn * wm * MsdCovariance(n, int64_t(lags[k]), track, s, noise);
        }
    }
    // The clamp keeps the value non-negative for the sqrt in FitDiffusion.
    return std::max(variance, 0.0);
}

double DiffusionSlopeVariance(std::size_t lags, std::size_t points, double stepVariance, double noiseVariance)
{
    // A track without gaps has Frames = Points, empty Pairs and no overlap counts.
    const TTrackLags track{points, points, {}};
    return DiffusionSlopeVariance(PresentLags(lags, track), track, stepVariance, noiseVariance);
}

TDiffusionFit FitDiffusion(std::span<const double> msdByLag)
{
    return FitDiffusion(msdByLag, msdByLag.size());
}

TDiffusionFit FitDiffusion(std::span<const double> msdByLag, std::size_t points)
{
    return FitDiffusion(msdByLag, TTrackLags{points, points, {}});
}

TDiffusionFit FitDiffusion(std::span<const double> msdByLag, const TTrackLags& track)
{
    TDiffusionFit fit;
    // Too short a track, more points than frames, or fewer than three MSD entries returns Lags =
    // 0.
    if (track.Points < 3 || track.Frames < track.Points || msdByLag.size() < 3)
        return fit;
    // Lags need pairs (below Frames) and MSD entries (below size), and lags also index seen, which
    // holds MostDiffusionLags + 1 entries.
    const std::size_t mostLags = std::min({track.Frames - 1, msdByLag.size() - 1, MostDiffusionLags});
    // Lags 1..P with at least two of them present, within the lags there are.
    const auto clampLags = [&](std::size_t lags) {
        // This returns the first n >= lags at which two present lags have been counted. With pairs
        // only at lags 1, 3 and 4, lags = 2 gives 3; if two present lags never occur, it gives
        // mostLags.
        lags = std::clamp<std::size_t>(lags, 2, mostLags);
        std::size_t present = 0;
        for (std::size_t n = 1; n <= mostLags; ++n)
            if (track.PairsAt(n) > 0 && ++present >= 2 && n >= lags)
                return n;
        return mostLags;
    };

    // The rule can cycle between two values; the iteration stops at the first
    // value of P seen twice.
    std::size_t lags = clampLags(2);
    bool seen[MostDiffusionLags + 1] = {};
    TLagLine line = FitLags(msdByLag, lags, track);
    // With fewer than two present lags no line can be fitted, so the fit stays empty.
    if (line.Lags.size() < 2)
        return fit;
    // Every lags value is at most MostDiffusionLags, so the loop ends within 51 passes even when P
    // alternates.
    while (!seen[lags]) {
        seen[lags] = true;
        const std::size_t next = clampLags(OptimalDiffusionLags(ReducedErrorOf(line.Line), track.Points));
        if (next == lags)
            break;
        lags = next;
        line = FitLags(msdByLag, lags, track);
    }
    fit.Lags = lags;
    fit.Slope = line.Line.Slope;
    fit.Intercept = line.Line.Intercept;
    fit.ReducedError = ReducedErrorOf(line.Line);
    // Slope = 4 D dt and s = 2 D dt, so s = Slope / 2, and Intercept = 4 sigma^2 gives sigma^2 =
    // Intercept / 4.
    fit.SlopeError = std::sqrt(DiffusionSlopeVariance(line.Lags, track, line.Line.Slope / 2, line.Line.Intercept / 4));
    return fit;
}

double MsdLagVariance(std::size_t lag, const TTrackLags& track, double stepVariance, double noiseVariance)
{
    // A lag without pairs has no MSD, so its variance is 0.
    if (!(track.PairsAt(lag) > 0))
        return 0;
    return MsdCovariance(int64_t(lag), int64_t(lag), track, std::max(stepVariance, 0.0), std::max(noiseVariance, 0.0));
}

double MsdLagVariance(std::size_t lag, std::size_t points, double stepVariance, double noiseVariance)
{
    return MsdLagVariance(lag, TTrackLags{points, points, {}}, stepVariance, noiseVariance);
}
