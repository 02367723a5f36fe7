// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "modes/LineFit.h"
#include "modes/Tools.h"

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// The line through the points by the normal equations
//   slope * sum(x^2) + intercept * sum(x) = sum(x y)
//   slope * sum(x)   + intercept * n      = sum(y)
// solved by Cramer's rule in long double.
void NormalEquations(const std::vector<double>& x, const std::vector<double>& y, double& intercept, double& slope)
{
    long double sxx = 0, sx = 0, sxy = 0, sy = 0;
    const long double n = x.size();
    for (size_t k = 0; k < x.size(); ++k) {
        sxx += (long double)x[k] * x[k];
        sx += x[k];
        sxy += (long double)x[k] * y[k];
        sy += y[k];
    }
    const long double det = sxx * n - sx * sx;
    slope = double((sxy * n - sx * sy) / det);
    intercept = double((sxx * sy - sx * sxy) / det);
}

struct Line {
    double slope, intercept;
};

struct Case {
    const char* name;
    int count;
    double xFrom, xTo;  // x spread evenly over this range
    Line line;
    double noise;
};

const Case kCases[] = {
    {"two points, exact", 2, -0.5, -0.1, {3.0, -7.0}, 0},
    {"collinear, exact", 50, 1, 50, {-0.25, 12.5}, 0},
    {"horizontal", 30, -1, 1, {0, 42}, 0},
    {"hyperbola abscissae, noisy", 500, -1.0 / 13, -1.0 / 1920, {-800, 300}, 2},
    {"large offsets, noisy", 200, 1e4, 1e4 + 199, {0.5, -3}, 0.5},
    {"three points, noisy", 3, 0, 2, {1, 1}, 1},
};

// The case's points: x evenly spread, y on the line plus noise.
void PointsOf(const Case& c, std::mt19937& random, std::vector<double>& x, std::vector<double>& y)
{
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int k = 0; k < c.count; ++k) {
        const double xk = c.xFrom + (c.xTo - c.xFrom) * k / (c.count - 1);
        x.push_back(xk);
        y.push_back(c.line.slope * xk + c.line.intercept + c.noise * noise(random));
    }
}

}  // namespace

TEST(LinearRegression, MatchesTheNormalEquations)
{
    std::mt19937 random(11);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<double> x, y;
        PointsOf(c, random, x, y);
        double intercept = 0, slope = 0, wantIntercept = 0, wantSlope = 0;
        LinearRegression(x, y, intercept, slope);
        NormalEquations(x, y, wantIntercept, wantSlope);
        const double scale = std::abs(wantSlope) + std::abs(wantIntercept) + 1;
        EXPECT_NEAR(slope, wantSlope, 1e-6 * scale);
        EXPECT_NEAR(intercept, wantIntercept, 1e-6 * scale);
        if (c.noise == 0) {
            EXPECT_NEAR(slope, c.line.slope, 1e-9 * scale);
            EXPECT_NEAR(intercept, c.line.intercept, 1e-9 * scale);
        }
    }
}

TEST(LinearRegression, UsesTheFirstValuesOfALongerYAndRefusesAShorterOne)
{
    const std::vector<double> x{1, 2, 3};
    const std::vector<double> y{2, 4, 6, 1000};
    double intercept = -1, slope = -1;
    LinearRegression(x, y, intercept, slope);
    EXPECT_DOUBLE_EQ(slope, 2);
    EXPECT_DOUBLE_EQ(intercept, 0);
    EXPECT_THROW(LinearRegression(x, std::vector<double>{1, 2}, intercept, slope), std::invalid_argument);
}

// The shared line fit: the line of the normal equations, and standard errors
// that are those of s^2 (X'X)^-1 for the design X = [x 1], inverted by hand in
// long double. Two points leave no errors; a line through every point has none.
TEST(FitLine, MatchesTheNormalEquationsAndTheirCovariance)
{
    std::mt19937 random(11);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<double> x, y;
        PointsOf(c, random, x, y);
        const TLineFit fit = FitLine(x, y);
        double wantIntercept = 0, wantSlope = 0;
        NormalEquations(x, y, wantIntercept, wantSlope);
        const double scale = std::abs(wantSlope) + std::abs(wantIntercept) + 1;
        EXPECT_EQ(fit.Points, x.size());
        EXPECT_NEAR(fit.Slope, wantSlope, 1e-6 * scale);
        EXPECT_NEAR(fit.Intercept, wantIntercept, 1e-6 * scale);

        long double sx = 0, sxx = 0, rss = 0;
        for (size_t k = 0; k < x.size(); ++k) {
            sx += x[k];
            sxx += (long double)x[k] * x[k];
            const long double r = y[k] - (long double)fit.Slope * x[k] - fit.Intercept;
            rss += r * r;
        }
        EXPECT_NEAR(fit.ResidualSquares, double(rss), 1e-9 * (double(rss) + 1));
        EXPECT_EQ(fit.HasErrors, x.size() >= 3);
        if (!fit.HasErrors)
            continue;
        const long double n = x.size(), s2 = rss / (n - 2), det = n * sxx - sx * sx;
        EXPECT_NEAR(fit.SlopeError, double(std::sqrt(s2 * n / det)), 1e-6 * (fit.SlopeError + 1e-9));
        EXPECT_NEAR(fit.InterceptError, double(std::sqrt(s2 * sxx / det)), 1e-6 * (fit.InterceptError + 1e-9));
        if (c.noise == 0) {
            EXPECT_NEAR(fit.SlopeError, 0, 1e-9 * scale);
            EXPECT_NEAR(fit.InterceptError, 0, 1e-9 * scale);
        }

        // Figures for the same line found another way keep that line.
        const TLineFit given = FitLine(x, y, wantSlope, wantIntercept);
        EXPECT_EQ(given.Slope, wantSlope);
        EXPECT_EQ(given.Intercept, wantIntercept);
        EXPECT_NEAR(given.SlopeError, fit.SlopeError, 1e-6 * (fit.SlopeError + 1e-9));
    }
}
