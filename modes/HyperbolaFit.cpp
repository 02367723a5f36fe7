// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/HyperbolaFit.h"

#include <cmath>

#include "modes/LineFit.h"

THyperbolaFit HyperbolaFitFigures(std::span<const double> u, std::span<const double> y, double slope, double intercept,
                                  int32_t asymptote)
{
    const TLineFit line = FitLine(u, y, slope, intercept);
    THyperbolaFit fit;
    fit.Points = line.Points;
    fit.A = slope;
    fit.B = intercept;
    fit.Asymptote = asymptote;
    if (line.Points == 0)
        return fit;
    fit.RmsResidual = std::sqrt(line.ResidualSquares / double(line.Points));
    fit.HasErrors = line.HasErrors;
    fit.AError = line.SlopeError;
    fit.BError = line.InterceptError;
    return fit;
}
