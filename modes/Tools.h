// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <span>

// Least-squares straight line Y = Slope * X + Intercept through the points
// (X[k], Y[k]), k < X.size(). Only the first X.size() values of Y are used;
// a shorter Y is an error (std::invalid_argument). Needs at least two points
// and X values not all equal; otherwise the results are not finite.
void LinearRegression(std::span<const double> X, std::span<const double> Y, double& Intercept, double& Slope);
