// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <utility>

#include "settings/OptionsFrm.h"

// Points the settings store at a file of the test's own while it lives, and
// clears IniFileName when it ends, also when an ASSERT ends the test early, so
// that no later test reads or writes this file (or the program's real one).
// Declare it after the folder that holds the file and before the windows that
// write their settings when they close.
class TSettingsFileScope {
public:
    explicit TSettingsFileScope(std::string path) { IniFileName = std::move(path); }
    ~TSettingsFileScope() { IniFileName.clear(); }
    TSettingsFileScope(const TSettingsFileScope&) = delete;
    TSettingsFileScope& operator=(const TSettingsFileScope&) = delete;
};
