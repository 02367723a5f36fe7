// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/raster/RoundHalfEven.h"
#include "platform/raster/ScanlineBytes.h"

namespace {

struct ScanlineCase {
    int32_t width, bitsPerPixel, alignment, bytes;
};

TEST(ScanlineBytes, RoundsRowsUpToTheAlignment)
{
    const ScanlineCase cases[] = {
        {320, 24, 32, 960}, {321, 24, 32, 964}, {2, 24, 32, 8},  {0, 24, 32, 0},   {1, 24, 32, 4},
        {3, 24, 32, 12},    {4, 24, 32, 12},    {1, 8, 32, 4},   {5, 8, 32, 8},    {1, 1, 32, 4},
        {33, 1, 32, 8},     {7, 8, 16, 8},      {7, 8, 8, 7},    {-1, 24, 32, 0},  {-2, 24, 32, -4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanlineBytes(c.width, c.bitsPerPixel, c.alignment), c.bytes)
            << c.width << " x " << c.bitsPerPixel << " bits, alignment " << c.alignment;
}

TEST(ScanlineBytes, WrapsLikeThirtyTwoBitArithmeticWithoutOverflowing)
{
    // 89478485 * 24 + 31 passes INT32_MAX: the 32-bit value wraps negative and
    // the division goes towards zero.
    EXPECT_EQ(ScanlineBytes(89478485, 24, 32), int32_t(uint32_t(89478485u * 24u + 31u) & ~31u) / 8);
    EXPECT_LT(ScanlineBytes(89478485, 24, 32), 0);
    EXPECT_EQ(ScanlineBytes(std::numeric_limits<int32_t>::max(), 24, 32),
              int32_t(uint32_t(0x7FFFFFFFu * 24u + 31u) & ~31u) / 8);
    EXPECT_EQ(ScanlineBytes(std::numeric_limits<int32_t>::min(), 24, 32), 0);
}

TEST(RoundHalfEven, RoundsToNearestWithHalvesToEven)
{
    const std::pair<double, int32_t> cases[] = {
        {0.0, 0},   {0.5, 0},   {1.5, 2},    {2.5, 2},     {3.5, 4},   {-0.5, 0},  {-1.5, -2}, {-2.5, -2},
        {0.49, 0},  {0.51, 1},  {-0.51, -1}, {2.4999, 2},  {7.0, 7},   {-7.0, -7}, {-0.0, 0},
        {2147483646.5, 2147483646},          {-2147483647.5, -2147483648},
    };
    for (const auto& [value, rounded] : cases)
        EXPECT_EQ(RoundHalfEven(value), rounded) << value;
}

TEST(RoundHalfEven, SaturatesAndMapsNanToZero)
{
    constexpr int32_t lowest = std::numeric_limits<int32_t>::min();
    constexpr int32_t highest = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
    EXPECT_EQ(RoundHalfEven(1e300), highest);
    EXPECT_EQ(RoundHalfEven(-1e300), lowest);
    EXPECT_EQ(RoundHalfEven(INFINITY), highest);
    EXPECT_EQ(RoundHalfEven(-INFINITY), lowest);
    EXPECT_EQ(RoundHalfEven(2147483647.4), highest);
    EXPECT_EQ(RoundHalfEven(2147483648.0), highest);
    EXPECT_EQ(RoundHalfEven(-2147483648.5), lowest);
}

}  // namespace
