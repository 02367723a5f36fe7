// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <limits>

#include "platform/raster/TCanvas.h"

namespace {

constexpr int64_t kPixelsPerInch = 96;
constexpr int64_t kPointsPerInch = 72;

// value * numerator / denominator rounded to the nearest, halves away from
// zero, saturated to 32 bits.
int32_t MulDiv(int64_t value, int64_t numerator, int64_t denominator)
{
    const int64_t product = value * numerator;
    const int64_t half = denominator / 2;
    const int64_t result = product >= 0 ? (product + half) / denominator : (product - half) / denominator;
    return int32_t(
        std::clamp<int64_t>(result, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t TFont::Size() const
{
    return MulDiv(height_, kPointsPerInch, kPixelsPerInch);
}

void TFont::SetSize(int32_t points)
{
    height_ = MulDiv(points, kPixelsPerInch, kPointsPerInch);
}

void TFont::SetHeight(int32_t pixels)
{
    height_ = pixels;
}
