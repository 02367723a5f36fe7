// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/IniEditor.h"
#include "platform/profile/IniParser.h"

namespace {

bool HasLineBreakOrNul(std::string_view text)
{
    // The explicit length of 3 makes the set include the NUL byte, which a plain literal would end
    // at.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool IsWritableSection(std::string_view name)
{
    // The parser ends a section name at its first "]", so a name holding one would read back
    // shorter.
    return !HasLineBreakOrNul(name) && name.find(']') == std::string_view::npos;
}

bool IsWritableKey(std::string_view name)
{
    // A key starting with ";" or "[" would read as a comment or header, and the parser splits the
    // line at its first "=".
    return !name.empty() && name.front() != ';' && name.front() != '[' && !HasLineBreakOrNul(name) &&
        name.find('=') == std::string_view::npos;
}

std::string StoredForm(std::string_view value)
{
    // Reading trims blanks and strips one outer pair of quotes: " x" is stored as "\" x\"", and
    // "\"a\"" as "\"\"a\"\"", each reading back as given.
    const bool losesBlanks = TrimIniBlanks(value).size() != value.size();
    const bool losesQuotes = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    if (!losesBlanks && !losesQuotes)
        return std::string(value);
    std::string quoted(1, '"');
    quoted += value;
    quoted += '"';
    return quoted;
}

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// How the text's first line ends; LF when it has none.
std::string_view LineEndingOf(std::string_view text)
{
    const std::size_t at = text.find_first_of("\r\n");
    // No line break, or a first break that is LF, gives LF; a CR gives CRLF when LF follows it,
    // else a lone CR.
    if (at == std::string_view::npos || text[at] == '\n')
        return "\n";
    return text.compare(at, 2, "\r\n") == 0 ? "\r\n" : "\r";
}

bool EndsWithLineBreak(std::string_view text)
{
    return !text.empty() && IsLineBreak(text.back());
}

// The text's last line is an empty one (the text ends in two line breaks).
bool EndsWithBlankLine(std::string_view text)
{
    if (!EndsWithLineBreak(text))
        return false;
    // Drops one line ending (CRLF counts as one): "a\n\n" leaves "a\n", a blank line; "a\r\n"
    // leaves "a", which is not.
    text.remove_suffix(text.ends_with("\r\n") ? 2 : 1);
    return text.empty() || IsLineBreak(text.back());
}

}  // namespace

std::optional<std::string> SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                                       std::string_view value)
{
    section = TrimIniBlanks(section);
    key = TrimIniBlanks(key);
    if (!IsWritableSection(section) || !IsWritableKey(key) || HasLineBreakOrNul(value))
        return std::nullopt;

    const std::string stored = StoredForm(value);
    const TIniDocument document = ParseIni(text);
    // Only the value bytes (quotes included) are replaced, so blanks and the rest of the line stay
    // as written.
    if (const TIniKey* existing = document.FindKey(section, key)) {
        std::string result(text.substr(0, existing->ValueBegin));
        result += stored;
        result += text.substr(existing->ValueEnd);
        return result;
    }

    const std::string_view eol = LineEndingOf(text);
    std::string keyLine(key);
    keyLine += '=';
    keyLine += stored;
    keyLine += eol;
    const auto found = document.Sections.find(section);
    if (found != document.Sections.end()) {
        // AppendAt lies just past the section's last key line, or past its header when the section
        // has no keys.
        const std::size_t at = found->second.AppendAt;
        std::string result(text.substr(0, at));
        if (!EndsWithLineBreak(text.substr(0, at)))  // the section's last line is the file's last, unterminated
            result += eol;
        result += keyLine;
        result += text.substr(at);
        return result;
    }

    std::string result(text);
    // "[a]\nk=v" gets its missing LF and then one more, giving "[a]\nk=v\n\n[b]\n..."; an empty
    // text gets neither.
    if (!result.empty() && !EndsWithLineBreak(result))
        result += eol;
    if (!result.empty() && !EndsWithBlankLine(result))
        result += eol;
    result += '[';
    result += section;
    result += ']';
    result += eol;
    result += keyLine;
    return result;
}
