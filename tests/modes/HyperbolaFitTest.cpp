// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "modes/HyperbolaFit.h"
#include "modes/Tools.h"

namespace {

// Noisy points of y = a / (x - R) + b: the errors against s^2 (X'X)^-1 of the
// design X = [u 1], inverted by hand, and the RMS residual against its sum.
TEST(HyperbolaFit, ErrorsAreTheNormalEquationsCovariance)
{
    constexpr int32_t right = 200;
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 1.5);
    std::vector<double> u, y;
    for (int x = 20; x < right - 12; x += 3) {
        u.push_back(1.0 / (x - right));
        y.push_back(-4000.0 / (x - right) + 30 + noise(random));
    }
    double intercept = 0, slope = 0;
    LinearRegression(u, y, intercept, slope);
    const THyperbolaFit fit = HyperbolaFitFigures(u, y, slope, intercept, right);

    const double n = double(u.size());
    double su = 0, suu = 0, rss = 0;
    for (size_t k = 0; k < u.size(); ++k) {
        su += u[k];
        suu += u[k] * u[k];
        const double r = y[k] - slope * u[k] - intercept;
        rss += r * r;
    }
    const double s2 = rss / (n - 2);
    const double det = n * suu - su * su;  // X'X = [[suu, su], [su, n]]
    ASSERT_TRUE(fit.HasErrors);
    EXPECT_EQ(fit.Points, u.size());
    EXPECT_DOUBLE_EQ(fit.A, slope);
    EXPECT_DOUBLE_EQ(fit.B, intercept);
    EXPECT_NEAR(fit.AError, std::sqrt(s2 * n / det), 1e-9 * fit.AError);
    EXPECT_NEAR(fit.BError, std::sqrt(s2 * suu / det), 1e-9 * fit.BError);
    EXPECT_NEAR(fit.RmsResidual, std::sqrt(rss / n), 1e-12);
    EXPECT_NEAR(fit.RmsResidual, 1.5, 0.4);
    EXPECT_EQ(fit.Asymptote, right);
}

TEST(HyperbolaFit, TwoPointsHaveNoErrors)
{
    const std::vector<double> u = {-0.1, -0.05}, y = {3, 4};
    const THyperbolaFit fit = HyperbolaFitFigures(u, y, 20, 5, 50);
    EXPECT_FALSE(fit.HasErrors);
    EXPECT_DOUBLE_EQ(fit.RmsResidual, 0);
}

}  // namespace
