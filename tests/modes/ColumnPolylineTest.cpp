// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "modes/ColumnPolyline.h"
#include "tests/platform/raster/PixelCompare.h"

namespace {

TEST(ColumnPolyline, PaintsWhatLineToEveryPointPaints)
{
    std::mt19937 random(9);
    for (int round = 0; round < 300; ++round) {
        // Runs of up to a few dozen points per column, rows also outside the bitmap.
        std::uniform_int_distribution<int32_t> row(-10, 40);
        std::uniform_int_distribution<int32_t> advance(0, round % 3 == 0 ? 3 : 1);
        std::uniform_int_distribution<int32_t> stay(0, 11);
        std::vector<TPoint> points;
        int32_t x = 1;
        for (int i = 0; i < 60; ++i) {
            if (stay(random) == 0)
                x += advance(random);
            points.push_back({x, row(random)});
        }
        TBitmap fast(40, 30), plain(40, 30);
        {
            TColumnPolyline curve(fast.Canvas(), 1, 29, points.back().x);
            for (const TPoint& p : points)
                curve.LineTo(p.x, p.y);
        }
        plain.Canvas().MoveTo(1, 29);
        for (const TPoint& p : points)
            plain.Canvas().LineTo(p.x, p.y);
        ASSERT_TRUE(SamePixels(fast, plain)) << round;
    }
}

}  // namespace
