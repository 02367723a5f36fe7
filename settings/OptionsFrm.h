// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "settings/TestFileFacts.h"

// The settings store: every setting lives in one INI file (IniPathRule.h says
// which). Nothing is cached for the caller: each read sees the file as it is
// now, each write goes to the file at once (replacing it atomically).

// Path of the settings file; the program sets it at start from its command
// line (IniPathForThisProgram), else the first read or write computes it with
// the same rule.
extern std::string IniFileName;

std::string ReadIniString(const std::string& Section, const std::string& Key, const std::string& Default);
int32_t ReadIniInt(const std::string& Section, const std::string& Key, int32_t Default);
bool ReadIniBool(const std::string& Section, const std::string& Key, bool Default);
long double ReadIniFloat(const std::string& Section, const std::string& Key, long double Default);
void WriteIniString(const std::string& Section, const std::string& Key, const std::string& Value);

// Where the settings cannot be saved because the user made the file read-only
// or its folder allows no new file (a file is only ever replaced, never
// rewritten in place), the sink is told so once per file and cause, in a line
// for the status bar; other failed writes are lost without a word. Returns the
// sink installed before; an empty sink tells nobody (and nothing counts as told).
using TIniNoticeSink = std::function<void(const std::string& text)>;
TIniNoticeSink SetIniNoticeSink(TIniNoticeSink sink);

// The decimal separator that ReadIniFloat accepts and the options dialog
// shows floats with; the user's locale's by default. Tests set it to check
// both conventions.
char IniDecimalSeparator();
void SetIniDecimalSeparator(char separator);

class TOptionsForm;

// The options dialog while ShowOptionsDialog runs; null otherwise.
extern TOptionsForm* OptionsForm;

// Shows the options dialog modally, filled from the settings file, and stores
// every setting it edits when the user confirms with OK. The probe tells the
// dialog where the test file typed is found and what it is.
void ShowOptionsDialog(const TTestFileProbe& probe = {});
