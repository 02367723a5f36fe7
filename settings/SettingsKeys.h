// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

#include "settings/OptionsFrm.h"

// Every setting of the settings file, named once: its section and its key.
// Readers pass their own default, since two readers of one key may differ
// (the options dialog shows ShowIntens checked while the image window treats
// a missing ShowIntens as off); the default is taken only while the key is
// missing from the file.
struct TSettingKey {
    const char* Section;
    const char* Key;
};

// Main window placement.
inline constexpr TSettingKey kWindowLeft{"Window", "Left"};
inline constexpr TSettingKey kWindowTop{"Window", "Top"};
inline constexpr TSettingKey kWindowWidth{"Window", "Width"};
inline constexpr TSettingKey kWindowHeight{"Window", "Height"};
inline constexpr TSettingKey kWindowState{"Window", "WindowState"};  // 0 normal, 1 minimised, 2 maximised

// The working mode, the layout, the frame source and the frame pipeline.
inline constexpr TSettingKey kGeneralMode{"General", "Mode"};
inline constexpr TSettingKey kGeneralShowRight{"General", "ShowRight"};
inline constexpr TSettingKey kGeneralShowIntens{"General", "ShowIntens"};
inline constexpr TSettingKey kGeneralAvgIntensity{"General", "AvgIntensity"};
inline constexpr TSettingKey kGeneralFramesPerSec{"General", "FramesPerSec"};
inline constexpr TSettingKey kGeneralHorzMA{"General", "HorzMA"};
inline constexpr TSettingKey kGeneralHorzMAPeriod{"General", "HorzMAPeriod"};
inline constexpr TSettingKey kGeneralTimeMA{"General", "TimeMA"};
inline constexpr TSettingKey kGeneralTimeMAPeriod{"General", "TimeMAPeriod"};
inline constexpr TSettingKey kGeneralTestMode{"General", "TestMode"};
inline constexpr TSettingKey kGeneralTestFile{"General", "TestFile"};
// Recordings play at their recorded times (1, the default) or at FramesPerSec (0).
inline constexpr TSettingKey kGeneralRecordedRate{"General", "RecordedRate"};
// The selection the user last drew in the window, "X,Y,W,H" (SelectionSetting.h);
// empty: none. The batch command takes it when it is given no selection.
inline constexpr TSettingKey kGeneralSelection{"General", "Selection"};

// Recording: the folder the last recording went to, the last recordings opened
// or made (Recent1 the newest).
inline constexpr TSettingKey kRecordingFolder{"Recording", "Folder"};
inline constexpr TSettingKey kRecordingRecent[] = {{"Recording", "Recent1"},
                                                   {"Recording", "Recent2"},
                                                   {"Recording", "Recent3"},
                                                   {"Recording", "Recent4"},
                                                   {"Recording", "Recent5"}};

// The format chosen for each camera, "1920x1080 MJPG", in this section under
// the camera's name and place (CameraFormatKey in the image window).
inline constexpr const char* kCameraFormatSection = "CameraFormat";

// The phase-difference mode's settings.
inline constexpr TSettingKey kPhasePhase{"Phase", "Phase"};
inline constexpr TSettingKey kPhaseFixScale{"Phase", "FixScale"};
inline constexpr TSettingKey kPhaseShowExtr{"Phase", "ShowExtr"};
inline constexpr TSettingKey kPhaseRemoveIncline{"Phase", "RemoveIncline"};
inline constexpr TSettingKey kPhaseIntensLines{"Phase", "IntensLines"};
inline constexpr TSettingKey kPhaseRegressionPoints{"Phase", "RegressionPoints"};
inline constexpr TSettingKey kPhaseRegressionDelta{"Phase", "RegressionDelta"};
inline constexpr TSettingKey kPhaseRegressionX2{"Phase", "RegressionX2"};

// The calibration from track units (pixels, steps) to micrometres and seconds.
inline constexpr TSettingKey kCalibrationMicronsPerPixel{"Calibration", "MicronsPerPixel"};
inline constexpr TSettingKey kCalibrationFrameInterval{"Calibration",
                                                       "FrameInterval"};  // seconds; 0 = the source's own

inline std::string ReadIniString(TSettingKey setting, const std::string& Default)
{
    return ReadIniString(setting.Section, setting.Key, Default);
}

inline int32_t ReadIniInt(TSettingKey setting, int32_t Default)
{
    return ReadIniInt(setting.Section, setting.Key, Default);
}

inline bool ReadIniBool(TSettingKey setting, bool Default)
{
    return ReadIniBool(setting.Section, setting.Key, Default);
}

inline long double ReadIniFloat(TSettingKey setting, long double Default)
{
    return ReadIniFloat(setting.Section, setting.Key, Default);
}

inline void WriteIniString(TSettingKey setting, const std::string& Value)
{
    WriteIniString(setting.Section, setting.Key, Value);
}
