// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "RasterPictures.h"
#include "platform/raster/TBitmap.h"
#include "platform/raster/TCanvas.h"

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(FillRect, FillsLeftToRightMinusOneAndTopToBottomMinusOne)
{
    TBitmap bitmap(8, 5);
    TCanvas& canvas = bitmap.Canvas();
    int changes = 0;
    bitmap.OnChange = [&] { ++changes; };
    canvas.Brush.Color = clGreen;
    canvas.FillRect({2, 1, 5, 3});
    canvas.FillRect({6, 4, 6, 5});  // empty: no width
    canvas.FillRect({7, 3, 1, 1});  // empty: reversed
    const std::vector<std::string> expected = {
        "........",
        "..###...",
        "..###...",
        "........",
        "........",
    };
    EXPECT_EQ(Picture(bitmap, clGreen), expected);
    EXPECT_EQ(changes, 3);

    canvas.Brush.Style = bsClear;
    canvas.FillRect(canvas.ClipRect());
    EXPECT_EQ(Picture(bitmap, clGreen), expected);
}

TEST(FillRect, ClipsAnyThirtyTwoBitRectangle)
{
    TBitmap bitmap(6, 4);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.Color = clRed;
    canvas.FillRect({kMin, kMin, kMax, 2});
    EXPECT_EQ(PixelsOf(bitmap, clRed).size(), 12u);
    canvas.FillRect({kMax, kMin, kMin, kMax});
    canvas.FillRect({kMin, kMin, kMin + 1, kMax});
    canvas.FillRect({6, 0, kMax, kMax});
    EXPECT_EQ(PixelsOf(bitmap, clRed).size(), 12u);
    canvas.FillRect({5, 3, kMax, kMax});
    EXPECT_EQ(canvas.Pixel(5, 3), clRed);
}

// A bitmap whose pixels all differ, so a stray or doubled inversion shows.
void FillWithPattern(TBitmap& bitmap)
{
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            bitmap.Canvas().SetPixel(x, y, TColor(uint8_t(x * 17), uint8_t(y * 29), uint8_t(x * y + 3)));
}

std::vector<uint8_t> Bytes(const TBitmap& bitmap)
{
    return {bitmap.Bits(), bitmap.Bits() + bitmap.ByteCount()};
}

TEST(DrawFocusRect, InvertsEveryOtherPixelOfTheOutline)
{
    TBitmap bitmap(11, 7);
    bitmap.Canvas().DrawFocusRect({1, 1, 10, 6});
    const std::vector<std::string> expected = {
        "...........",
        ".#.#.#.#.#.",
        "...........",
        ".#.......#.",
        "...........",
        ".#.#.#.#.#.",
        "...........",
    };
    // White inverted is black.
    EXPECT_EQ(Picture(bitmap, clBlack), expected);
}

TEST(DrawFocusRect, DrawingTwiceRestoresTheBitmapExactly)
{
    TBitmap bitmap(13, 9);
    FillWithPattern(bitmap);
    const std::vector<uint8_t> original = Bytes(bitmap);
    const TRect rects[] = {
        {0, 0, 13, 9},   {1, 1, 12, 8},   {2, 3, 7, 4},     {4, 2, 5, 8},     {3, 3, 4, 4},
        {5, 5, 5, 9},    {6, 1, 2, 7},    {-3, -2, 6, 5},   {8, 6, 20, 30},   {0, 0, 2, 2},
        {1, 2, 3, 5},    {kMin, kMin, kMax, kMax},          {kMin, 4, kMax, 5}, {3, kMin, 4, kMax},
        {-5, -5, 0, 20}, {13, 0, 20, 9},
    };
    for (const TRect& rect : rects) {
        int changes = 0;
        bitmap.OnChange = [&] { ++changes; };
        bitmap.Canvas().DrawFocusRect(rect);
        bitmap.Canvas().DrawFocusRect(rect);
        EXPECT_EQ(Bytes(bitmap), original) << rect.Left << "," << rect.Top << "," << rect.Right << "," << rect.Bottom;
        EXPECT_EQ(changes, 2);
    }
}

TEST(DrawFocusRect, ThinRectanglesInvertEachPixelOnce)
{
    TBitmap bitmap(9, 5);
    bitmap.Canvas().DrawFocusRect({0, 2, 9, 3});  // one row
    bitmap.Canvas().DrawFocusRect({4, 0, 5, 5});  // one column
    const std::vector<std::string> expected = {
        "....#....",
        ".........",
        "#.#...#.#",  // the crossing pixel is inverted by both
        ".........",
        "....#....",
    };
    EXPECT_EQ(Picture(bitmap, clBlack), expected);
}

}  // namespace
