// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/IniValueConversion.h"
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool IsBlank(char c)
{
    // Only spaces and tabs count as blanks.
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns -1 for any character that is no digit in this base, including a–f in base 10.
int DigitValue(char c, int base)
{
    if (IsDigit(c))
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Removes an optional sign from the front; true when it was "-".
bool TakeSign(std::string_view& text)
{
    if (text.empty() || (text.front() != '+' && text.front() != '-'))
        return false;
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
}

int TakeHexPrefix(std::string_view& text)
{
    for (const std::string_view prefix : {"$", "0x", "0X", "x", "X"}) {
        if (text.starts_with(prefix)) {
            text.remove_prefix(prefix.size());
            return 16;
        }
    }
    return 10;
}

// Moves the digits at the front of text to out; returns how many there were.
std::size_t TakeDigits(std::string_view& text, std::string& out)
{
    std::size_t count = 0;
    while (count < text.size() && IsDigit(text[count]))
        ++count;
    out.append(text.substr(0, count));
    text.remove_prefix(count);
    return count;
}

}  // namespace

std::optional<int32_t> IniTextToInt(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    const bool negative = TakeSign(text);
    const int base = TakeHexPrefix(text);
    // A sign or a hex prefix with nothing after it, such as "-" or "0x", fails.
    if (text.empty())
        return std::nullopt;

    // The limit allows 2^31 for a negative value, so -2147483648 fits. "$FFFFFFFF" is 4294967295,
    // which exceeds 2^31 - 1 and fails.
    const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
    int64_t magnitude = 0;
    for (const char c : text) {
        const int digit = DigitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // The check after every digit keeps magnitude below 16 × 2^31 + 16, far inside int64_t.
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

std::optional<long double> IniTextToFloat(std::string_view text, char decimalSeparator)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);

    // Rewritten in the C form that from_chars reads, whatever the locale.
    std::string plain;
    // A "+" is dropped, since from_chars reads no leading plus sign.
    if (TakeSign(text))
        plain += '-';
    std::size_t digits = TakeDigits(text, plain);
    // Digits may stand on either side of the separator: "5," becomes "5." and ",5" becomes ".5".
    if (!text.empty() && text.front() == decimalSeparator) {
        text.remove_prefix(1);
        plain += '.';
        digits += TakeDigits(text, plain);
    }
    // A sign or a separator with no digit, such as "-,", fails here.
    if (digits == 0)
        return std::nullopt;
    if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
        text.remove_prefix(1);
        plain += 'e';
        if (TakeSign(text))
            plain += '-';
        // An exponent needs digits, so "1e" and "1e-" fail.
        if (TakeDigits(text, plain) == 0)
            return std::nullopt;
    }
    // Anything left over, such as a second separator or a letter, fails the whole text.
    if (!text.empty())
        return std::nullopt;

    long double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // A value out of range sets error, so the text fails rather than giving infinity.
    if (error != std::errc() || end != plain.data() + plain.size())
        return std::nullopt;
    return value;
}

std::string FormatGeneralFloat(long double value, char decimalSeparator)
{
    constexpr int kDigits = 15;
    constexpr int kLowestPlainExponent = -3;
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";

    // d.dddddddddddddde±x: the value rounded to kDigits significant digits.
    char scientific[64];
    // Precision 14 after the point gives 15 significant digits in total.
    std::snprintf(scientific, sizeof scientific, "%.*Le", kDigits - 1, value);
    const std::string_view text(scientific);
    const bool negative = text.front() == '-';
    const std::size_t mantissaStart = negative ? 1 : 0;
    const std::size_t exponentAt = text.find('e');
    std::string digits;
    // Only the digits are kept, so whatever character snprintf writes for the point is skipped.
    // Trailing zeros are then removed.
    for (const char c : text.substr(mantissaStart, exponentAt - mantissaStart))
        if (IsDigit(c))
            digits += c;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int exponent = std::atoi(scientific + exponentAt + 1);  // value = d.ddd x 10^exponent
    const int e = exponent + 1;  // value = 0.dddd x 10^e

    std::string result = negative ? "-" : "";
    const auto size = static_cast<int>(digits.size());
    // Example: 1e20 gives digits "1" with exponent 20, so e is 21 > 15 and the result is "1E+20".
    // 1e-5 gives e = -4 < -3, so "1E-5".
    if (e > kDigits || e < kLowestPlainExponent) {
        result += digits.front();
        if (size > 1)
            result.append(1, decimalSeparator).append(digits, 1);
        result.append(exponent < 0 ? "E-" : "E+").append(std::to_string(std::abs(exponent)));
    } else if (e <= 0) {
        // Example: 0.005 gives digits "5" with exponent -3, so e is -2 and the result is "0" +
        // separator + "00" + "5".
        result.append("0").append(1, decimalSeparator).append(std::size_t(-e), '0').append(digits);
    } else if (size <= e) {
        // Example: 1200 gives digits "12" with e = 4, so two zeros are appended and no separator
        // is written.
        result.append(digits).append(std::size_t(e - size), '0');
    } else {
        // Example: 12.5 gives digits "125" with e = 2, so the result is "12", the separator, then
        // "5".
        result.append(digits, 0, std::size_t(e)).append(1, decimalSeparator).append(digits, std::size_t(e));
    }
    return result;
}
