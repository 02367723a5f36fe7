// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/IniValueConversion.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// Tests the conversions between settings text and numbers. IniTextToInt reads a signed 32-bit
// integer in decimal or in hexadecimal after a $, x, X, 0x or 0X prefix; a sign may stand before
// the prefix but not after it, blanks may lead but not trail, and anything outside int32 fails, so
// $80000000 fails while -$80000000 gives the minimum. IniTextToFloat reads a long double with
// exactly the separator it is given, and FormatGeneralFloat writes one back with at most fifteen
// significant digits; the last test checks the two agree.
TEST(IniTextToInt, AcceptsDecimalAndHexadecimalThatFit)
{
    // clang-format off
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"0", 0}, {"12", 12}, {"  12", 12}, {"\t12", 12}, {"+12", 12}, {"-12", -12}, {"007", 7},
        {"$10", 16}, {"x10", 16}, {"X10", 16}, {"0x10", 16}, {"0X1f", 31}, {"$aBc", 0xabc},
        {"-$10", -16}, {"+0x10", 16}, {"-0x10", -16},
        {"2147483647", 2147483647}, {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"$7FFFFFFF", 2147483647}, {"-$80000000", std::numeric_limits<int32_t>::min()},
        {"00000000000000000000000012", 12},
        // Failures.
        {"", {}}, {" ", {}}, {"+", {}}, {"-", {}}, {"$", {}}, {"0x", {}}, {"-$", {}},
        {"12abc", {}}, {"12 ", {}}, {"1 2", {}}, {"- 12", {}}, {"+-1", {}}, {"$-10", {}},
        {"1.5", {}}, {"1e3", {}}, {"0x1g", {}}, {"$$1", {}}, {"yes", {}}, {"٣", {}},
        {"2147483648", {}}, {"-2147483649", {}}, {"99999999999999999999", {}},
        {"$80000000", {}}, {"$FFFFFFFF", {}}, {"-$80000001", {}}, {"$100000000", {}}};
    // clang-format on
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IniTextToInt(text), expected) << '"' << text << '"';
}

// The view is three bytes long with the NUL inside, so a reader stopping at the NUL would see 12;
// the whole view must be consumed.
TEST(IniTextToInt, RejectsEmbeddedNul)
{
    EXPECT_EQ(IniTextToInt(std::string_view("12\0", 3)), std::nullopt);
}

// Only the given separator marks the decimal point, so 0.25 fails under a comma and 0,25 under a
// point. Signs, exponents and surrounding blanks are accepted; inf, nan, hex and values beyond
// long double fail, while 1e4000, beyond a double, is kept.
TEST(IniTextToFloat, AcceptsOnlyTheGivenSeparator)
{
    struct TCase {
        const char* Text;
        char Separator;
        std::optional<long double> Expected;
    };
    // clang-format off
    const TCase cases[] = {
        {"0,25", ',', 0.25L}, {"0.25", '.', 0.25L}, {"0.25", ',', {}}, {"0,25", '.', {}},
        {"1", ',', 1.0L}, {"-1,5", ',', -1.5L}, {"+1,5", ',', 1.5L}, {"  1,5  ", ',', 1.5L},
        {",5", ',', 0.5L}, {"5,", ',', 5.0L}, {"1e3", ',', 1000.0L}, {"1,5E-2", ',', 0.015L},
        {"2e+2", ',', 200.0L}, {"0", ',', 0.0L}, {"-0", ',', -0.0L},
        {"1e4000", ',', 1e4000L}, // beyond double, within long double
        // Failures.
        {"", ',', {}}, {"  ", ',', {}}, {",", ',', {}}, {"-", ',', {}}, {"-,", ',', {}}, {"e5", ',', {}},
        {",e5", ',', {}}, {"1e", ',', {}}, {"1e+", ',', {}}, {"1,2,3", ',', {}}, {"1 000", ',', {}},
        {"1,5x", ',', {}}, {"- 1", ',', {}}, {"1e99999", ',', {}}, {"-1e99999", ',', {}},
        {"inf", ',', {}}, {"nan", ',', {}}, {"0x10", ',', {}}, {"$10", ',', {}}, {"1,5 e3", ',', {}}};
    // clang-format on
    for (const TCase& c : cases)
        EXPECT_EQ(IniTextToFloat(c.Text, c.Separator), c.Expected)
            << '"' << c.Text << "\" with '" << c.Separator << "'";
}

TEST(IniTextToFloat, ReadsLongDigitRunsExactlyEnough)
{
    // Two thousand digits after the comma must neither fail nor lose precision: the result must
    // still be one third to within 1e-15.
    const std::string digits = "0," + std::string(2000, '3');
    const std::optional<long double> value = IniTextToFloat(digits, ',');
    ASSERT_TRUE(value);
    EXPECT_NEAR(static_cast<double>(*value), 1.0 / 3.0, 1e-15);
}

// Written as 0.d x 10^e, a value stays plain while e runs from -3 to 15 and goes scientific
// otherwise: 123456789012345 is 0.1... x 10^15 and stays plain, while 0.00001 is 0.1 x 10^-4 and
// becomes 1E-5. Rounding to fifteen digits comes first, so 999999999999999.6 becomes 1E+15;
// negative zero prints as 0.
TEST(FormatGeneralFloat, FifteenDigitsPlainWithinTheExponentLimitsElseScientific)
{
    struct TCase {
        long double Value;
        char Separator;
        const char* Expected;
    };
    // clang-format off
    const TCase cases[] = {
        {0.5L, ',', "0,5"}, {0.5L, '.', "0.5"}, {1.0L, ',', "1"}, {0.0L, ',', "0"}, {-0.0L, ',', "0"},
        {0.25L, ',', "0,25"}, {-2.5L, ',', "-2,5"}, {100.0L, ',', "100"}, {0.1L, ',', "0,1"},
        {1.0L / 3.0L, ',', "0,333333333333333"}, {2.0L / 3.0L, ',', "0,666666666666667"},
        {123456789012345.0L, ',', "123456789012345"},  // 0.1... x 10^15: still plain
        {999999999999999.4L, ',', "999999999999999"},
        {999999999999999.6L, ',', "1E+15"},  // rounds up to 16 digits before the point
        {1e15L, ',', "1E+15"}, {1234567890123456.0L, ',', "1,23456789012346E+15"}, {1e20L, ',', "1E+20"},
        {-1.5e300L, ',', "-1,5E+300"}, {1e4000L, ',', "1E+4000"},
        {0.0001L, ',', "0,0001"}, {0.00012345L, ',', "0,00012345"},  // 0.1 x 10^-3: still plain
        {0.00001L, ',', "1E-5"}, {-2.5e-7L, ',', "-2,5E-7"}, {1e-4000L, ',', "1E-4000"},
        {12.5L, ',', "12,5"},
    };
    // clang-format on
    for (const TCase& c : cases)
        EXPECT_EQ(FormatGeneralFloat(c.Value, c.Separator), c.Expected) << static_cast<double>(c.Value);
}

TEST(FormatGeneralFloat, ReadsBackAsTheValueToFifteenDigits)
{
    // The bound is relative, 1e-14 of the value; 1e-4000 checks that a value far below a double's
    // range survives the round trip.
    for (const long double value : {0.5L, 1e20L, -2.5e-7L, 1.0L / 3.0L, 123456.789L, 1e-4000L}) {
        const std::optional<long double> back = IniTextToFloat(FormatGeneralFloat(value, ','), ',');
        ASSERT_TRUE(back) << static_cast<double>(value);
        EXPECT_LE(std::fabs(*back - value), std::fabs(value) * 1e-14L) << static_cast<double>(value);
    }
}

}  // namespace
