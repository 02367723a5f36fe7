// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The calibration that turns track units (pixels, steps) into micrometres and
// seconds, kept in section [Calibration] of the settings file
// (kCalibrationMicronsPerPixel, default 1; kCalibrationFrameInterval, default 0).

// Where the time of one step came from.
enum class TIntervalOrigin {
    Setting,  // Calibration/FrameInterval
    Source,  // the interval the camera granted, or a recording's own rate
    FrameRate,  // neither known: 1 / General/FramesPerSec
};

struct TCalibration {
    // Whether the section holds either key. Until it does, results are given
    // in pixels and steps, since a pixel size of 1 micrometre is only a guess.
    bool IsSet = false;
    double MicronsPerPixel = 1;  // finite and > 0
    double FrameInterval = 0.2;  // seconds per step, finite and > 0
    TIntervalOrigin IntervalOrigin = TIntervalOrigin::FrameRate;
};

// Reads the calibration now. A pixel size that is not a positive number counts
// as 1; a frame interval that is not a positive number gives way to
// sourceInterval (seconds, 0 when the source does not know it), and that to
// 1 / General/FramesPerSec (default 5, at least 1).
TCalibration ReadCalibration(double sourceInterval);
