// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <span>
#include <string>

#include "modes/DiffusionFit.h"
#include "modes/HyperbolaFit.h"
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

// The track: step, time_s, x_px, y_px, x_um, y_um, r2_px2, r2_um2; time is
// step * FrameInterval, micrometres are pixels * MicronsPerPixel, r2 the squared
// displacement from the first point.
std::string TrackCsv(std::span<const TPoint> track, const TCalibration& calibration);

// The mean squared displacement by lag: lag, time_s, msd_px2, msd_um2, pairs
// (the pairs of points each mean is over), after comments that give D, the
// fit's figures and the calibration.
std::string MsdCsv(std::span<const double> msdByLag, const TDiffusionFit& fit, const TCalibration& calibration);

// The points of one hyperbola step: x_px, y_px, u_per_px = 1 / (x - R) and
// fitted_y_px = a u + b (empty without a fit), after a comment with the fit.
std::string HyperbolaCsv(std::span<const TPoint> points, const THyperbolaFit& fit);

// The bitmap as a PNG file.
std::string BitmapPng(const TBitmap& bitmap);
