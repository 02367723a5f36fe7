// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>
#include <string_view>

// The text of an INI file (syntax of IniParser.h) with Section/Key set to
// value; every other byte stays as it was. An existing key gets the new value
// in place (its first occurrence in the first section of that name); a missing
// key goes after the last key line of its section; a missing section goes at
// the end. New lines end the way the text's first line does (LF in an empty
// text). A value that would lose blanks or quotes on reading is written in
// quotes, so it reads back as given.
// Names and values that the syntax cannot carry (line breaks, NUL, "]" in a
// section name, "=" in a key name, a key name that is empty or starts with ";"
// or "[") give no text: the caller leaves the file alone.
std::optional<std::string> SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                                       std::string_view value);
