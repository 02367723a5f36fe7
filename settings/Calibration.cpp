// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Calibration.h"

#include <algorithm>
#include <cmath>

#include "settings/SettingsKeys.h"

namespace {

// No stored value can hold a line break, so this default tells a missing key.
const std::string kAbsent = "\n";

bool Stored(TSettingKey setting)
{
    return ReadIniString(setting, kAbsent) != kAbsent;
}

bool Positive(double value)
{
    return std::isfinite(value) && value > 0;
}

}  // namespace

TCalibration ReadCalibration(double sourceInterval)
{
    TCalibration calibration;
    // Only a pixel size the user gave calibrates: a missing or empty key, or one
    // that is no positive number, leaves the results in pixels and frames.
    const double microns =
        Stored(kCalibrationMicronsPerPixel) ? double(ReadIniFloat(kCalibrationMicronsPerPixel, 0)) : 0;
    calibration.IsSet = Positive(microns);
    calibration.MicronsPerPixel = calibration.IsSet ? microns : 1;
    const double interval = double(ReadIniFloat(kCalibrationFrameInterval, 0));
    if (Positive(interval)) {
        calibration.FrameInterval = interval;
        calibration.IntervalOrigin = TIntervalOrigin::Setting;
    } else if (Positive(sourceInterval)) {
        calibration.FrameInterval = sourceInterval;
        calibration.IntervalOrigin = TIntervalOrigin::Source;
    } else {
        calibration.FrameInterval = 1.0 / std::max(ReadIniInt(kGeneralFramesPerSec, 5), 1);
        calibration.IntervalOrigin = TIntervalOrigin::FrameRate;
    }
    return calibration;
}
