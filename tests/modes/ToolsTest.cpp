#include <gtest/gtest.h>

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

}  // namespace

TEST(LinearRegression, MatchesTheNormalEquations)
{
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 1.0);
    struct Case {
        const char* name;
        int count;
        double xFrom, xTo;  // x spread evenly over this range
        Line line;
        double noise;
    };
    const Case cases[] = {
        {"two points, exact", 2, -0.5, -0.1, {3.0, -7.0}, 0},
        {"collinear, exact", 50, 1, 50, {-0.25, 12.5}, 0},
        {"horizontal", 30, -1, 1, {0, 42}, 0},
        {"hyperbola abscissae, noisy", 500, -1.0 / 13, -1.0 / 1920, {-800, 300}, 2},
        {"large offsets, noisy", 200, 1e4, 1e4 + 199, {0.5, -3}, 0.5},
        {"three points, noisy", 3, 0, 2, {1, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> x, y;
        for (int k = 0; k < c.count; ++k) {
            const double xk = c.xFrom + (c.xTo - c.xFrom) * k / (c.count - 1);
            x.push_back(xk);
            y.push_back(c.line.slope * xk + c.line.intercept + c.noise * noise(random));
        }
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
