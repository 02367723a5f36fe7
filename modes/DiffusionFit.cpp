// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/DiffusionFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "modes/LineFit.h"

namespace {

// The lags 1..MostDiffusionLags, the x of every fit.
constexpr std::array<double, MostDiffusionLags> kLags = [] {
    std::array<double, MostDiffusionLags> lags{};
    for (std::size_t n = 0; n < lags.size(); ++n)
        lags[n] = double(n + 1);
    return lags;
}();

// Least squares over the points (n, msd[n]), n = 1..lags (lags <= MostDiffusionLags).
TLineFit FitLags(std::span<const double> msd, std::size_t lags)
{
    return FitLine(std::span(kLags).first(lags), msd.subspan(1, lags));
}

double ReducedErrorOf(const TLineFit& line)
{
    if (!(line.Slope > 0))
        return std::numeric_limits<double>::infinity();
    return std::max(line.Intercept, 0.0) / line.Slope;
}

// The covariance of the MSD at lags n and m (see the header).
double MsdCovariance(int64_t n, int64_t m, int64_t points, double s, double noise)
{
    const int64_t pairsN = points - n;
    const int64_t pairsM = points - m;
    double sum = 0;
    for (int64_t j = -m; j <= n; ++j) {
        const int64_t count = std::min(pairsN, pairsM - j) - std::max<int64_t>(0, -j);
        if (count <= 0)
            continue;
        const int64_t overlap = std::max<int64_t>(0, std::min(n, j + m) - std::max<int64_t>(0, j));
        const int64_t ends = (j == n - m) - (j == n) - (j == -m) + (j == 0);
        const double c = s * double(overlap) + noise * double(ends);
        sum += double(count) * c * c;
    }
    return 4 * sum / (double(pairsN) * double(pairsM));
}

}  // namespace

std::size_t OptimalDiffusionLags(double reducedError, std::size_t points)
{
    const double longest = 0.8 + 0.564 * double(points);
    const double x = std::isnan(reducedError) ? 0.0 : std::max(reducedError, 0.0);
    const double wanted = std::isinf(x) ? std::numeric_limits<double>::infinity() : 2 + 1.35 * std::pow(x, 0.6);
    // f L / (f^3 + L^3)^(1/3), written so that no cube overflows.
    const double small = std::min(wanted, longest);
    const double large = std::max(wanted, longest);
    const double ratio = small / large;
    const double lags = small / std::cbrt(1 + ratio * ratio * ratio);
    return std::size_t(std::floor(lags));
}

double DiffusionSlopeVariance(std::size_t lags, std::size_t points, double stepVariance, double noiseVariance)
{
    const double s = std::max(stepVariance, 0.0);
    const double noise = std::max(noiseVariance, 0.0);
    const double meanLag = (double(lags) + 1) / 2;
    double sxx = 0;
    for (std::size_t n = 1; n <= lags; ++n)
        sxx += (double(n) - meanLag) * (double(n) - meanLag);
    double variance = 0;
    for (std::size_t n = 1; n <= lags; ++n) {
        const double wn = (double(n) - meanLag) / sxx;
        variance += wn * wn * MsdCovariance(int64_t(n), int64_t(n), int64_t(points), s, noise);
        for (std::size_t m = n + 1; m <= lags; ++m) {
            const double wm = (double(m) - meanLag) / sxx;
            variance += 2 * wn * wm * MsdCovariance(int64_t(n), int64_t(m), int64_t(points), s, noise);
        }
    }
    return std::max(variance, 0.0);
}

TDiffusionFit FitDiffusion(std::span<const double> msdByLag)
{
    return FitDiffusion(msdByLag, msdByLag.size());
}

TDiffusionFit FitDiffusion(std::span<const double> msdByLag, std::size_t points)
{
    TDiffusionFit fit;
    if (points < 3 || msdByLag.size() < 3)
        return fit;
    const std::size_t mostLags = std::min({points - 1, msdByLag.size() - 1, MostDiffusionLags});
    const auto clampLags = [&](std::size_t lags) { return std::clamp<std::size_t>(lags, 2, mostLags); };

    // The rule can cycle between two values; the iteration stops at the first
    // value of P seen twice.
    std::size_t lags = 2;
    bool seen[MostDiffusionLags + 1] = {};
    TLineFit line = FitLags(msdByLag, lags);
    while (!seen[lags]) {
        seen[lags] = true;
        const std::size_t next = clampLags(OptimalDiffusionLags(ReducedErrorOf(line), points));
        if (next == lags)
            break;
        lags = next;
        line = FitLags(msdByLag, lags);
    }
    fit.Lags = lags;
    fit.Slope = line.Slope;
    fit.Intercept = line.Intercept;
    fit.ReducedError = ReducedErrorOf(line);
    fit.SlopeError = std::sqrt(DiffusionSlopeVariance(lags, points, line.Slope / 2, line.Intercept / 4));
    return fit;
}

double MsdLagVariance(std::size_t lag, std::size_t points, double stepVariance, double noiseVariance)
{
    if (lag == 0 || lag >= points)
        return 0;
    return MsdCovariance(int64_t(lag), int64_t(lag), int64_t(points), std::max(stepVariance, 0.0),
                         std::max(noiseVariance, 0.0));
}
