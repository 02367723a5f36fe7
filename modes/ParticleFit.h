// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

class TBitmap;

// The centre of a dark particle to a fraction of a pixel, fitted in the square
// of half-width `half` around a whole-pixel guess (the darkest pixel). The
// particle takes away part of the light around it, so the brightness is
// modelled as a background plane dimmed by a Gaussian dip:
//
//   I(u, v) = (b0 + b1 u + b2 v) (1 - A exp(-((u - x0)^2 + (v - y0)^2) / (2 s^2))),
//
// u, v the pixel's offset from the guess. The seven parameters are fitted by
// least squares (Levenberg-Marquardt) to the brightness of the pixels inside
// the frame. The start: the plane through the square's border, A from the
// darkest pixel against it, x0 and y0 from a parabola per axis through the guess
// and its two neighbours, s from that parabola's curvature.
//
// The position's uncertainty is the standard error of x0 and y0 from the
// covariance of the fit, s_r^2 (J'J)^-1 with s_r^2 the residual variance per
// degree of freedom (the Gauss-Markov estimate for a nonlinear least-squares
// fit near its optimum).
//
// Where the fit fails (it does not converge, leaves the square, or gives no
// dip: A <= 0, a depth A b0 under 3, s outside 0.3 .. 3 half-widths) the guess itself is the
// position, with the uncertainty of a whole pixel, 1 / sqrt(12) per axis.
struct TParticleFit {
    double X = 0, Y = 0;  // the centre, image coordinates (column, row)
    double XError = 0, YError = 0;  // standard errors, pixels
    bool Fitted = false;  // false: the whole-pixel guess, the fit failed
    double Contrast = 0;  // depth of the dip, A (b0), in brightness units; 0 without a fit
    double Noise = 0;  // RMS residual of the fit, brightness units; 0 without a fit
    double Radius = 0;  // s, pixels; 0 without a fit
};

TParticleFit FitParticle(const TBitmap& frame, int32_t guessX, int32_t guessY, int32_t half);
