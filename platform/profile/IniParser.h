// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

// The INI syntax we read: "[Section]" lines open sections; "Key=Value" lines
// belong to the section above them; lines whose first non-blank character is
// ';' are comments; anything else is ignored. Lines end in CRLF, LF or a lone
// CR, mixed as they come; the last line may have no ending. Names match
// regardless of ASCII letter case. Blanks (spaces, tabs) around names and
// values are dropped, and a value in double quotes loses them. Of repeated
// sections, and of repeated keys in a section, the first one counts.

// Drops the blanks at both ends.
std::string_view TrimIniBlanks(std::string_view text);

// Orders names regardless of ASCII letter case; looks up by string_view.
struct TIniNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

struct TIniKey {
    std::string Value;  // without blanks and quotes
    std::size_t ValueBegin;  // the value as written (quotes included) lies in
    std::size_t ValueEnd;  //   [ValueBegin, ValueEnd) of the text
};

struct TIniSection {
    std::map<std::string, TIniKey, TIniNameLess> Keys;
    // Where a new key line goes: just past the last key line of the section
    // (repeated keys included) or past the header when it has no keys.
    std::size_t AppendAt = 0;
};

struct TIniDocument {
    std::map<std::string, TIniSection, TIniNameLess> Sections;

    // The key, or null; blanks around the names are ignored.
    const TIniKey* FindKey(std::string_view section, std::string_view key) const;
};

TIniDocument ParseIni(std::string_view text);
