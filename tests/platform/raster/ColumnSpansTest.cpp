// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/raster/TBitmap.h"
#include "platform/raster/TColumnSpans.h"

namespace {

// Polylines that never move left, through steep and flat strokes, runs of
// points in one column, and points outside the bitmap on every side: each
// column's run holds exactly the pixels LineTo paints there.
TEST(ColumnSpans, HoldExactlyThePixelsLineToPaints)
{
    std::mt19937 random(5);
    for (int round = 0; round < 400; ++round) {
        const int32_t width = 20 + round % 23, height = 15 + round % 17;
        std::uniform_int_distribution<int32_t> row(-20, height + 20);
        std::uniform_int_distribution<int32_t> advance(0, round % 4 == 0 ? 9 : 2);
        TBitmap bitmap(width, height);
        TColumnSpans spans;
        spans.Reset(width, height);
        int32_t x = -5 + round % 7;
        const int32_t y = row(random);
        bitmap.Canvas().Pen.Color = clBlack;
        bitmap.Canvas().MoveTo(x, y);
        spans.MoveTo(x, y);
        for (int i = 0; i < 40; ++i) {
            x += advance(random);
            const int32_t next = row(random);
            bitmap.Canvas().LineTo(x, next);
            spans.LineTo(x, next);
        }
        ASSERT_TRUE(spans.Exact());
        for (int32_t column = 0; column < width; ++column) {
            const TColumnSpans::TSpan span = spans.Spans()[size_t(column)];
            for (int32_t r = 0; r < height; ++r)
                ASSERT_EQ(bitmap.Canvas().Pixel(column, r) == clBlack, span.Contains(r))
                    << "round " << round << " pixel " << column << "," << r;
        }
    }
}

TEST(ColumnSpans, AStrokeToTheLeftIsNotExactUntilReset)
{
    TColumnSpans spans;
    spans.Reset(10, 10);
    spans.MoveTo(5, 5);
    spans.LineTo(5, 8);
    spans.LineTo(7, 2);
    EXPECT_TRUE(spans.Exact());
    spans.LineTo(6, 2);
    EXPECT_FALSE(spans.Exact());
    spans.LineTo(9, 9);
    EXPECT_FALSE(spans.Exact());
    spans.Reset(10, 10);
    EXPECT_TRUE(spans.Exact());
    for (const TColumnSpans::TSpan& span : spans.Spans())
        EXPECT_TRUE(span.IsEmpty());
}

}  // namespace
