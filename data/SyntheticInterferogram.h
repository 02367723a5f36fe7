// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Synthetic interferograms of known phase: two-beam fringes
//   I = Mean (1 + Visibility cos phi) + noise
// (M. Born, E. Wolf, Principles of Optics, 7th ed., section 7.2, eq. (15)),
// phi a tilted carrier plus a phase object, a Gaussian bump and a step:
//   phi(x, y, f) = CarrierPhase + f Drift + 2 pi ((x - cx) cos A + (y - cy) sin A) / Period
//                  + Bump exp(-((x - bx)^2 + (y - by)^2) / (2 BumpSigma^2))
//                  + Step [x >= StepColumn],
// x, y in pixels from the top-left pixel, (cx, cy) the frame's centre, A the
// direction in which the phase grows (0: along the rows, fringes upright).
// The frames are stored as TExperiment frames, so that the experiment's
// writers store them as TIFF stacks and videos.
#include <cstdint>
#include <string>
#include <vector>

#include "data/SyntheticExperiment.h"

struct TInterferogramSetup {
    int32_t Width = 640;
    int32_t Height = 480;
    int32_t Frames = 1;
    double Period = 64;  // pixels per fringe along the carrier's direction
    double Angle = 0;  // degrees
    double CarrierPhase = 0;  // radians at the centre
    double Drift = 0;  // radians per frame: the fringes walk
    double Mean = 128;  // brightness levels
    double Visibility = 0.9;  // 0..1
    double Noise = 2;  // standard deviation, brightness levels
    double Bump = 3;  // radians at the bump's centre
    double BumpSigma = 60;  // pixels
    double BumpX = -1, BumpY = -1;  // the bump's centre; negative: the frame's centre
    double Step = 0;  // radians added right of StepColumn
    int32_t StepColumn = 0;
    uint32_t Seed = 1;
    int32_t Channels = 1;  // 1 grey, 3 the same in red, green and blue
};

// The true phase at pixel (x, y) of frame f (0 first), radians.
double TruePhase(const TInterferogramSetup& setup, double x, double y, int32_t frame);

// The frames, 8 bits, rows top first.
TExperiment MakeInterferogram(const TInterferogramSetup& setup);

// The true phase of frame 0 as CSV: comments with the setup, then one record
// per image row, one field per column, radians. Replaced atomically; throws
// std::runtime_error when it cannot be written.
void WriteTruePhase(const std::string& path, const TInterferogramSetup& setup);
// Frame 0 as a 24-bit picture file of the type its name ends in (.bmp, .png),
// replaced atomically; throws std::runtime_error when it cannot be written.
void WriteStill(const std::string& path, const TExperiment& experiment);
