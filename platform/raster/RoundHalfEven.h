// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// Values outside the 32-bit range saturate; NaN gives 0. Inline: the drawing
// code rounds every projected point.
inline int32_t RoundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double lowest = std::numeric_limits<int32_t>::min();
    constexpr double highest = std::numeric_limits<int32_t>::max();
    if (value <= lowest)
        return std::numeric_limits<int32_t>::min();
    if (value >= highest)
        return std::numeric_limits<int32_t>::max();
    // Done by hand rather than with nearbyint so that a changed floating-point
    // rounding mode cannot alter the result. The value lies inside the 32-bit
    // range, so the conversion (towards zero) is exact, and so is the
    // subtraction; floor by hand costs no library call. The steps select
    // rather than branch: the fractions of projected points follow no pattern.
    const int64_t truncated = int64_t(value);
    const bool negativeFraction = double(truncated) > value;
    const int64_t below = truncated - negativeFraction;
    const double fraction = value - double(below);
    const bool up = (fraction > 0.5) | ((fraction == 0.5) & ((below & 1) != 0));
    return int32_t(below + up);
}
