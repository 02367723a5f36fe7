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
    // subtraction; floor by hand costs no library call.
    int64_t result = int64_t(value);
    double below = double(result);
    if (below > value) {
        --result;
        below -= 1;
    }
    const double fraction = value - below;
    if (fraction > 0.5 || (fraction == 0.5 && result % 2 != 0))
        ++result;
    return int32_t(result);
}
