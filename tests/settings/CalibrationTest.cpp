// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "settings/Calibration.h"
#include "settings/OptionsFrm.h"
#include "tests/platform/profile/TempFiles.h"
#include "tests/SettingsFileScope.h"

namespace {

// Checks how ReadCalibration settles the pixel size and the frame interval from the settings file,
// the interval the source reports and the frame rate. Each case rewrites the settings file, reads
// it under the decimal comma the fixture sets, and compares all four results: whether a
// calibration is set, microns per pixel, the interval and where it came from.
class Calibration : public TTempFolderTest {
protected:
    Calibration() { SetIniDecimalSeparator(','); }

    TSettingsFileScope settings_{PathOf("korvan.ini")};
};

TEST_F(Calibration, SettingThenSourceThenFrameRate)
{
    struct TCase {
        const char* File;
        double Source;
        bool IsSet;
        double Microns, Interval;
        TIntervalOrigin Origin;
    };
    // The interval follows the order in the test's name: a positive FrameInterval in the file
    // wins, 0,1 over the source's 0.033; then a positive source interval; then one over
    // FramesPerSec, so the default rate gives 0.2 and 25 gives 0.04, while -3 gives 1.
    // MicronsPerPixel=1e999 overflows a double and counts as no positive number.
    const TCase cases[] = {
        {"", 0, false, 1, 0.2, TIntervalOrigin::FrameRate},
        {"[General]\nFramesPerSec=25\n", 0, false, 1, 0.04, TIntervalOrigin::FrameRate},
        {"[General]\nFramesPerSec=-3\n", 0, false, 1, 1, TIntervalOrigin::FrameRate},
        {"", 0.033, false, 1, 0.033, TIntervalOrigin::Source},
        {"[Calibration]\nMicronsPerPixel=0,5\nFrameInterval=0\n", 0.033, true, 0.5, 0.033, TIntervalOrigin::Source},
        // Only a pixel size given calibrates: an interval alone, an empty field or
        // no positive number leave the results in pixels and frames.
        {"[Calibration]\nFrameInterval=0,1\n", 0.033, false, 1, 0.1, TIntervalOrigin::Setting},
        {"[Calibration]\nMicronsPerPixel=-2\nFrameInterval=abc\n", 0, false, 1, 0.2, TIntervalOrigin::FrameRate},
        {"[Calibration]\nMicronsPerPixel=\nFrameInterval=\n", 0, false, 1, 0.2, TIntervalOrigin::FrameRate},
        {"[Calibration]\nMicronsPerPixel=1e999\n", 0, false, 1, 0.2, TIntervalOrigin::FrameRate},
        {"[Calibration]\nMicronsPerPixel=1\n", 0, true, 1, 0.2, TIntervalOrigin::FrameRate},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        // Each case writes the whole file, so no key from an earlier case survives.
        WriteBytes(IniFileName, c.File);
        const TCalibration calibration = ReadCalibration(c.Source);
        EXPECT_EQ(calibration.IsSet, c.IsSet);
        EXPECT_DOUBLE_EQ(calibration.MicronsPerPixel, c.Microns);
        EXPECT_DOUBLE_EQ(calibration.FrameInterval, c.Interval);
        EXPECT_EQ(calibration.IntervalOrigin, c.Origin);
    }
}

}  // namespace
