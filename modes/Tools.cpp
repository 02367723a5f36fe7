// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/Tools.h"

#include <stdexcept>

void LinearRegression(std::span<const double> X, std::span<const double> Y, double& Intercept, double& Slope)
{
    if (Y.size() < X.size())
        throw std::invalid_argument("LinearRegression: fewer Y values than X values");
    const double n = double(X.size());
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (size_t k = 0; k < X.size(); ++k) {
        sx += X[k];
        sy += Y[k];
        sxy += X[k] * Y[k];
        sxx += X[k] * X[k];
    }
    Slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    // The intercept comes from the slope as stored.
    Intercept = (sy - Slope * sx) / n;
}
