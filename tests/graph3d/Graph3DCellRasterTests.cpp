// SPDX-License-Identifier: GPL-3.0-or-later
#include <array>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "graph3d/Graph3DCellCover.h"
#include "graph3d/Graph3DCellRaster.h"
#include "platform/raster/TBitmap.h"

namespace {

constexpr TColor kBrush{250, 250, 240};
constexpr TColor kPen{20, 0, 200};

// The cell drawn straight into one bitmap and by the canvas's Polygon into
// another: the same pixels, whatever the cell's shape.
void ExpectSameAsCanvas(const std::array<TPoint, 4>& cell, bool fill)
{
    TBitmap direct, canvas;
    direct.SetSize(40, 30);
    canvas.SetSize(40, 30);
    ASSERT_TRUE(DrawCellInside(RasterTarget(direct), cell, fill, ToBgr(kBrush), ToBgr(kPen)));
    canvas.Canvas().Pen = TPen{kPen, 1, psSolid};
    canvas.Canvas().Brush.Color = kBrush;
    canvas.Canvas().Brush.Style = fill ? bsSolid : bsClear;
    canvas.Canvas().Polygon(cell);
    ASSERT_EQ(direct.ByteCount(), canvas.ByteCount());
    EXPECT_EQ(std::memcmp(direct.Bits(), canvas.Bits(), size_t(direct.ByteCount())), 0)
        << cell[0].x << "," << cell[0].y << " " << cell[1].x << "," << cell[1].y << " " << cell[2].x << "," << cell[2].y
        << " " << cell[3].x << "," << cell[3].y << (fill ? " filled" : "");
}

TEST(Graph3DCellRaster, DrawsTheCanvasPixelsOfAnyCellInside)
{
    // clang-format off
    const std::array<TPoint, 4> shapes[] = {
        {{{5, 5}, {20, 6}, {22, 18}, {4, 17}}},     // a trapeze as the surface has them
        {{{5, 5}, {20, 18}, {20, 5}, {5, 18}}},     // crossed: a bow tie
        {{{3, 3}, {3, 3}, {3, 3}, {3, 3}}},         // a point
        {{{0, 0}, {39, 0}, {39, 29}, {0, 29}}},     // the whole bitmap
        {{{2, 10}, {30, 10}, {35, 10}, {8, 10}}},   // flat
        {{{10, 2}, {13, 27}, {10, 2}, {7, 27}}},    // steep, a corner repeated
        {{{30, 4}, {1, 9}, {28, 26}, {12, 13}}},    // not convex
    };
    // clang-format on
    for (const auto& shape : shapes) {
        ExpectSameAsCanvas(shape, true);
        ExpectSameAsCanvas(shape, false);
    }
    std::mt19937 random(5);
    std::uniform_int_distribution<int32_t> x(0, 39), y(0, 29), near(-3, 3);
    for (int i = 0; i < 500; ++i) {
        // Small cells, as a dense surface has, and any four corners.
        const TPoint at{x(random), y(random)};
        std::array<TPoint, 4> cell;
        for (TPoint& p : cell)
            p = i % 2 == 0 ? TPoint{std::clamp(at.x + near(random), 0, 39), std::clamp(at.y + near(random), 0, 29)}
                           : TPoint{x(random), y(random)};
        ExpectSameAsCanvas(cell, i % 3 != 0);
    }
}

TEST(Graph3DCellRaster, LeavesCellsReachingOutsideToTheCanvas)
{
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    const std::vector<uint8_t> white(bitmap.Bits(), bitmap.Bits() + bitmap.ByteCount());
    for (const std::array<TPoint, 4>& cell : {std::array<TPoint, 4>{{{-1, 2}, {5, 2}, {5, 5}, {1, 5}}},
                                              std::array<TPoint, 4>{{{1, 2}, {10, 2}, {5, 5}, {1, 5}}},
                                              std::array<TPoint, 4>{{{1, 2}, {5, 2}, {5, 10}, {1, 5}}},
                                              std::array<TPoint, 4>{{{1, -2}, {5, 2}, {5, 5}, {1, 5}}}}) {
        EXPECT_FALSE(DrawCellInside(RasterTarget(bitmap), cell, true, ToBgr(kBrush), ToBgr(kPen)));
        EXPECT_EQ(std::vector<uint8_t>(bitmap.Bits(), bitmap.Bits() + bitmap.ByteCount()), white);
    }
}

// Many overlapping cells of their own pen colours, as a dense surface has
// them, over a picture already there: drawn nearest first over the cover, the
// pixels are those of drawing them farthest first; hidden cells are skipped.
// With and without the inside filled; small cells (laid out as bits, across
// the words of the cover too, from the table of short edges or walked) mixed
// with cells too wide or too tall for that.
TEST(Graph3DCellCover, NearestFirstGivesThePixelsOfFarthestFirst)
{
    struct TCase {
        int32_t width;
        int32_t height;
        int32_t reach;  // how far a cell's corners lie from its first one
        int32_t count;
    };
    // clang-format off
    const TCase cases[] = {
        {70, 50, 4, 600},      // small cells, one word boundary
        {200, 90, 6, 1500},    // small cells over three words
        {120, 90, 8, 1500},    // cells up to 17 pixels: from the edge table and walked
        {200, 150, 40, 300},   // cells up to 80 pixels wide and high: both ways
    };
    // clang-format on
    std::mt19937 random(11);
    for (const TCase& c : cases) {
        std::uniform_int_distribution<int32_t> x(0, c.width - 1), y(0, c.height - 1), near(-c.reach, c.reach),
            shade(0, 255);
        for (const bool fill : {true, false}) {
            std::vector<std::array<TPoint, 4>> cells(size_t(c.count));
            std::vector<Bgr> pens(cells.size());
            for (size_t i = 0; i < cells.size(); ++i) {
                const TPoint at{x(random), y(random)};
                for (TPoint& p : cells[i])
                    p = i % 7 == 0 ? TPoint{x(random), y(random)}
                                   : TPoint{std::clamp(at.x + near(random), 0, c.width - 1),
                                            std::clamp(at.y + near(random), 0, c.height - 1)};
                pens[i] = {uint8_t(shade(random)), uint8_t(shade(random)), uint8_t(i)};
            }
            TBitmap farthest, nearest;
            for (TBitmap* bitmap : {&farthest, &nearest}) {
                bitmap->SetSize(c.width, c.height);
                for (int32_t row = 0; row < c.height; ++row)
                    for (int32_t column = 0; column < c.width; ++column)
                        RasterTarget(*bitmap).Put(column, row, {uint8_t(column), uint8_t(row), 7});
            }
            for (size_t i = cells.size(); i-- > 0;)
                ASSERT_TRUE(DrawCellInside(RasterTarget(farthest), cells[i], fill, ToBgr(kBrush), pens[i]));
            const RasterTarget target(nearest);
            TCellCover cover;
            cover.Begin(target);
            int32_t drawn = 0;
            for (size_t i = 0; i < cells.size(); ++i)
                drawn += cover.Draw(cells[i], fill, ToBgr(kBrush), pens[i]);
            EXPECT_EQ(std::memcmp(farthest.Bits(), nearest.Bits(), size_t(farthest.ByteCount())), 0)
                << c.width << " x " << c.height << (fill ? " filled" : "");
            if (fill) {
                EXPECT_LT(drawn, int32_t(cells.size()));  // some were hidden
            }
        }
    }
}

}  // namespace
