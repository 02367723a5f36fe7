// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The conversions behind the typed reads of the settings store (each accepts
// the whole text or nothing), and the text a float is shown as.

// Leading blanks, an optional sign, then decimal digits or hexadecimal digits
// after "$", "x", "X", "0x" or "0X"; nothing after the digits. The signed value
// must fit in 32 bits, hexadecimal ones too ("$FFFFFFFF" does not fit, "-$80000000" does).
std::optional<int32_t> IniTextToInt(std::string_view text);

// Leading blanks, an optional sign, digits with at most one decimalSeparator
// (at least one digit), an optional exponent ("e" or "E", an optional sign,
// digits), trailing blanks. A value beyond the range of long double fails.
std::optional<long double> IniTextToFloat(std::string_view text, char decimalSeparator);

// A float in the general format with up to 15 significant digits: plain
// notation without trailing zeros, the separator only when a fraction remains;
// scientific notation (mantissa, "E", the exponent's sign and as few digits as
// needed) when the value written as 0.d x 10^E has E above 15 or below -3.
// 0.5 -> "0,5" with a comma, 1 -> "1", 0 -> "0", 1e20 -> "1E+20", 1e-5 -> "1E-5".
std::string FormatGeneralFloat(long double value, char decimalSeparator);
