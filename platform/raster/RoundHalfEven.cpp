#include "platform/raster/RoundHalfEven.h"

#include <cmath>
#include <limits>

int32_t RoundHalfEven(double value)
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
    // rounding mode cannot alter the result. Both subtractions are exact here.
    const double below = std::floor(value);
    const double fraction = value - below;
    int64_t result = int64_t(below);
    if (fraction > 0.5 || (fraction == 0.5 && result % 2 != 0))
        ++result;
    return int32_t(result);
}
