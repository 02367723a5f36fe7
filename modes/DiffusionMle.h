// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <optional>
#include <span>

// The diffusion coefficient of a two-dimensional Brownian track by maximum
// likelihood, with the localisation error as a second parameter. Positions
// r_k = true position + e_k, e_k independent Gaussian errors of variance
// sigma^2 per axis, seen at times t_k (which may skip missing points). Per
// axis the increments d_k = x_{k+1} - x_k are Gaussian with the tridiagonal
// covariance
//
//   var d_k = 2 D (t_{k+1} - t_k) + 2 sigma^2,  cov(d_k, d_{k+1}) = -sigma^2,
//
// and zero further out, the two axes independent. The likelihood is exact and
// costs O(N) through the LDL' factors of the tridiagonal matrix. With
// c = D dt_mean + sigma^2 and phi = sigma^2 / c the covariance is c K(phi); c is
// profiled out in closed form (c = d' K^-1 d / n over all n increments of both
// axes) and phi found by a grid and Brent's method over all values that keep
// the covariance positive definite, so no start value is needed and D >= 0
// holds. A refit of a grown track may start from the last fit's phi instead:
// a bracket around it and Brent's method take a dozen likelihoods, not the
// grid's fifty. sigma^2 may come out negative: a fit held at sigma^2 >= 0
// underestimates D where the localisation error is small against the steps
// (the bound cuts off half of sigma^2's spread and D follows it), so the
// estimate is left free and stays unbiased, its error that of the free fit. The error of D is from
// the observed Fisher information, the curvature of the log-likelihood in
// (D, sigma^2) at the maximum, inverted: var D = (I^-1)_DD. Motion blur is not
// modelled (the exposure is taken as short against the step time).
//
// The model and the estimator are those of
//
//   X. Michalet, "Mean square displacement analysis of single-particle
//   trajectories with localization error: Brownian motion in an isotropic
//   medium", Phys. Rev. E 82, 041914 (2010);
//   X. Michalet, A. J. Berglund, "Optimal diffusion coefficient estimation in
//   single-particle tracking", Phys. Rev. E 85, 061916 (2012),
//
// where the second shows that this estimator reaches the Cramer-Rao bound.
struct TDiffusionMle {
    std::size_t Points = 0;  // track points used; 0 = no fit (fewer than three)
    double D = 0;  // squared length per time unit: <dx^2> = 2 D dt per axis
    double DError = 0;  // standard error of D
    double NoiseVariance = 0;  // sigma^2 per axis, squared length; may be negative (see above)
    double NoiseVarianceError = 0;
    double Phi = 0;  // sigma^2 / (D dt_mean + sigma^2) at the maximum: a later fit's start
};

// x[k], y[k] seen at t[k] (increasing); all three of one length. With
// startPhi the search starts there (the Phi of a fit of the same track when it
// was shorter), and searches the whole range only where no maximum is near.
TDiffusionMle FitDiffusionMle(std::span<const double> x, std::span<const double> y, std::span<const double> t,
                              std::optional<double> startPhi = std::nullopt);

// The Cramer-Rao bound on the standard error of D for a track of `points`
// points at unit time steps without gaps, for the true D and sigma^2: the
// tridiagonal Toeplitz covariance has the eigenvalues
// 2 D + 2 sigma^2 (1 - cos(pi j / points)), j = 1 .. points - 1 (Michalet and
// Berglund 2012), so the Fisher information is a sum over them.
double DiffusionCramerRao(std::size_t points, double d, double noiseVariance);
