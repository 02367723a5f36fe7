// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/LineFit.h"

#include <algorithm>
#include <cmath>

namespace {

double Mean(std::span<const double> values)
{
    double sum = 0;
    for (const double value : values)
        sum += value;
    return sum / double(values.size());
}

// The residuals of fit's line and, from three points on, the errors.
void AddErrors(TLineFit& fit, std::span<const double> x, std::span<const double> y, double meanX, double sxx)
{
    const std::size_t n = fit.Points;
    double squares = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double r = y[k] - (fit.Slope * x[k] + fit.Intercept);
        squares += r * r;
    }
    fit.ResidualSquares = squares;
    if (n < 3)
        return;
    const double variance = squares / double(n - 2);
    fit.HasErrors = true;
    fit.SlopeError = std::sqrt(variance / sxx);
    fit.InterceptError = std::sqrt(variance * (1 / double(n) + meanX * meanX / sxx));
}

}  // namespace

TLineFit FitLine(std::span<const double> x, std::span<const double> y)
{
    TLineFit fit;
    const std::size_t n = std::min(x.size(), y.size());
    fit.Points = n;
    if (n == 0)
        return fit;
    x = x.first(n);
    y = y.first(n);
    const double meanX = Mean(x);
    const double meanY = Mean(y);
    double sxy = 0, sxx = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double dx = x[k] - meanX;
        sxy += dx * (y[k] - meanY);
        sxx += dx * dx;
    }
    fit.Slope = sxy / sxx;
    fit.Intercept = meanY - fit.Slope * meanX;
    AddErrors(fit, x, y, meanX, sxx);
    return fit;
}

TLineFit FitLine(std::span<const double> x, std::span<const double> y, double slope, double intercept)
{
    TLineFit fit;
    const std::size_t n = std::min(x.size(), y.size());
    fit.Points = n;
    fit.Slope = slope;
    fit.Intercept = intercept;
    if (n == 0)
        return fit;
    x = x.first(n);
    const double meanX = Mean(x);
    double sxx = 0;
    for (std::size_t k = 0; k < n; ++k)
        sxx += (x[k] - meanX) * (x[k] - meanX);
    AddErrors(fit, x, y, meanX, sxx);
    return fit;
}
