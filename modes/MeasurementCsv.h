// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <span>
#include <string>

#include "modes/DiffusionFit.h"
#include "modes/HyperbolaFit.h"
#include "modes/TrackMeasurement.h"
#include "platform/raster/TCanvas.h"
#include "settings/Calibration.h"

class TBitmap;

// The files the modes export. Tables are CSV as RFC 4180 has it: a header row,
// one record a line ending in CR LF, fields separated by commas, numbers with
// "." as the decimal separator whatever the locale, UTF-8. Lines starting with
// "#" before the header hold comments (pandas: comment="#").

// A number with 15 significant digits, as C's "%.15g" writes it: every digit
// a double holds for sure, and none of the noise of products like 3 * 0.2.
std::string CsvNumber(double value);

// The track, one record a step: step (1 = the first), frame (the step's place
// in time in nominal frame intervals, 0 = the first step), time_s (frame times
// the frame interval), time_origin ("capture": the frame's capture time;
// "nominal": a step on a picture without a new capture time, counted one
// interval after the step before), x_px, y_px (the refined centre),
// x_err_px, y_err_px (their standard errors), fitted (0: the fit failed and
// the position is the whole pixel), lost (1: the particle was not found, the
// step gives no point), window_x_px, window_y_px (the darkest pixel the search
// window follows), x_um, y_um (empty when not calibrated), r2_px2, r2_um2
// (squared displacement from the first point found). Comments before the
// header give the calibration.
std::string TrackCsv(std::span<const TPoint> track, std::span<const TTrackSample> samples,
                     const TCalibration& calibration);

// The mean squared displacement of the points found by lag in frames: lag,
// time_s, msd_px2, msd_um2 (empty when not calibrated), pairs (the pairs of
// points each mean is over), after comments that give D by maximum likelihood
// and by the MSD fit, the fit's figures and the calibration.
std::string MsdCsv(const TTrackMeasurement& measurement, const TCalibration& calibration);

// The points of one hyperbola step: x_px, y_px, u_per_px = 1 / (x - R) and
// fitted_y_px = a u + b (empty without a fit), after a comment with the fit.
std::string HyperbolaCsv(std::span<const TPoint> points, const THyperbolaFit& fit);

// The bitmap as a PNG file.
std::string BitmapPng(const TBitmap& bitmap);
