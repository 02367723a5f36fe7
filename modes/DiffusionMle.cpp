// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/DiffusionMle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// Increments of both axes and their time steps.
struct TIncrements {
    std::vector<double> X, Y, Dt;
    double MeanDt = 1;
};

// The quadratic forms d' S^-1 d of both axes and log det S for the tridiagonal
// S with diagonal a dt_k + b and off-diagonal -e (a = 2D, b = 2 sigma^2, e =
// sigma^2 in the model). Infinite log det when S is not positive definite.
struct TForm {
    double Quadratic = 0;
    double LogDet = 0;
};

TForm Evaluate(const TIncrements& inc, double a, double b, double e)
{
    TForm form;
    double previous = 0, zx = 0, zy = 0;
    for (std::size_t k = 0; k < inc.Dt.size(); ++k) {
        double d = a * inc.Dt[k] + b;
        double l = 0;
        if (k > 0) {
            l = -e / previous;
            d += l * e;  // d_k = s_kk - e^2 / d_{k-1}
        }
        if (!(d > 0)) {
            form.LogDet = std::numeric_limits<double>::infinity();
            return form;
        }
        zx = inc.X[k] - l * zx;
        zy = inc.Y[k] - l * zy;
        form.Quadratic += (zx * zx + zy * zy) / d;
        form.LogDet += std::log(d);
        previous = d;
    }
    return form;
}

// -2 log L without its constant, for D and sigma^2 (both axes).
double MinusTwiceLogLikelihood(const TIncrements& inc, double d, double noise)
{
    const TForm form = Evaluate(inc, 2 * d, 2 * noise, noise);
    return 2 * form.LogDet + form.Quadratic;
}

// The profile: -2 log L with c at its best for phi; writes that c.
double Profile(const TIncrements& inc, double phi, double& c)
{
    const TForm form = Evaluate(inc, 2 * (1 - phi) / inc.MeanDt, 2 * phi, phi);
    const double n = 2.0 * double(inc.Dt.size());
    c = form.Quadratic / n;
    if (!(c > 0) || !std::isfinite(form.LogDet))
        return std::numeric_limits<double>::infinity();
    return n * std::log(c) + 2 * form.LogDet;
}

double BestPhi(const TIncrements& inc)
{
    // A negative phi keeps the covariance positive definite while the diagonal
    // outweighs both neighbours: (1 - phi) r > -2 phi with r the shortest step
    // over the mean one; the search stays just inside that.
    const double shortest = *std::min_element(inc.Dt.begin(), inc.Dt.end()) / inc.MeanDt;
    const double least = -0.999 * shortest / (2 - shortest);
    constexpr int kGrid = 32;
    const auto phiAt = [&](int i) { return least + (1 - least) * double(i) / kGrid; };
    double c = 0;
    int best = 0;
    double bestValue = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= kGrid; ++i) {
        const double value = Profile(inc, phiAt(i), c);
        if (value < bestValue) {
            bestValue = value;
            best = i;
        }
    }
    double low = phiAt(std::max(best - 1, 0)), high = phiAt(std::min(best + 1, kGrid));
    const double golden = (std::sqrt(5.0) - 1) / 2;
    double p1 = high - golden * (high - low), p2 = low + golden * (high - low);
    double f1 = Profile(inc, p1, c), f2 = Profile(inc, p2, c);
    while (high - low > 1e-9) {
        if (f1 <= f2) {
            high = p2;
            p2 = p1;
            f2 = f1;
            p1 = high - golden * (high - low);
            f1 = Profile(inc, p1, c);
        } else {
            low = p1;
            p1 = p2;
            f1 = f2;
            p2 = low + golden * (high - low);
            f2 = Profile(inc, p2, c);
        }
    }
    const double middle = (low + high) / 2;
    // The ends of the range are reached only on the grid: keep them when they are better.
    const double ends[] = {least, 1.0, middle};
    double phi = middle;
    double value = Profile(inc, middle, c);
    for (const double end : ends) {
        const double v = Profile(inc, end, c);
        if (v < value) {
            value = v;
            phi = end;
        }
    }
    return phi;
}

// The inverse of the observed information, from central differences of
// -2 log L / 2 in (D, sigma^2); its (D, D) entry, or NaN where the curvature
// is not that of a maximum.
void ObservedErrors(const TIncrements& inc, TDiffusionMle& fit)
{
    const double scale = fit.D + std::abs(fit.NoiseVariance) / inc.MeanDt;
    const double hd = 1e-4 * scale;
    const double hs = 1e-4 * scale * inc.MeanDt;
    const auto f = [&](double d, double s) { return MinusTwiceLogLikelihood(inc, d, s) / 2; };
    const double d = fit.D, s = fit.NoiseVariance;
    const double f0 = f(d, s);
    const double fdd = (f(d + hd, s) - 2 * f0 + f(d - hd, s)) / (hd * hd);
    const double fss = (f(d, s + hs) - 2 * f0 + f(d, s - hs)) / (hs * hs);
    const double fds = (f(d + hd, s + hs) - f(d + hd, s - hs) - f(d - hd, s + hs) + f(d - hd, s - hs)) / (4 * hd * hs);
    const double det = fdd * fss - fds * fds;
    if (!(det > 0) || !(fdd > 0)) {
        fit.DError = fit.NoiseVarianceError = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    fit.DError = std::sqrt(fss / det);
    fit.NoiseVarianceError = std::sqrt(fdd / det);
}

}  // namespace

TDiffusionMle FitDiffusionMle(std::span<const double> x, std::span<const double> y, std::span<const double> t)
{
    TDiffusionMle fit;
    const std::size_t n = std::min({x.size(), y.size(), t.size()});
    if (n < 3)
        return fit;
    TIncrements inc;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        inc.X.push_back(x[k + 1] - x[k]);
        inc.Y.push_back(y[k + 1] - y[k]);
        inc.Dt.push_back(std::max(t[k + 1] - t[k], 0.0));
    }
    inc.MeanDt = (t[n - 1] - t[0]) / double(n - 1);
    if (!(inc.MeanDt > 0))
        return fit;
    fit.Points = n;
    const double phi = BestPhi(inc);
    double c = 0;
    Profile(inc, phi, c);
    if (!(c > 0))
        return fit;  // no movement at all: D = 0, sigma = 0, no error to give
    fit.D = c * (1 - phi) / inc.MeanDt;
    fit.NoiseVariance = c * phi;
    ObservedErrors(inc, fit);
    return fit;
}

double DiffusionCramerRao(std::size_t points, double d, double noiseVariance)
{
    double idd = 0, ids = 0, iss = 0;
    for (std::size_t j = 1; j < points; ++j) {
        const double q = 2 * (1 - std::cos(std::numbers::pi * double(j) / double(points)));
        const double lambda = 2 * d + noiseVariance * q;
        // Two axes, each 1/2 sum dlambda_a dlambda_b / lambda^2.
        idd += 4 / (lambda * lambda);
        ids += 2 * q / (lambda * lambda);
        iss += q * q / (lambda * lambda);
    }
    const double det = idd * iss - ids * ids;
    return det > 0 ? std::sqrt(iss / det) : std::numeric_limits<double>::infinity();
}
