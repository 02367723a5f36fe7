// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <string>

#include <QLocale>

#include "modes/DiffusionFit.h"
#include "modes/HyperbolaFit.h"
#include "modes/TrackMeasurement.h"
#include "settings/Calibration.h"

// The one-line results the modes show in the status bar, with the numbers in
// `locale`'s format without digit grouping. A value with an error is rounded where its error, given
// to two significant digits, ends: 0.41234 +- 0.03127 reads "0,412 ± 0,031".

// The diffusion coefficient D = Slope / 4 per step: in um^2/s when the
// calibration is set (times MicronsPerPixel^2 / FrameInterval), otherwise in
// px^2 per frame; points is the track length N.
// "D = 0,412 ± 0,031 мкм²/с (N = 240)".
std::string DiffusionText(const TDiffusionFit& fit, std::size_t points, const TCalibration& calibration,
                          const QLocale& locale);

// a, b with their errors, the RMS residual and the asymptote's column:
// "a = -4012 ± 35 пкс², b = 30,1 ± 0,4 пкс, СКО = 1,48 пкс, асимптота x = 200".
// ± is one standard error. With few degrees of freedom (FewDegreesOfFreedom,
// points - 2) a 95 % interval with Student's t follows:
// "...; 95 % (t = 4,30, 2 ст. св.): a ∈ [-4160; -3860], b ∈ [28,4; 31,9]".
std::string HyperbolaText(const THyperbolaFit& fit, const QLocale& locale);

// D and its standard error in the calibration's units, and the unit's name.
struct TDiffusionValue {
    double D = 0;
    double Error = 0;
    const char* Unit = "";  // as the status bar writes it
    const char* AsciiUnit = "";  // for files: "um^2/s" or "px^2/frame"
};
TDiffusionValue DiffusionInUnits(const TDiffusionFit& fit, const TCalibration& calibration);

// D per frame and its error in the calibration's units.
TDiffusionValue DiffusionInUnits(double d, double error, const TCalibration& calibration);

// The tracking mode's line: D by maximum likelihood with its standard error
// and the points it is over, then D of the MSD fit, and, when the last step
// lost the particle, the frame (its place in time, 1 = the first step):
// "D = 0,412 ± 0,031 мкм²/с (N = 240), по MSD 0,41 ± 0,04; частица потеряна (кадр 17)".
std::string TrackingText(const TTrackMeasurement& measurement, const TCalibration& calibration, const QLocale& locale);
