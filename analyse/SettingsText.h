// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>

#include <QString>

// The contents of the settings file named on the command line, read once and
// never written; or why it cannot be read.
struct TSettingsText {
    std::string Text;
    std::string Error;  // empty when it was read
};
TSettingsText ReadSettingsText(const QString& path);
