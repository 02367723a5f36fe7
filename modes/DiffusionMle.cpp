// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/DiffusionMle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// The track, read as increments of both axes and their time steps (a step
// that goes back counts as none).
struct TIncrements {
    std::span<const double> X, Y, T;  // the positions and times, Count() + 1 each
    double MeanDt = 1;
    double ShortestDt = 1;

    std::size_t Count() const { return T.size() - 1; }
    double Dt(std::size_t k) const { return std::max(T[k + 1] - T[k], 0.0); }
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
    const double e2 = e * e;
    double d = 0, inverse = 0, l = 0, zx = 0, zy = 0;
    // The pivots d_k = s_kk - e^2 / d_{k-1} settle on a fixed value where the
    // time steps repeat; from there on each is the one before, which spares the
    // division on the chain from one increment to the next. Their logarithms
    // are summed per run of equal pivots.
    bool settled = false;
    std::size_t run = 0;
    double previousDt = -1;
    for (std::size_t k = 0; k < inc.Count(); ++k) {
        const double dt = inc.Dt(k);
        const bool same = dt == previousDt;
        previousDt = dt;
        if (!(settled && same)) {
            const double next = a * dt + b - e2 * inverse;
            if (!(next > 0)) {
                form.LogDet = std::numeric_limits<double>::infinity();
                return form;
            }
            if (run > 0)
                form.LogDet += double(run) * std::log(d);
            settled = same && std::abs(next - d) <= 1e-15 * next;
            l = e * inverse;  // minus the factor below the diagonal
            d = next;
            inverse = 1 / d;
            run = 0;
        }
        ++run;
        zx = (inc.X[k + 1] - inc.X[k]) + l * zx;
        zy = (inc.Y[k + 1] - inc.Y[k]) + l * zy;
        form.Quadratic += (zx * zx + zy * zy) * inverse;
    }
    if (run > 0)
        form.LogDet += double(run) * std::log(d);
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
    const double n = 2.0 * double(inc.Count());
    c = form.Quadratic / n;
    if (!(c > 0) || !std::isfinite(form.LogDet))
        return std::numeric_limits<double>::infinity();
    return n * std::log(c) + 2 * form.LogDet;
}

// Brent's minimisation (golden sections and parabolic steps) of f inside
// [low, high] from x, f(x) = fx, lower than at both ends, to within
// kPhiTolerance. Given f at both ends (fLow, fHigh), the first step is the
// parabola's through the three points.
constexpr double kPhiTolerance = 1e-8;

template <typename F>
double Brent(const F& f, double low, double high, double x, double fx, std::optional<double> fLow = std::nullopt,
             std::optional<double> fHigh = std::nullopt)
{
    constexpr double kGolden = 0.3819660112501051;
    double w = x, v = x, fw = fx, fv = fx, step = 0, last = 0;
    if (fLow && fHigh) {
        w = low;
        fw = *fLow;
        v = high;
        fv = *fHigh;
        last = step = high - low;
    }
    for (int iteration = 0; iteration < 100; ++iteration) {
        const double middle = (low + high) / 2;
        const double tolerance = kPhiTolerance + 1e-10 * std::abs(x);
        if (std::abs(x - middle) <= 2 * tolerance - (high - low) / 2)
            break;
        bool parabolic = false;
        if (std::abs(last) > tolerance) {
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2 * (q - r);
            if (q > 0)
                p = -p;
            q = std::abs(q);
            const double before = last;
            last = step;
            if (std::abs(p) < std::abs(q * before / 2) && p > q * (low - x) && p < q * (high - x)) {
                step = p / q;
                parabolic = true;
                if (x + step - low < 2 * tolerance || high - x - step < 2 * tolerance)
                    step = middle > x ? tolerance : -tolerance;
            }
        }
        if (!parabolic) {
            last = x >= middle ? low - x : high - x;
            step = kGolden * last;
        }
        const double u = std::abs(step) >= tolerance ? x + step : x + (step > 0 ? tolerance : -tolerance);
        const double fu = f(u);
        if (fu <= fx) {
            (u >= x ? low : high) = x;
            v = w;
            fv = fw;
            w = x;
            fw = fx;
            x = u;
            fx = fu;
        } else {
            (u < x ? low : high) = u;
            if (fu <= fw || w == x) {
                v = w;
                fv = fw;
                w = u;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    return x;
}

// The lowest phi that keeps the covariance positive definite, or just inside
// it: a negative phi does while the diagonal outweighs both neighbours,
// (1 - phi) r > -2 phi with r the shortest step over the mean one.
double LeastPhi(const TIncrements& inc)
{
    const double shortest = inc.ShortestDt / inc.MeanDt;
    return -0.999 * shortest / (2 - shortest);
}

// The search over the whole range: a grid, then Brent's method around its best point.
double SearchPhi(const TIncrements& inc)
{
    const double least = LeastPhi(inc);
    constexpr int kGrid = 32;
    const auto phiAt = [&](int i) { return least + (1 - least) * double(i) / kGrid; };
    const auto profile = [&](double phi) {
        double c = 0;
        return Profile(inc, phi, c);
    };
    int best = 0;
    double bestValue = std::numeric_limits<double>::infinity();
    std::array<double, kGrid + 1> values{};
    for (int i = 0; i <= kGrid; ++i) {
        const double value = values[std::size_t(i)] = profile(phiAt(i));
        if (value < bestValue) {
            bestValue = value;
            best = i;
        }
    }
    if (best > 0 && best < kGrid)
        return Brent(profile, phiAt(best - 1), phiAt(best + 1), phiAt(best), bestValue, values[std::size_t(best - 1)],
                     values[std::size_t(best + 1)]);
    // The best is at an end of the range: a minimum inside the last grid step
    // shows as a lower value halfway.
    const int inner = best == 0 ? 1 : kGrid - 1;
    const double middle = (phiAt(best) + phiAt(inner)) / 2;
    const double middleValue = profile(middle);
    if (!(middleValue < bestValue))
        return phiAt(best);
    return Brent(profile, std::min(phiAt(best), phiAt(inner)), std::max(phiAt(best), phiAt(inner)), middle,
                 middleValue);
}

// The search from the phi of an earlier fit of the same track: a bracket grown
// from there, then Brent's method. NaN when no bracket is found inside the range.
double SearchPhiFrom(const TIncrements& inc, double start)
{
    const double least = LeastPhi(inc);
    if (!(start > least && start < 1))
        return std::numeric_limits<double>::quiet_NaN();
    const auto profile = [&](double phi) {
        double c = 0;
        return Profile(inc, phi, c);
    };
    double width = 1e-3;
    const double fx = profile(start);
    for (int attempt = 0; attempt < 8; ++attempt, width *= 8) {
        const double low = std::max(start - width, least), high = std::min(start + width, 1.0);
        const double fl = profile(low), fh = profile(high);
        if (fx < fl && fx < fh)
            return Brent(profile, low, high, start, fx, fl, fh);
        if (low == least || high == 1.0)
            break;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// The inverse of the observed information, from central differences of
// -2 log L / 2 in (D, sigma^2); its (D, D) entry, or NaN where the curvature
// is not that of a maximum. The mixed derivative is taken along the diagonal:
// f_ds = (f(+, +) + f(-, -) - f(+, 0) - f(-, 0) - f(0, +) - f(0, -) + 2 f0) / (2 hd hs).
void ObservedErrors(const TIncrements& inc, TDiffusionMle& fit)
{
    const double scale = fit.D + std::abs(fit.NoiseVariance) / inc.MeanDt;
    const double hd = 1e-4 * scale;
    const double hs = 1e-4 * scale * inc.MeanDt;
    const auto f = [&](double d, double s) { return MinusTwiceLogLikelihood(inc, d, s) / 2; };
    const double d = fit.D, s = fit.NoiseVariance;
    const double f0 = f(d, s);
    const double fdPlus = f(d + hd, s), fdMinus = f(d - hd, s);
    const double fsPlus = f(d, s + hs), fsMinus = f(d, s - hs);
    const double fdd = (fdPlus - 2 * f0 + fdMinus) / (hd * hd);
    const double fss = (fsPlus - 2 * f0 + fsMinus) / (hs * hs);
    const double fds =
        (f(d + hd, s + hs) + f(d - hd, s - hs) - fdPlus - fdMinus - fsPlus - fsMinus + 2 * f0) / (2 * hd * hs);
    const double det = fdd * fss - fds * fds;
    if (!(det > 0) || !(fdd > 0)) {
        fit.DError = fit.NoiseVarianceError = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    fit.DError = std::sqrt(fss / det);
    fit.NoiseVarianceError = std::sqrt(fdd / det);
}

}  // namespace

TDiffusionMle FitDiffusionMle(std::span<const double> x, std::span<const double> y, std::span<const double> t,
                              std::optional<double> startPhi)
{
    TDiffusionMle fit;
    const std::size_t n = std::min({x.size(), y.size(), t.size()});
    if (n < 3)
        return fit;
    TIncrements inc{x.first(n), y.first(n), t.first(n)};
    inc.ShortestDt = inc.Dt(0);
    for (std::size_t k = 1; k < inc.Count(); ++k)
        inc.ShortestDt = std::min(inc.ShortestDt, inc.Dt(k));
    inc.MeanDt = (t[n - 1] - t[0]) / double(n - 1);
    if (!(inc.MeanDt > 0))
        return fit;
    fit.Points = n;
    double phi = startPhi ? SearchPhiFrom(inc, *startPhi) : std::numeric_limits<double>::quiet_NaN();
    if (std::isnan(phi))
        phi = SearchPhi(inc);
    double c = 0;
    Profile(inc, phi, c);
    if (!(c > 0))
        return fit;  // no movement at all: D = 0, sigma = 0, no error to give
    fit.D = c * (1 - phi) / inc.MeanDt;
    fit.NoiseVariance = c * phi;
    fit.Phi = phi;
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
