// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <span>

class TPairOverlaps;

// The diffusion coefficient of a two-dimensional Brownian track from its
// time-averaged mean squared displacement (MSD), in track units: pixels and
// steps. The model is free diffusion seen with a localisation error:
//
//   MSD(n) = Slope * n + Intercept,  Slope = 4 D dt,  Intercept = 4 sigma^2,
//
// n the lag in steps, dt the time of a step, sigma the localisation error per
// axis. Both are fitted by ordinary least squares (LineFit.h) over the lags
// 1..P. Few lags waste the track, many lags add the noisy, strongly correlated
// long-lag points; the best P grows with the reduced localisation error
//
//   x = sigma^2 / (D dt) = Intercept / Slope
//
// and with the track length N, approximately as
//
//   f = 2 + 1.35 x^0.6,  L = 0.8 + 0.564 N,  P = floor(f L / (f^3 + L^3)^(1/3)),
//
// a smooth minimum of f (long tracks) and L (short ones). This rule, the
// optimal number of points for the slope, and the reduced error x are from
//
//   X. Michalet, "Mean square displacement analysis of single-particle
//   trajectories with localization error: Brownian motion in an isotropic
//   medium", Phys. Rev. E 82, 041914 (2010),
//
// whose empirical fits give f and L. x is not known in advance, so the fit iterates: fit over P = 2 lags, compute x
// from that fit (a negative intercept counts as x = 0, a slope <= 0 as x = infinity), choose P from x, fit again, until
// P repeats. P is kept within 2 .. N - 1 and at most MostDiffusionLags.
//
// The standard error of the slope is the exact one of the least-squares slope
// under the same model, evaluated at the fitted Slope and Intercept. The MSD
// points are correlated. Their covariance for free diffusion, the MSD of each
// lag a mean over overlapping pairs, is derived in
//
//   H. Qian, M. P. Sheetz, E. L. Elson, "Single particle tracking. Analysis of
//   diffusion and flow in two-dimensional systems", Biophys. J. 60, 910 (1991);
//
// the sigma^2 terms below add the localisation error, an independent Gaussian
// error on every position (Michalet's model above). For lags n and m, with
// K_n = N - n pairs each,
//
//   cov(MSD_n, MSD_m) = 4 / (K_n K_m) * sum_{k < K_n, l < K_m} c(l - k)^2,
//
// where c(j) is the covariance, per axis, of the displacements r(k + n) - r(k)
// and r(l + m) - r(l) with j = l - k: s * (the overlap of [0, n] and
// [j, j + m]) + sigma^2 * ([j = n - m] - [j = n] - [j = -m] + [j = 0]),
// s = 2 D dt the step variance per axis (the factor 4 is 2 axes times the 2
// of cov(a^2, b^2) = 2 cov(a, b)^2 for Gaussian a, b). c vanishes outside
// -m <= j <= n, so each covariance costs O(n + m) and the variance of the
// slope, w' C w with the least-squares weights w_n = (n - mean n) / S_nn,
// O(P^3). The fit itself reads only the first P + 1 entries of the MSD.
//
// A track with gaps (frames missing: dropped, or the particle lost) has its
// points at their frames, N points over F frames, lags counted in frames and
// K_n the pairs actually present n frames apart. The fit takes the lags 1..P
// that have pairs (P grown until two have). The sum above then runs over the
// present pairs only: with the counts of pairs of pairs the track has
// (PairOverlaps.h) it is exact. Without them (lags beyond those counted) the
// number of pairs of lags n and m that start j frames apart is taken as if
// frames were missing independently of each other:
//
//   G(j) q_n q_m / p^shared(j),   q_n = K_n / (F - n),  p = N / F,
//
// G(j) the number of such pairs in the full track of F frames, q_n the share
// of lag-n pairs present, and shared(j) = 1 where the two pairs share a frame
// (j = 0, n - m, n or -m; the frame is present once, not twice); a pair with
// itself (n = m, j = 0) counts K_n times. Without gaps (q = p = 1, K_n = N - n)
// this is the sum above exactly. With a fifth or more of the frames missing
// at random the slope's error is within 3 % of the exact one; with every
// other frame missing it is 8 % too large, with runs of missing frames (a
// particle lost for a while) up to 14 % too small.

// The fitting never uses more lags than this, which bounds its cost per step.
constexpr std::size_t MostDiffusionLags = 50;

struct TDiffusionFit {
    std::size_t Lags = 0;  // P: lags 1..P fitted (those with pairs); 0 = no fit (fewer than three track points)
    double Slope = 0;  // px^2 per step: 4 D dt
    double Intercept = 0;  // px^2: 4 sigma^2
    double SlopeError = 0;  // standard error of Slope
    double ReducedError = 0;  // x of the last fit (infinite when Slope <= 0)
};

// Where a track's points lie in time: Points points over Frames frames (the
// first to the last, gaps included), Pairs[n] the pairs of points n frames
// apart, for n < Pairs.size(), and the pairs of pairs. Empty Pairs: a track
// without gaps (Frames = Points, N - n pairs).
struct TTrackLags {
    std::size_t Points = 0;
    std::size_t Frames = 0;
    std::span<const std::size_t> Pairs;
    const TPairOverlaps* Overlaps = nullptr;  // the track's pairs of pairs; none: the approximation above

    // The pairs at lag n (0 beyond Pairs and the track).
    double PairsAt(std::size_t lag) const;
};

// msdByLag[n] is the mean squared displacement at lag n over a track of
// msdByLag.size() points (entry 0 unused).
TDiffusionFit FitDiffusion(std::span<const double> msdByLag);
// The same for a track of `points` points whose MSD is known for fewer lags:
// msdByLag[n] for n < msdByLag.size() <= points.
TDiffusionFit FitDiffusion(std::span<const double> msdByLag, std::size_t points);
// The same for a track with gaps: msdByLag[n] over the pairs n frames apart
// (entries of lags without pairs are not read).
TDiffusionFit FitDiffusion(std::span<const double> msdByLag, const TTrackLags& track);

// The number of lags the rule above gives for reduced error x and a track of
// `points` points, before it is clamped to the lags there are.
std::size_t OptimalDiffusionLags(double reducedError, std::size_t points);

// The variance of the least-squares slope over lags 1..lags of a track of
// `points` points, for step variance s and localisation variance sigma^2 per
// axis (both clamped at 0).
double DiffusionSlopeVariance(std::size_t lags, std::size_t points, double stepVariance, double noiseVariance);
// The same over the given lags (increasing, each with pairs) of a track with gaps.
double DiffusionSlopeVariance(std::span<const double> lags, const TTrackLags& track, double stepVariance,
                              double noiseVariance);

// The variance of the MSD at one lag (the covariance above with m = n).
double MsdLagVariance(std::size_t lag, std::size_t points, double stepVariance, double noiseVariance);
double MsdLagVariance(std::size_t lag, const TTrackLags& track, double stepVariance, double noiseVariance);
