// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/IniParser.h"
#include <algorithm>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

char LowerAscii(char c)
{
    // Only ASCII letters are folded; bytes from 0x80 up compare as they are.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view StripQuotes(std::string_view value)
{
    // Only a matching outer pair is removed; a lone quote at one end stays.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// One line of the text: [Begin, ContentEnd) without its terminator, End past it.
struct TLine {
    std::size_t Begin, ContentEnd, End;
};

TLine LineAt(std::string_view text, std::size_t begin)
{
    // find gives npos for a last line with no ending; min turns that into the end of the text.
    const std::size_t contentEnd = std::min(text.find_first_of("\r\n", begin), text.size());
    std::size_t end = contentEnd;
    // CRLF counts as one ending, a lone CR or LF as one byte: in "a\r\nb" the first line has
    // ContentEnd 1 and End 3.
    if (end < text.size())
        end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    return {begin, contentEnd, end};
}

std::size_t SkipByteOrderMark(std::string_view text)
{
    // Skipped so a leading mark does not become part of the first line.
    return text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

}  // namespace

std::string_view TrimIniBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool TIniNameLess::operator()(std::string_view a, std::string_view b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Both sides are lowered first, so "Key" and "KEY" are equivalent and a map keeps only one
        // of them.
        return static_cast<unsigned char>(LowerAscii(x)) < static_cast<unsigned char>(LowerAscii(y));
    });
}

const TIniKey* TIniDocument::FindKey(std::string_view section, std::string_view key) const
{
    // Trimmed so that " Main " finds the section "Main".
    const auto s = Sections.find(TrimIniBlanks(section));
    if (s == Sections.end())
        return nullptr;
    const auto k = s->second.Keys.find(TrimIniBlanks(key));
    return k == s->second.Keys.end() ? nullptr : &k->second;
}

TIniDocument ParseIni(std::string_view text)
{
    TIniDocument document;
    TIniSection* current = nullptr;  // null before any section and inside a repeated one
    for (std::size_t at = SkipByteOrderMark(text); at < text.size();) {
        const TLine line = LineAt(text, at);
        at = line.End;
        const std::string_view content = text.substr(line.Begin, line.ContentEnd - line.Begin);
        const std::size_t indent = std::find_if_not(content.begin(), content.end(), IsBlank) - content.begin();
        // Blank lines and comment lines are skipped.
        if (indent == content.size() || content[indent] == ';')
            continue;

        if (content[indent] == '[') {
            const std::size_t close = content.find(']', indent);
            // A "[" with no "]" opens nothing; the line is ignored and the current section goes
            // on.
            if (close == std::string_view::npos)
                continue;
            const std::string_view name = TrimIniBlanks(content.substr(indent + 1, close - indent - 1));
            const auto [section, isNew] = document.Sections.try_emplace(std::string(name));
            // A repeated header gives null, so its keys are ignored and the first section's
            // AppendAt stays.
            current = isNew ? &section->second : nullptr;
            if (current)
                current->AppendAt = line.End;
            continue;
        }

        const std::size_t equals = content.find('=');
        // Key lines before any section, inside a repeated section or without "=" are ignored; the
        // name ends at the first "=".
        if (current == nullptr || equals == std::string_view::npos)
            continue;
        const std::string_view name = TrimIniBlanks(content.substr(0, equals));
        if (name.empty())
            continue;
        const std::string_view raw = content.substr(equals + 1);
        const std::string_view value = TrimIniBlanks(raw);
        // For line "k = \"v\"" starting at 10: "=" is at 2 and the value starts 1 byte into raw,
        // so valueBegin is 14 and the range [14, 17) covers the quotes.
        const std::size_t valueBegin = line.Begin + equals + 1 + (value.data() - raw.data());
        // try_emplace keeps the first of repeated keys, yet AppendAt moves past each repeat so new
        // keys go after them.
        current->Keys.try_emplace(std::string(name),
                                  TIniKey{std::string(StripQuotes(value)), valueBegin, valueBegin + value.size()});
        current->AppendAt = line.End;
    }
    return document;
}
