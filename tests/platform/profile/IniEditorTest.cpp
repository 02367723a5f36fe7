// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/IniEditor.h"
#include "platform/profile/IniParser.h"
#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// Describes one SetIniValue call: the text before, the section, key and value to set, and the
// exact text expected back; Name doubles as the test's name.
struct TEditCase {
    const char* Name;
    std::string Before;
    const char* Section;
    const char* Key;
    std::string Value;
    std::string After;
};

// Googletest prints a failing parameter through PrintTo; printing only the name keeps texts with
// binary bytes out of the output.
void PrintTo(const TEditCase& c, std::ostream* out)
{
    *out << c.Name;
}

class IniEditorSet : public testing::TestWithParam<TEditCase> {};

// Compares whole texts byte for byte. The cases show that a quoted old value is replaced by a bare
// one, that names match in any case, and that the first of a repeated key or section is the one
// edited. A new key goes after its section's last key line, ahead of blank lines and comments that
// lead into the next section. A new section follows a blank line and uses the text's line ending
// ("\n" in an empty text), and a value with outer blanks or outer quotes gets one extra pair of
// quotes.
TEST_P(IniEditorSet, ChangesOnlyWhatItMust)
{
    const TEditCase& c = GetParam();
    EXPECT_EQ(SetIniValue(c.Before, c.Section, c.Key, c.Value), c.After);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, IniEditorSet, testing::Values(
    TEditCase{"replace_keeps_crlf_comments_and_spacing",
              "; korvan\r\n[General]\r\n  Mode = View  \r\n\r\n; phase\r\n[Phase]\r\nPhase=1\r\n",
              "General", "Mode", "SearchKlin",
              "; korvan\r\n[General]\r\n  Mode = SearchKlin  \r\n\r\n; phase\r\n[Phase]\r\nPhase=1\r\n"},
    TEditCase{"replace_quoted", "[A]\nK=\"old\"\n", "A", "K", "new", "[A]\nK=new\n"},
    TEditCase{"replace_empty", "[A]\r\nK=\r\nL=2", "A", "K", "1", "[A]\r\nK=1\r\nL=2"},
    TEditCase{"replace_matches_any_case", "[General]\nMode=View\n", "GENERAL", "mode", "X",
              "[General]\nMode=X\n"},
    TEditCase{"replace_first_of_repeated", "[A]\nK=1\nK=2\n[A]\nK=3\n", "A", "K", "9",
              "[A]\nK=9\nK=2\n[A]\nK=3\n"},
    TEditCase{"replace_unterminated_last_line", "[A]\nK=1", "A", "K", "22", "[A]\nK=22"},
    TEditCase{"same_key_elsewhere_untouched", "[A]\nK=1\n[B]\nX=2\n", "B", "K", "5",
              "[A]\nK=1\n[B]\nX=2\nK=5\n"},
    TEditCase{"add_after_last_key_not_after_trailing_comment",
              "[A]\nK=1\n\n; about B\n[B]\nX=2\n", "A", "N", "2",
              "[A]\nK=1\nN=2\n\n; about B\n[B]\nX=2\n"},
    TEditCase{"add_to_empty_section", "[A]\n[B]\n", "A", "N", "2", "[A]\nN=2\n[B]\n"},
    TEditCase{"add_to_first_of_repeated_sections", "[A]\nK=1\n[B]\n[A]\nL=2\n", "A", "N", "3",
              "[A]\nK=1\nN=3\n[B]\n[A]\nL=2\n"},
    TEditCase{"add_after_unterminated_line", "[A]\nK=1", "A", "N", "2", "[A]\nK=1\nN=2\n"},
    TEditCase{"add_with_crlf", "[A]\r\nK=1\r\n", "A", "N", "2", "[A]\r\nK=1\r\nN=2\r\n"},
    TEditCase{"new_section_at_end", "[A]\nK=1\n", "B", "N", "2", "[A]\nK=1\n\n[B]\nN=2\n"},
    TEditCase{"new_section_after_blank_line", "[A]\nK=1\n\n", "B", "N", "2", "[A]\nK=1\n\n[B]\nN=2\n"},
    TEditCase{"new_section_after_unterminated_line", "[A]\r\nK=1", "B", "N", "2",
              "[A]\r\nK=1\r\n\r\n[B]\r\nN=2\r\n"},
    TEditCase{"add_with_lone_cr", "[A]\rK=1\r", "A", "N", "2", "[A]\rK=1\rN=2\r"},
    TEditCase{"new_section_after_last_line_in_lone_cr", "[Window]\r\nWidth=640\r", "General", "Mode", "View",
              "[Window]\r\nWidth=640\r\r\n[General]\r\nMode=View\r\n"},
    TEditCase{"new_file", "", "General", "Mode", "View", "[General]\nMode=View\n"},
    TEditCase{"names_written_without_blanks", "", " General ", " Mode\t", "View", "[General]\nMode=View\n"},
    TEditCase{"binary_bytes_kept", "\x01\xFF\0\n[A]\nK=1\n"s, "A", "K", "2", "\x01\xFF\0\n[A]\nK=2\n"s},
    TEditCase{"empty_value", "[A]\nK=1\n", "A", "K", "", "[A]\nK=\n"},
    TEditCase{"blanks_kept_by_quotes", "[A]\nK=1\n", "A", "K", " x ", "[A]\nK=\" x \"\n"},
    TEditCase{"quotes_kept_by_quotes", "[A]\nK=1\n", "A", "K", "\"x\"", "[A]\nK=\"\"x\"\"\n"},
    TEditCase{"inner_quote_as_is", "[A]\nK=1\n", "A", "K", "a\"b", "[A]\nK=a\"b\n"}),
    [](const testing::TestParamInfo<TEditCase>& info) { return std::string(info.param.Name); });
// clang-format on

TEST(IniEditor, ValuesReadBackAsWritten)
{
    // Taking each literal as a std::string copies it, so the value can be compared and printed.
    // The list holds empty, blank, padded, quoted, lone-quote, '=' and ';' values, and each must
    // parse back through ParseIni exactly as given.
    for (const std::string value : {"", " ", " x ", "\"x\"", "\"", "a=b", ";x", "\t\"q\" "}) {
        const std::optional<std::string> text = SetIniValue("[A]\nK=old\n", "A", "K", value);
        // ASSERT stops at the first value the editor refuses, and streaming the value shows which
        // one it was.
        ASSERT_TRUE(text) << value;
        const TIniDocument document = ParseIni(*text);
        const TIniKey* key = document.FindKey("A", "K");
        ASSERT_NE(key, nullptr) << value;
        EXPECT_EQ(key->Value, value);
    }
}

// Every key a write does not name reads as before, and every byte of the text
// stays, whatever the line endings and however the text ends.
TEST(IniEditor, KeepsEveryOtherKeyWhateverTheLineEndings)
{
    // clang-format off
    const std::string endings[][3] = {{"\n", "\n", "\n"},       {"\r\n", "\r\n", "\r\n"}, {"\r", "\r", "\r"},
                                      {"\r\n", "\n", "\r"},     {"\r", "\r\n", "\n"},    {"\n", "\r", ""},
                                      {"\r\n", "\r\n", ""},     {"\r", "\r", ""},      {"\n", "\r\n", "\r\r"}};
    // clang-format on
    struct TWrite {
        const char *Section, *Key;
    };
    // The writes cover each path: replacing a key in the first section, adding a key to a section
    // that another follows, adding a whole new section, and replacing the last key, whose line may
    // have no ending.
    const TWrite writes[] = {{"Window", "Width"}, {"Window", "Height"}, {"General", "Mode"}, {"Phase", "Last"}};
    for (const auto& eol : endings) {
        const std::string before =
            "[Window]" + eol[0] + "Width=640" + eol[1] + "[Phase]" + eol[0] + "Phase=1" + eol[1] + "Last=7" + eol[2];
        const TIniDocument old = ParseIni(before);
        for (const TWrite& w : writes) {
            SCOPED_TRACE(testing::PrintToString(before) + " " + w.Section + "/" + w.Key);
            const std::optional<std::string> after = SetIniValue(before, w.Section, w.Key, "V");
            ASSERT_TRUE(after);
            const TIniDocument now = ParseIni(*after);
            ASSERT_NE(now.FindKey(w.Section, w.Key), nullptr);
            EXPECT_EQ(now.FindKey(w.Section, w.Key)->Value, "V");
            // Every key the old text held, other than the one just written, must still be found
            // with the same value.
            for (const auto& [sectionName, section] : old.Sections)
                for (const auto& [keyName, key] : section.Keys) {
                    if (sectionName == w.Section && keyName == w.Key)
                        continue;
                    const TIniKey* kept = now.FindKey(sectionName, keyName);
                    ASSERT_NE(kept, nullptr) << sectionName << "/" << keyName;
                    EXPECT_EQ(kept->Value, key.Value) << sectionName << "/" << keyName;
                }
            // A key that did not exist before should only insert bytes, so the old text must
            // appear in order inside the new one.
            if (old.FindKey(w.Section, w.Key) == nullptr) {  // an added key only adds bytes
                std::size_t at = 0;
                // The loop walks the new text and advances through the old text on each matching
                // byte (a bool adds 0 or 1). For example, old "ab" and new "axb" give at = 1 after
                // 'a', stay at 1 on 'x', and reach 2 on 'b', which equals the old size.
                for (const char c : *after)
                    at += at < before.size() && before[at] == c;
                EXPECT_EQ(at, before.size());
            }
        }
    }
}

// Each case would let the written line spill into the file's structure: a value holding a line
// break or a NUL ("1\0"s keeps the NUL as a second byte), a section name with ']' or a newline, or
// a key that is empty, all blanks, holds '=' or a newline, or starts with ';' or '['. Each must
// yield nullopt rather than an edited text.
TEST(IniEditor, RefusesWhatWouldBreakTheFileStructure)
{
    struct TCase {
        std::string Section, Key, Value;
    };
    // clang-format off
    for (const TCase& c : {TCase{"A", "K", "1\n[B]"}, TCase{"A", "K", "1\r"}, TCase{"A", "K", "1\0"s},
                           TCase{"A]", "K", "1"}, TCase{"A\nB", "K", "1"}, TCase{"A", "", "1"},
                           TCase{"A", "  ", "1"}, TCase{"A", "K=L", "1"}, TCase{"A", ";K", "1"},
                           TCase{"A", "[K", "1"}, TCase{"A", "K\n", "1"}})
        // clang-format on
        EXPECT_EQ(SetIniValue("[A]\nK=old\n", c.Section, c.Key, c.Value), std::nullopt)
            << c.Section << "/" << c.Key << "=" << c.Value;
}

}  // namespace
