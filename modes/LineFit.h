// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <span>

// The least-squares straight line y = Slope x + Intercept through the points
// (x[k], y[k]), k < n = min(x.size(), y.size()), with the usual standard errors
// of its slope and intercept:
//
//   Slope = Sxy / Sxx,  Intercept = mean(y) - Slope mean(x),
//   s^2 = sum r^2 / (n - 2),  se(Slope)^2 = s^2 / Sxx,  se(Intercept)^2 = s^2 (1/n + mean(x)^2 / Sxx),
//
// Sxx = sum (x - mean(x))^2, Sxy = sum (x - mean(x)) (y - mean(y)) and r the
// residuals y - (Slope x + Intercept). The errors need three points or more:
// two points fit exactly and leave no error to estimate. With fewer than two
// points, or all x equal, the line is not finite.
struct TLineFit {
    std::size_t Points = 0;
    double Slope = 0;
    double Intercept = 0;
    double ResidualSquares = 0;  // sum r^2
    bool HasErrors = false;  // three points or more
    double SlopeError = 0;
    double InterceptError = 0;
};

TLineFit FitLine(std::span<const double> x, std::span<const double> y);

// The same figures for a line through the same points that was fitted another
// way (the same line up to rounding): Slope and Intercept are kept as given and
// the residuals are taken from them.
TLineFit FitLine(std::span<const double> x, std::span<const double> y, double slope, double intercept);
