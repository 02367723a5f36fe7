// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The calibration that turns track units (pixels, steps) into micrometres and
// seconds, kept in section [Calibration] of the settings file
// (kCalibrationMicronsPerPixel, empty: not calibrated; kCalibrationFrameInterval,
// empty: the source's interval).

// Where the time of one step came from.
enum class TIntervalOrigin {
    Setting,  // Calibration/FrameInterval
    Source,  // the interval the camera granted, or a recording's own rate
    FrameRate,  // neither known: 1 / General/FramesPerSec
};

struct TCalibration {
    // Whether the user gave a pixel size (a positive number). Until then
    // results are given in pixels and frames: an empty field is no calibration.
    bool IsSet = false;
    double MicronsPerPixel = 1;  // finite and > 0
    double FrameInterval = 0.2;  // seconds per step, finite and > 0
    TIntervalOrigin IntervalOrigin = TIntervalOrigin::FrameRate;
};

// Reads the calibration now. A pixel size that is not a positive number leaves
// it uncalibrated (MicronsPerPixel 1); a frame interval that is not a positive number gives way to
// sourceInterval (seconds, 0 when the source does not know it), and that to
// 1 / General/FramesPerSec (default 5, at least 1).
TCalibration ReadCalibration(double sourceInterval);
