// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "platform/raster/TBitmap.h"
#include "platform/raster/TCanvas.h"
#include "platform/raster/TChangedTiles.h"

namespace {

constexpr int32_t kTw = TChangedTiles::TileWidth;
constexpr int32_t kTh = TChangedTiles::TileHeight;

// Which pixels the rectangles cover, row by row.
std::vector<std::vector<bool>> Covered(const std::vector<TRect>& rects, int32_t width, int32_t height)
{
    std::vector<std::vector<bool>> covered(size_t(height), std::vector<bool>(size_t(width), false));
    for (const TRect& r : rects)
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x)
                covered[size_t(y)][size_t(x)] = true;
    return covered;
}

// The rules of a region's rectangles: inside the bitmap, bands from the top
// that do not overlap, one height per band, in a band sorted from the left and
// neither overlapping nor touching.
void ExpectBanded(const std::vector<TRect>& rects, int32_t width, int32_t height)
{
    for (size_t i = 0; i < rects.size(); ++i) {
        const TRect& r = rects[i];
        ASSERT_TRUE(!r.IsEmpty() && r.Left >= 0 && r.Top >= 0 && r.Right <= width && r.Bottom <= height) << i;
        if (i == 0)
            continue;
        const TRect& p = rects[i - 1];
        if (r.Top == p.Top) {
            ASSERT_EQ(r.Bottom, p.Bottom) << i;
            ASSERT_GT(r.Left, p.Right) << i;
        } else {
            ASSERT_GE(r.Top, p.Bottom) << i;
        }
    }
}

// The rectangles cover exactly the tiles the added rectangles touch, cut at
// the bitmap's edges, on grids of one word of tiles and of several, for
// rectangles inside, across the edges and outside.
TEST(ChangedTiles, TheRectanglesAreTheTouchedTilesBanded)
{
    std::mt19937 random(5);
    for (const auto& [width, height] : {std::pair{37, 21}, std::pair{1000, 77}, std::pair{513, 8}}) {
        TChangedTiles tiles;
        tiles.Resize(width, height);
        std::vector<std::vector<bool>> expected(size_t(height), std::vector<bool>(size_t(width), false));
        std::uniform_int_distribution<int32_t> x(-20, width + 20), y(-20, height + 20), size(0, 12);
        for (int i = 0; i < 60; ++i) {
            const int32_t left = x(random), top = y(random);
            const TRect r{left, top, left + (i % 7 == 0 ? 3 * size(random) * kTw : size(random)), top + size(random)};
            tiles.Add(r);
            const TRect in{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, width), std::min(r.Bottom, height)};
            for (int32_t py = 0; py < height; ++py)
                for (int32_t px = 0; px < width; ++px) {
                    const int32_t tx = px / kTw * kTw, ty = py / kTh * kTh;
                    if (!in.IsEmpty() && in.Left < tx + kTw && in.Right > tx && in.Top < ty + kTh && in.Bottom > ty)
                        expected[size_t(py)][size_t(px)] = true;
                }
            std::vector<TRect> rects;
            tiles.GetRects(rects);
            ExpectBanded(rects, width, height);
            ASSERT_EQ(Covered(rects, width, height), expected) << width << " x " << height << ", rectangle " << i;
        }
        EXPECT_FALSE(tiles.IsEmpty());
        tiles.Clear();
        EXPECT_TRUE(tiles.IsEmpty());
        std::vector<TRect> rects{{1, 2, 3, 4}};
        tiles.GetRects(rects);
        EXPECT_TRUE(rects.empty());
    }
}

// Rows of tiles marked alike make one band; united grids mark both.
TEST(ChangedTiles, LikeRowsJoinAndUnitedGridsMarkBoth)
{
    TChangedTiles a, b;
    a.Resize(100, 50);
    b.Resize(100, 50);
    a.Add({0, 0, 1, 30});  // tile rows 0..3
    a.Add({50, 0, 51, 30});
    b.Add({99, 49, 100, 50});
    std::vector<TRect> rects;
    a.GetRects(rects);
    EXPECT_EQ(rects, (std::vector<TRect>{{0, 0, kTw, 4 * kTh}, {48, 0, 56, 4 * kTh}}));
    a.Unite(b);
    a.GetRects(rects);
    EXPECT_EQ(rects, (std::vector<TRect>{{0, 0, kTw, 4 * kTh}, {48, 0, 56, 4 * kTh}, {96, 48, 100, 50}}));
}

// A bitmap marks the tiles of every drawing, also while its change notices
// are held back, and sizes the grid with itself; a new size marks it all.
TEST(ChangedTiles, ABitmapMarksItsDrawingAndItsSize)
{
    TBitmap bitmap(60, 30);
    TChangedTiles tiles;
    bitmap.WatchTiles(&tiles);
    EXPECT_EQ(tiles.Width(), 60);
    EXPECT_TRUE(tiles.IsEmpty());
    bitmap.OnChange = nullptr;
    bitmap.Canvas().MoveTo(1, 1);
    bitmap.Canvas().LineTo(3, 2);
    bitmap.Canvas().SetPixel(59, 29, clRed);
    std::vector<TRect> rects;
    tiles.GetRects(rects);
    EXPECT_EQ(rects, (std::vector<TRect>{{0, 0, kTw, kTh}, {56, 24, 60, 30}}));
    bitmap.SetSize(70, 20);
    EXPECT_EQ(tiles.Width(), 70);
    tiles.GetRects(rects);
    EXPECT_EQ(rects, (std::vector<TRect>{{0, 0, 70, 20}}));
    bitmap.UnwatchTiles(&tiles);
    tiles.Clear();
    bitmap.Canvas().SetPixel(0, 0, clRed);
    EXPECT_TRUE(tiles.IsEmpty());
}

}  // namespace
