// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include <span>

#include "modes/HyperbolaFit.h"
#include "modes/Plot.h"
#include "platform/raster/TCanvas.h"
#include "modes/TrackMeasurement.h"
#include "settings/Calibration.h"

// The tracking mode's charts for export, in micrometres and seconds when
// calibrated, else in pixels and frames.
//
// The mean squared displacement against the lag time, with error bars of one
// standard deviation (the variance of each lag's mean for free diffusion with
// localisation error, DiffusionFit.h, at the maximum-likelihood D and sigma),
// the line of the MSD fit and the line 4 D t + 4 sigma^2 of the
// maximum-likelihood fit.
TPlot MsdPlot(const TTrackMeasurement& measurement, const TCalibration& calibration);

// The squared displacement of every point found from the first against time.
TPlot DisplacementPlot(const TTrackMeasurement& measurement, const TCalibration& calibration);

// The points of a hyperbola step and the fitted curve y = a / (x - R) + b
// (without a fit, the points alone), in pixels.
TPlot HyperbolaPlot(std::span<const TPoint> points, const THyperbolaFit& fit);
