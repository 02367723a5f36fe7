// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// The height label after a build: `base`, a blank and the height range as a
// multiple of pi in parentheses, e.g. "Phase (2 Pi)", "Val (1.5E2 Pi)".
std::string RangeLabel(const std::string& base, float zMin, float zMax, const std::string& decimalSeparator);

// q with two significant digits: plain for 0.001 <= |q| < 100 (trailing zeros
// dropped: 2, 0.5, 12, 0.05), otherwise scientific (1E2, 1.5E2, 5E-5).
std::string FormatTwoDigits(double q, const std::string& decimalSeparator);
