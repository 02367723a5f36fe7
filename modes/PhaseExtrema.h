// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The intensity extrema of one section of an interferogram and the phase along
// it. The profile is one value per pixel, in brightness levels times three
// (blue + green + red of the pixel, 0..765), so that all sums stay exact
// integers; the thresholds are in brightness levels (0..255).
//
// Extrema. Around every pixel c whose window fits in the profile, the
// least-squares parabola p(t) = a t^2 + b t + c0 over the `points` pixels
// t = -h..h (points = 2 h + 1) centred on c is fitted. The window holds an
// extremum at c + t* when
//   1. its vertex t* = -b / (2 a) lies inside the window, |t*| <= h;
//   2. |a| >= x2Threshold (brightness levels per pixel^2);
//   3. the vertex's deviation from the profile there, |p(t*) - profile at the
//      pixel nearest the vertex|, is at most deltaThreshold times the local
//      swing |a| h^2, the parabola's rise from its vertex to the window's ends.
// The swing is taken from the parabola rather than from the profile's own
// range in the window, whose range is never below the noise: on a picture of
// noise alone the swing and the deviation are of one size and rule 3 rejects
// most candidates. a < 0 is a maximum (bright fringe), a > 0 a minimum. The
// windows that see one extremum (vertices of one kind within a pixel of each
// other) give it once, from the window centred nearest to it. Extrema of one
// kind that follow each other without one of the other kind between them
// keep the more extreme, so maxima and minima alternate. Fringes stand out of
// the noise: neighbouring extrema whose levels differ by less than 8 noise
// deviations of the profile (estimated from its median absolute second
// difference) are a wiggle of the noise and go, the smallest wiggle first
// (at an end of the list only the end one; between others the pair, the more
// extreme of each kind staying). So flat, saturated and noise-only sections
// have no extrema whatever the thresholds.
//
// Phase. Consecutive extrema are half a fringe apart, a phase step of pi;
// maxima lie at even multiples of pi. Between a maximum of vertex level M and
// a minimum of level m the phase is interpolated from the intensity, not
// linearly: with n = (I - m) / (M - m), clamped to 0..1, the phase moves from
// the maximum by arccos(2 n - 1) (the cosine fringe I = m + (M - m)(1 + cos phi) / 2).
// Before the first and after the last extremum the levels of the nearest pair
// continue the phase up to half a fringe. The phase rises from left to right.
// (Two-beam fringe intensity: M. Born, E. Wolf, Principles of Optics, 7th ed.,
// section 7.2, eq. (15).)
#include <cstdint>
#include <span>
#include <vector>

struct TPhaseExtremum {
    double X = 0;  // the vertex, in pixels from the profile's start
    double Level = 0;  // the vertex's brightness, 0..255
    bool Maximum = false;
    int32_t Order = 0;  // half fringes from the section's first extremum: even at maxima
};

struct TExtremaThresholds {
    int32_t Points = 5;  // odd, at least 3
    double X2 = 1;  // least |a|, brightness levels per pixel^2
    double Delta = 0.5;  // most deviation, in local swings
};

// The extrema of `profile` (levels times three), left to right, with Order
// counted from the first (0 at a maximum, 1 at a minimum). `out` is replaced.
void FindExtrema(std::span<const int32_t> profile, const TExtremaThresholds& thresholds,
                 std::vector<TPhaseExtremum>& out);

// The phase at every pixel of `profile`, in radians, from its extrema (at
// least one maximum and one minimum, else `phase` is emptied). Each extremum
// lies at Order * pi. `phase` is replaced.
void SectionPhase(std::span<const int32_t> profile, std::span<const TPhaseExtremum> extrema,
                  std::vector<double>& phase);
