#include "modes/HyperbolaFit.h"

#include <algorithm>
#include <cmath>

THyperbolaFit HyperbolaFitFigures(std::span<const double> u, std::span<const double> y, double slope,
                                  double intercept, int32_t asymptote)
{
    THyperbolaFit fit;
    const std::size_t n = std::min(u.size(), y.size());
    fit.Points = n;
    fit.A = slope;
    fit.B = intercept;
    fit.Asymptote = asymptote;
    if (n == 0)
        return fit;
    double meanU = 0, squares = 0;
    for (std::size_t k = 0; k < n; ++k) {
        meanU += u[k];
        const double r = y[k] - (slope * u[k] + intercept);
        squares += r * r;
    }
    meanU /= double(n);
    fit.RmsResidual = std::sqrt(squares / double(n));
    if (n < 3)
        return fit;
    double suu = 0;
    for (std::size_t k = 0; k < n; ++k)
        suu += (u[k] - meanU) * (u[k] - meanU);
    const double variance = squares / double(n - 2);
    fit.HasErrors = true;
    fit.AError = std::sqrt(variance / suu);
    fit.BError = std::sqrt(variance * (1 / double(n) + meanU * meanU / suu));
    return fit;
}
