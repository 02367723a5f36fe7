// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/ParticleFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "modes/Brightness.h"

namespace {

// Index order of the parameter vector; Model's gradient entries follow the same order, so Normal
// and the fit's read of p[4], p[5] and p[6] depend on it.
constexpr int kParameters = 7;  // b0, b1, b2, A, x0, y0, s
constexpr int kIterations = 40;
constexpr double kWholePixelError = 0.28867513459481287;  // 1 / sqrt(12)

using TVector = std::array<double, kParameters>;
using TMatrix = std::array<TVector, kParameters>;

// One pixel in the square: its offset from the guess (U column, V row) and its brightness.
struct TSample {
    double U, V, I;
};

// The model's value at (u, v) and its derivatives by the parameters.
double Model(const TVector& p, double u, double v, TVector* gradient)
{
    const double du = u - p[4], dv = v - p[5];
    const double s2 = p[6] * p[6];
    const double r2 = du * du + dv * dv;
    const double g = std::exp(-r2 / (2 * s2));
    const double plane = p[0] + p[1] * u + p[2] * v;
    const double dim = 1 - p[3] * g;
    if (gradient != nullptr) {
        // Shared factor of the last three derivatives: d g / d x0 = g du / s², d g / d y0 = g dv /
        // s² and d g / d s = g r² / s³, each multiplied by -plane A.
        const double pag = plane * p[3] * g;
        *gradient = {dim, u * dim, v * dim, -plane * g, -pag * du / s2, -pag * dv / s2, -pag * r2 / (s2 * p[6])};
    }
    return plane * dim;
}

// Sum of squared residuals over all samples; the gradient is not needed here.
double Squares(const std::vector<TSample>& samples, const TVector& p)
{
    double sum = 0;
    for (const TSample& s : samples) {
        const double r = s.I - Model(p, s.U, s.V, nullptr);
        sum += r * r;
    }
    return sum;
}

// Solves a x = b for a symmetric positive definite a (Cholesky); false when a is not.
bool Solve(TMatrix a, TVector b, TVector& x)
{
    // In-place Cholesky: the lower triangle of the local copy becomes L with a = L L'. The negated
    // test also rejects a NaN pivot.
    for (int j = 0; j < kParameters; ++j) {
        double d = a[j][j];
        for (int k = 0; k < j; ++k)
            d -= a[j][k] * a[j][k];
        if (!(d > 0))
            return false;
        a[j][j] = std::sqrt(d);
        for (int i = j + 1; i < kParameters; ++i) {
            double e = a[i][j];
            for (int k = 0; k < j; ++k)
                e -= a[i][k] * a[j][k];
            a[i][j] = e / a[j][j];
        }
    }
    // Forward substitution L y = b, then back substitution L' x = y, reading L' as a[k][i].
    for (int i = 0; i < kParameters; ++i) {
        for (int k = 0; k < i; ++k)
            b[i] -= a[i][k] * b[k];
        b[i] /= a[i][i];
    }
    for (int i = kParameters - 1; i >= 0; --i) {
        for (int k = i + 1; k < kParameters; ++k)
            b[i] -= a[k][i] * b[k];
        b[i] /= a[i][i];
    }
    x = b;
    return true;
}

// J'J and J'r at p.
void Normal(const std::vector<TSample>& samples, const TVector& p, TMatrix& jtj, TVector& jtr)
{
    // Only the lower triangle is accumulated; the loop after the samples mirrors it to the upper.
    jtj = {};
    jtr = {};
    TVector g;
    for (const TSample& s : samples) {
        const double r = s.I - Model(p, s.U, s.V, &g);
        for (int i = 0; i < kParameters; ++i) {
            jtr[i] += g[i] * r;
            for (int k = 0; k <= i; ++k)
                jtj[i][k] += g[i] * g[k];
        }
    }
    for (int i = 0; i < kParameters; ++i)
        for (int k = i + 1; k < kParameters; ++k)
            jtj[i][k] = jtj[k][i];
}

// The plane through the samples on the square's border (least squares).
bool BorderPlane(const std::vector<TSample>& samples, double half, TVector& p)
{
    double a[3][3] = {}, b[3] = {};
    for (const TSample& s : samples) {
        // Only the outer ring, max(|u|, |v|) = half, enters the plane fit. Where the frame clips
        // the square that ring has fewer pixels, and too few or collinear ones give a near-zero
        // determinant.
        if (std::max(std::abs(s.U), std::abs(s.V)) < half)
            continue;
        const double f[3] = {1, s.U, s.V};
        for (int i = 0; i < 3; ++i) {
            b[i] += f[i] * s.I;
            for (int k = 0; k < 3; ++k)
                a[i][k] += f[i] * f[k];
        }
    }
    // Cramer's rule on the 3 x 3 system.
    const auto det = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
            m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det(a);
    if (!(std::abs(d) > 1e-9))
        return false;
    for (int c = 0; c < 3; ++c) {
        double m[3][3];
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                m[i][k] = k == c ? b[i] : a[i][k];
        p[c] = det(m) / d;
    }
    return true;
}

// Offset of a parabola's vertex through (-1, l), (0, c), (1, r), within half a pixel.
double ParabolaVertex(double l, double c, double r)
{
    // A positive curvature means a minimum at c. Example: l = 10, c = 4, r = 6 gives curvature 8
    // and offset (10 - 6) / 16 = 0.25.
    const double curvature = l - 2 * c + r;
    if (!(curvature > 0))
        return 0;
    return std::clamp((l - r) / (2 * curvature), -0.5, 0.5);
}

}  // namespace

TParticleFit FitParticle(const TBitmap& frame, int32_t guessX, int32_t guessY, int32_t half)
{
    TParticleFit fit;
    fit.X = guessX;
    fit.Y = guessY;
    fit.XError = fit.YError = kWholePixelError;
    // Coordinates beyond int32 read as outside the frame, the same as pixels off the bitmap.
    const auto at = [&](int64_t x, int64_t y) -> int32_t {
        if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
            return kOutsideBrightness;
        return Brightness(frame, int32_t(x), int32_t(y));
    };
    std::vector<TSample> samples;
    samples.reserve(size_t(2 * half + 1) * size_t(2 * half + 1));
    for (int32_t v = -half; v <= half; ++v)
        for (int32_t u = -half; u <= half; ++u)
            if (const int32_t b = at(int64_t(guessX) + u, int64_t(guessY) + v); b != kOutsideBrightness)
                samples.push_back({double(u), double(v), double(b)});
    // At least three samples per parameter, 21, else the guess stands.
    if (samples.size() < size_t(3 * kParameters))
        return fit;

    TVector p{};
    // A = 1 - centre / b0 needs a positive background brightness at the guess.
    if (!BorderPlane(samples, half, p) || !(p[0] > 0))
        return fit;
    const double centre = at(guessX, guessY);
    const double left = at(int64_t(guessX) - 1, guessY), right = at(int64_t(guessX) + 1, guessY);
    const double up = at(guessX, int64_t(guessY) - 1), down = at(guessX, int64_t(guessY) + 1);
    // Example: b0 = 200 and centre = 120 give A = 0.4.
    p[3] = std::clamp(1 - centre / p[0], 0.05, 1.0);
    p[4] = ParabolaVertex(left, centre, right);
    p[5] = ParabolaVertex(up, centre, down);
    const double curvature = std::max(left - 2 * centre + right, up - 2 * centre + down);
    // Near the centre the model's second difference is about b0 A / s², so s = sqrt(b0 A /
    // curvature), kept within 0.7 .. half. Without a dip in either axis s starts at 1.5.
    p[6] = curvature > 0 ? std::clamp(std::sqrt(p[0] * p[3] / curvature), 0.7, double(half)) : 1.5;

    double squares = Squares(samples, p);
    // Marquardt damping: lambda scales the diagonal of J'J, so a large lambda gives short
    // gradient-like steps and a small one gives Gauss-Newton steps.
    double lambda = 1e-3;
    TMatrix jtj;
    TVector jtr;
    bool converged = false;
    for (int iteration = 0; iteration < kIterations && !converged; ++iteration) {
        Normal(samples, p, jtj, jtr);
        bool improved = false;
        // A failed solve or a rise in the sum raises lambda tenfold. Past 1e10 the iteration gives
        // up on this point.
        while (!improved && lambda < 1e10) {
            TMatrix damped = jtj;
            for (int i = 0; i < kParameters; ++i)
                damped[i][i] *= 1 + lambda;
            TVector step;
            if (!Solve(damped, jtr, step)) {
                lambda *= 10;
                continue;
            }
            TVector next = p;
            for (int i = 0; i < kParameters; ++i)
                next[i] += step[i];
            // A width s <= 0 makes the step count as worse.
            const double nextSquares = next[6] > 0 ? Squares(samples, next) : INFINITY;
            if (nextSquares <= squares) {
                // Converged once the sum barely falls and x0 + y0 moved less than 1e-6 pixel.
                converged =
                    squares - nextSquares <= 1e-10 * squares + 1e-12 && std::abs(step[4]) + std::abs(step[5]) < 1e-6;
                p = next;
                squares = nextSquares;
                // Each accepted step relaxes the damping tenfold, down to 1e-9.
                lambda = std::max(lambda / 10, 1e-9);
                improved = true;
            } else {
                lambda *= 10;
            }
        }
        if (!improved)
            converged = true;  // no step lowers the sum: p is the minimum
    }

    // The centre may lie up to the outer edge of the border pixels.
    const double limit = half + 0.5;
    // A dip shallower than one grey level in each colour is no particle.
    const bool sane = std::isfinite(squares) && p[3] > 0 && p[3] < 2 && p[3] * p[0] >= 3 && p[6] >= 0.3 &&
        p[6] <= 3.0 * half && std::abs(p[4]) <= limit && std::abs(p[5]) <= limit;
    // At least 14, since there are at least 21 samples.
    const double freedom = double(samples.size()) - kParameters;
    // J'J is rebuilt at the final p; the last one was taken before the last accepted step.
    Normal(samples, p, jtj, jtr);
    // The covariance's x0 and y0 entries: the unit vectors solved against J'J.
    TVector ex{}, ey{}, cx, cy;
    ex[4] = 1;
    ey[5] = 1;
    // Solving J'J c = e gives a column of (J'J)^-1; c[4] and c[5] are the variance factors of x0
    // and y0.
    if (!sane || !Solve(jtj, ex, cx) || !Solve(jtj, ey, cy))
        return fit;
    const double residual = squares / freedom;
    fit.X = guessX + p[4];
    fit.Y = guessY + p[5];
    fit.XError = std::sqrt(residual * cx[4]);
    fit.YError = std::sqrt(residual * cy[5]);
    fit.Fitted = true;
    // The dip's depth at its centre, A b0.
    fit.Contrast = p[3] * p[0];
    fit.Noise = std::sqrt(residual);
    fit.Radius = p[6];
    return fit;
}
