// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

// How well the hyperbola y = A / (x - R) + B of a hyperbola step fits its
// points: with u = 1 / (x - R) it is the straight line y = A u + B, fitted by
// least squares, so A and B have the usual standard errors of a line's slope
// and intercept (LineFit.h),
//
//   s^2 = sum r^2 / (n - 2),  se(A)^2 = s^2 / Suu,  se(B)^2 = s^2 (1/n + mean(u)^2 / Suu),
//
// r the residuals y - (A u + B) and Suu = sum (u - mean(u))^2. They need three
// points or more; two points fit exactly and leave no error to estimate.
struct THyperbolaFit {
    std::size_t Points = 0;
    double A = 0;  // px^2
    double B = 0;  // px
    bool HasErrors = false;  // three points or more
    double AError = 0;
    double BError = 0;
    double RmsResidual = 0;  // sqrt(sum r^2 / n), px
    int32_t Asymptote = 0;  // R: the column of the vertical asymptote
};

// The fit's figures for the points (u[k], y[k]), k < u.size(), and the line
// (slope A, intercept B) fitted through them.
THyperbolaFit HyperbolaFitFigures(std::span<const double> u, std::span<const double> y, double slope, double intercept,
                                  int32_t asymptote);
