// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/IniParser.h"
#include <gtest/gtest.h>
#include <optional>

namespace {

// Parses the whole text on every call and copies the value out, so each case can compare one
// optional: nullopt means FindKey found nothing.
std::optional<std::string> Lookup(std::string_view text, std::string_view section, std::string_view key)
{
    const TIniDocument document = ParseIni(text);
    const TIniKey* found = document.FindKey(section, key);
    return found ? std::optional(found->Value) : std::nullopt;
}

// One lookup to check; an empty Expected means the key must not be found.
struct TLookupCase {
    const char* Name;
    std::string Text;
    const char* Section;
    const char* Key;
    std::optional<std::string> Expected;
};

// Prints only the case name, since some texts hold NULs or other non-printing bytes.
void PrintTo(const TLookupCase& c, std::ostream* out)
{
    *out << c.Name;
}

class IniParserLookup : public testing::TestWithParam<TLookupCase> {};

// The cases show these rules. Blanks around names, values and header brackets are dropped, but
// blanks inside a value are kept. Only one pair of outer quotes is removed, and a lone quote
// stays. A ';' starts a comment only when nothing but blanks comes before it. LF, CRLF and a lone
// CR each end a line, and a leading byte order mark is skipped. The first key and the first
// section win, and a repeated header does not reopen its section. Keys before any header belong to
// no section. An unclosed header is ignored, so the keys after it stay in the previous section.
TEST_P(IniParserLookup, FindsTheValueTheSyntaxGives)
{
    const TLookupCase& c = GetParam();
    EXPECT_EQ(Lookup(c.Text, c.Section, c.Key), c.Expected);
}

using namespace std::string_literals;
// Names the "not found" expectation in the table.
const std::optional<std::string> Missing;

INSTANTIATE_TEST_SUITE_P(
    Cases, IniParserLookup,
    testing::Values(TLookupCase{"plain", "[General]\nMode=View\n", "General", "Mode", "View"},
                    TLookupCase{"names_ignore_case", "[gEnErAl]\nmOdE=View\n", "GENERAL", "mode", "View"},
                    TLookupCase{"query_blanks_ignored", "[General]\nMode=View\n", " General\t", " Mode ", "View"},
                    TLookupCase{"blanks_dropped", "  [ General ]  \n \t Mode \t=  View  \n", "General", "Mode", "View"},
                    TLookupCase{"inner_blanks_kept", "[A]\nTestFile= my file.bmp \n", "A", "TestFile", "my file.bmp"},
                    TLookupCase{"quotes_dropped", "[A]\nK=\"  padded  \"\n", "A", "K", "  padded  "},
                    TLookupCase{"only_outer_quotes", "[A]\nK=\"a\"b\"\n", "A", "K", "a\"b"},
                    TLookupCase{"lone_quote_kept", "[A]\nK=\"\n", "A", "K", "\""},
                    TLookupCase{"empty_quotes", "[A]\nK=\"\"\n", "A", "K", ""},
                    TLookupCase{"empty_value", "[A]\nK=\n", "A", "K", ""},
                    TLookupCase{"blank_value", "[A]\nK=   \n", "A", "K", ""},
                    TLookupCase{"equals_in_value", "[A]\nK=b=c\n", "A", "K", "b=c"},
                    TLookupCase{"semicolon_in_value", "[A]\nK=a;b\n", "A", "K", "a;b"},
                    TLookupCase{"crlf", "[A]\r\nK=1\r\nL=2\r\n", "A", "L", "2"},
                    TLookupCase{"crlf_empty_value", "[A]\r\nK=\r\n", "A", "K", ""},
                    TLookupCase{"no_final_newline", "[A]\nK=1", "A", "K", "1"},
                    TLookupCase{"lone_cr", "[A]\rK=1\rL=2\r", "A", "L", "2"},
                    TLookupCase{"mixed_endings", "[A]\nK=1\r\rL=2\r\nM=3", "A", "L", "2"},
                    TLookupCase{"cr_ends_the_value", "[A]\r\nK=640\r\r\n", "A", "K", "640"},
                    TLookupCase{"byte_order_mark", "\xEF\xBB\xBF[A]\nK=1\n", "A", "K", "1"},
                    TLookupCase{"missing_key", "[A]\nK=1\n", "A", "L", Missing},
                    TLookupCase{"missing_section", "[A]\nK=1\n", "B", "K", Missing},
                    TLookupCase{"key_of_other_section", "[A]\nK=1\n[B]\nL=2\n", "B", "K", Missing},
                    TLookupCase{"comment", "[A]\n;K=1\n", "A", "K", Missing},
                    TLookupCase{"indented_comment", "[A]\n \t;K=1\n", "A", "K", Missing},
                    TLookupCase{"key_before_sections", "K=1\n[A]\n", "A", "K", Missing},
                    TLookupCase{"first_key_wins", "[A]\nK=1\nk=2\n", "A", "K", "1"},
                    TLookupCase{"first_section_wins", "[A]\nK=1\n[a]\nK=2\n", "A", "K", "1"},
                    TLookupCase{"repeated_section_ignored", "[A]\nK=1\n[B]\n[A]\nL=2\n", "A", "L", Missing},
                    TLookupCase{"text_after_header", "[A] old\nK=1\n", "A", "K", "1"},
                    TLookupCase{"unclosed_header_ignored", "[A]\n[B\nK=1\n", "A", "K", "1"},
                    TLookupCase{"line_without_equals", "[A]\nK\nK=1\n", "A", "K", "1"},
                    TLookupCase{"empty_key_name", "[A]\n=1\n", "A", "", Missing},
                    TLookupCase{"empty_section_name", "[]\nK=1\n", "", "K", "1"},
                    TLookupCase{"nul_in_line", "[A]\nK=1\0x\nL=2\n"s, "A", "L", "2"}),
    [](const testing::TestParamInfo<TLookupCase>& info) { return std::string(info.param.Name); });

// ValueBegin and ValueEnd are offsets into the text that cover the value as written, quotes
// included and surrounding blanks excluded. AppendAt for A is the start of the blank line, which
// is text.find("\r\n\r\n") + 2, just past K's line ending and ahead of the blank line and the
// comment. For B, a header with no keys and no ending, it is the end of the text.
TEST(IniParser, RecordsWhereValuesAndSectionsEnd)
{
    const std::string text = "[A]\r\nK = \"v\" \r\n\r\n;c\r\n[B]";
    const TIniDocument document = ParseIni(text);
    const TIniKey* key = document.FindKey("A", "K");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(text.substr(key->ValueBegin, key->ValueEnd - key->ValueBegin), "\"v\"");
    EXPECT_EQ(document.Sections.at("A").AppendAt, text.find("\r\n\r\n") + 2);
    EXPECT_EQ(document.Sections.at("B").AppendAt, text.size());
}

TEST(IniParser, SurvivesAnyBytes)
{
    std::string junk;
    // A fixed seed makes the 64 KiB of noise the same on every run; each step is a linear
    // congruential update modulo 2^32.
    uint32_t state = 12345;
    for (int i = 0; i < 1 << 16; ++i) {
        state = state * 1103515245u + 12345u;
        // The top 8 bits are taken because the low bits of such a generator repeat with short
        // periods.
        junk += static_cast<char>(state >> 24);
    }
    // The leading newline puts the header on its own line, so the section must be found whatever
    // the noise left unfinished.
    junk += "\n[A]\nK=1\n";
    EXPECT_EQ(Lookup(junk, "A", "K"), std::optional<std::string>("1"));
}

}  // namespace
