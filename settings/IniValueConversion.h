#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

// The conversions behind the typed reads of the settings store. Each accepts
// the whole text or nothing.

// Leading blanks, an optional sign, then decimal digits or hexadecimal digits
// after "$", "x", "X", "0x" or "0X"; nothing after the digits. The signed value
// must fit in 32 bits, hexadecimal ones too ("$FFFFFFFF" does not fit, "-$80000000" does).
std::optional<int32_t> IniTextToInt(std::string_view text);

// Leading blanks, an optional sign, digits with at most one decimalSeparator
// (at least one digit), an optional exponent ("e" or "E", an optional sign,
// digits), trailing blanks. A value beyond the range of long double fails.
std::optional<long double> IniTextToFloat(std::string_view text, char decimalSeparator);
