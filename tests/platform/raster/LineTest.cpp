// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <random>

#include "RasterPictures.h"
#include "platform/raster/LineWalk.h"
#include "platform/raster/TBitmap.h"
#include "platform/raster/TCanvas.h"

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

class LineTest : public testing::Test {
protected:
    void SetUp() override
    {
        canvas.Pen = {clRed, 1, psSolid};
    }
    void Line(TPoint from, TPoint to)
    {
        canvas.MoveTo(from.x, from.y);
        canvas.LineTo(to.x, to.y);
    }
    PixelSet Red() const { return PixelsOf(bitmap, clRed); }

    TBitmap bitmap{20, 16};
    TCanvas& canvas = bitmap.Canvas();
};

TEST_F(LineTest, PaintsTheStartAndNotTheEndInEveryDirection)
{
    const TPoint start{9, 8};
    const TPoint ends[] = {{15, 8}, {15, 10}, {15, 14}, {13, 15}, {9, 15}, {6, 15}, {4, 13}, {2, 9},
                           {2, 8},  {2, 6},   {3, 1},   {8, 1},   {9, 1},  {11, 0}, {16, 3}, {17, 7},
                           {10, 9}, {8, 7}};
    for (const TPoint end : ends) {
        Paint(bitmap, clWhite);
        Line(start, end);
        const PixelSet red = Red();
        const size_t length = size_t(std::max(std::abs(end.x - start.x), std::abs(end.y - start.y)));
        EXPECT_EQ(red.size(), length) << "to " << end.x << "," << end.y;
        EXPECT_TRUE(red.count({start.x, start.y})) << "to " << end.x << "," << end.y;
        EXPECT_FALSE(red.count({end.x, end.y})) << "to " << end.x << "," << end.y;
        EXPECT_EQ(canvas.PenPos, end);
    }
}

TEST_F(LineTest, FollowsTheNearestPixelsWithTiesTowardsTheStart)
{
    Line({1, 1}, {11, 6});    // every other column is a tie
    Line({12, 13}, {2, 8});   // the same slope drawn the other way
    Line({17, 1}, {19, 14});  // steep
    const std::vector<std::string> expected = {
        "....................",
        ".##..............#..",
        "...##............#..",
        ".....##..........#..",
        ".......##........#..",
        ".........##.......#.",
        "..................#.",
        "..................#.",
        "..................#.",
        "...##.............#.",
        ".....##...........#.",
        ".......##..........#",
        ".........##........#",
        "...........##......#",
        "....................",
        "....................",
    };
    EXPECT_EQ(Picture(bitmap, clRed), expected);
}

TEST_F(LineTest, ZeroLengthAndClearPenPaintNothingButMoveThePen)
{
    Line({4, 4}, {4, 4});
    canvas.Pen.Style = psClear;
    Line({1, 1}, {10, 10});
    EXPECT_TRUE(Red().empty());
    EXPECT_EQ(canvas.PenPos, (TPoint{10, 10}));
}

TEST_F(LineTest, EachLineToNotifiesOnce)
{
    int changes = 0;
    bitmap.OnChange = [&] { ++changes; };
    Line({0, 0}, {19, 15});
    canvas.LineTo(-50, 3);
    EXPECT_EQ(changes, 2);
}

// The marks of the tracking modes: each stroke of the cross covers four pixels.
TEST_F(LineTest, CrossStrokesCoverFourPixelsEach)
{
    const int x = 6, y = 5;
    Line({x - 2, y - 2}, {x + 2, y + 2});
    const PixelSet first = Red();
    EXPECT_EQ(first, (PixelSet{{4, 3}, {5, 4}, {6, 5}, {7, 6}}));
    Paint(bitmap, clWhite);
    Line({x + 2, y - 2}, {x - 2, y + 2});
    EXPECT_EQ(Red(), (PixelSet{{8, 3}, {7, 4}, {6, 5}, {5, 6}}));
    Line({x - 2, y - 2}, {x + 2, y + 2});
    EXPECT_EQ(Red().size(), 7u);

    // A cross on the left edge keeps its visible part.
    Paint(bitmap, clWhite);
    Line({-2, -1}, {2, 3});
    Line({2, -1}, {-2, 3});
    EXPECT_EQ(Red(), (PixelSet{{0, 1}, {1, 2}, {1, 0}}));
}

// The sunken frame of a 100 x 100 control.
TEST(LineBevel, FramePathPaintsExactlyTheDarkAndLightEdges)
{
    TBitmap bitmap(100, 100);
    TCanvas& canvas = bitmap.Canvas();
    Paint(bitmap, clBlue);
    canvas.Pen.Color = clBtnShadow;
    canvas.MoveTo(0, 100);
    canvas.LineTo(0, 0);
    canvas.LineTo(99, 0);
    canvas.Pen.Color = clBtnHighlight;
    canvas.LineTo(99, 99);
    canvas.LineTo(0, 99);

    const TColor dark = ResolveColor(clBtnShadow);
    const TColor light = ResolveColor(clBtnHighlight);
    ASSERT_NE(dark, light);
    ASSERT_NE(dark, clBlue);
    ASSERT_NE(light, clBlue);
    PixelSet expectedDark, expectedLight;
    for (int i = 0; i < 100; ++i) {
        if (i >= 1)
            expectedDark.insert({0, i});
        if (i <= 98)
            expectedDark.insert({i, 0});
        expectedLight.insert({99, i});
        if (i >= 1)
            expectedLight.insert({i, 99});
    }
    EXPECT_EQ(PixelsOf(bitmap, dark), expectedDark);
    EXPECT_EQ(PixelsOf(bitmap, light), expectedLight);
    EXPECT_EQ(PixelsOf(bitmap, clBlue).size(), size_t(98 * 98));
}

TEST_F(LineTest, DashIsEighteenOnSixOffRestartingAtEachLine)
{
    bitmap.SetSize(60, 3);
    canvas.Pen.Style = psDash;
    Line({0, 0}, {60, 0});
    Line({59, 2}, {-1, 2});  // right to left: the pattern starts at the right
    std::string top, bottom;
    for (int x = 0; x < 60; ++x) {
        top += x % 24 < 18 ? '#' : '.';
        bottom += (59 - x) % 24 < 18 ? '#' : '.';
    }
    const auto picture = Picture(bitmap, clRed);
    EXPECT_EQ(picture[0], top);
    EXPECT_EQ(picture[2], bottom);

    // Entering from far outside keeps the count of the whole line.
    Paint(bitmap, clWhite);
    Line({-24 * 1000000 - 5, 1}, {60, 1});
    std::string shifted;
    for (int x = 0; x < 60; ++x)
        shifted += (x + 5) % 24 < 18 ? '#' : '.';
    EXPECT_EQ(Picture(bitmap, clRed)[1], shifted);
}

TEST_F(LineTest, WidePensStampARoundBrushAndDrawSolid)
{
    bitmap.SetSize(14, 12);
    canvas.Pen = {clRed, 2, psDash};
    Line({1, 1}, {7, 1});
    canvas.Pen.Width = 5;
    Line({6, 7}, {7, 7});  // one stamp: the brush itself
    const std::vector<std::string> expected = {
        "..............",
        ".#######......",
        ".#######......",
        "..............",
        "..............",
        ".....###......",
        "....#####.....",
        "....#####.....",
        "....#####.....",
        ".....###......",
        "..............",
        "..............",
    };
    EXPECT_EQ(Picture(bitmap, clRed), expected);

    Paint(bitmap, clWhite);
    canvas.Pen.Width = 3;
    Line({2, 2}, {2, 2});
    EXPECT_TRUE(Red().empty()) << "a zero-length line paints nothing, whatever the width";
    Line({2, 2}, {6, 6});
    const std::vector<std::string> diagonal = {
        "..............",
        ".###..........",
        ".####.........",
        ".#####........",
        "..#####.......",
        "...####.......",
        "....###.......",
        "..............",
    };
    auto picture = Picture(bitmap, clRed);
    picture.resize(diagonal.size());
    EXPECT_EQ(picture, diagonal);
}

// Visible pixels of the line, found by walking it with no clipping box at all.
PixelSet UnclippedReference(TPoint from, TPoint to, int width, int height)
{
    PixelSet pixels;
    const PixelBox everything{INT64_MIN / 4, INT64_MIN / 4, INT64_MAX / 4, INT64_MAX / 4};
    WalkLine(from.x, from.y, to.x, to.y, everything, [&](int64_t x, int64_t y, int64_t) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels.insert({int(x), int(y)});
    });
    return pixels;
}

TEST_F(LineTest, ClippedLinesPaintWhatTheWholeLineWouldInside)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> coordinate(-60, 80);
    for (int i = 0; i < 3000; ++i) {
        const TPoint from{coordinate(random), coordinate(random)};
        const TPoint to{coordinate(random), coordinate(random)};
        Paint(bitmap, clWhite);
        Line(from, to);
        ASSERT_EQ(Red(), UnclippedReference(from, to, bitmap.Width(), bitmap.Height()))
            << from.x << "," << from.y << " to " << to.x << "," << to.y;
    }
}

// A line from p - k * d to p + m * d for a direction d = (a, b) with no common
// factor crosses the same pixels as the short line from p - d to p + 2 * d
// around p, whatever k and m: the pixels repeat with period d. So lines
// between the 32-bit limits can be checked against small ones.
TEST_F(LineTest, LinesBetweenTheThirtyTwoBitLimitsMatchShortOnes)
{
    bitmap.SetSize(40, 30);
    const TPoint directions[] = {{3, 2}, {-3, 2}, {2, -3}, {-2, -3}, {1, 0}, {0, -1}, {1, 1}, {-7, 5}, {5, 7}};
    const TPoint anchor{13, 9};
    for (const TPoint d : directions) {
        const int64_t reach = kMax / 8 / std::max(std::abs(d.x), std::abs(d.y));
        const int64_t back = 3 * reach;
        const int64_t ahead = 4 * reach;
        const TPoint far0{int32_t(anchor.x - back * d.x), int32_t(anchor.y - back * d.y)};
        const TPoint far1{int32_t(anchor.x + ahead * d.x), int32_t(anchor.y + ahead * d.y)};
        const int64_t nearSteps = 60;
        const TPoint near0{int32_t(anchor.x - nearSteps * d.x), int32_t(anchor.y - nearSteps * d.y)};
        const TPoint near1{int32_t(anchor.x + nearSteps * d.x), int32_t(anchor.y + nearSteps * d.y)};
        Paint(bitmap, clWhite);
        Line(near0, near1);
        const PixelSet reference = Red();
        ASSERT_FALSE(reference.empty());
        Paint(bitmap, clWhite);
        Line(far0, far1);
        EXPECT_EQ(Red(), reference) << "direction " << d.x << "," << d.y;
    }
}

TEST_F(LineTest, ExtremeEndpointsNeitherHangNorOverflow)
{
    // Rises one row over the full width: the step lands exactly at x = 0.
    Line({kMin, 5}, {kMax, 6});
    PixelSet expected;
    for (int x = 0; x < bitmap.Width(); ++x)
        expected.insert({x, 6});
    EXPECT_EQ(Red(), expected);

    Paint(bitmap, clWhite);
    Line({kMin, kMin}, {kMax, kMax});
    expected.clear();
    for (int i = 0; i < 16; ++i)
        expected.insert({i, i});
    EXPECT_EQ(Red(), expected);

    const int32_t values[] = {kMin, kMin + 1, -1, 0, 7, kMax - 1, kMax};
    for (const int32_t wide : {1, 2, 7, kMax})
        for (const int32_t x0 : values)
            for (const int32_t y0 : values)
                for (const int32_t x1 : values)
                    for (const int32_t y1 : {kMin, 3, kMax}) {
                        canvas.Pen.Width = wide;
                        Line({x0, y0}, {x1, y1});
                    }
}

// Strokes near and across the edges of a small bitmap, where they are clipped,
// paint what the same strokes paint inside a larger bitmap around it, where
// nothing needs clipping, for every pen width up to past the stamped brushes
// and in both styles.
TEST(LineEdges, ClippedStrokesMatchTheSameStrokesInsideALargerBitmap)
{
    constexpr int32_t kWidth = 20, kHeight = 16, kMargin = 8;
    TBitmap small(kWidth, kHeight);
    TBitmap large(kWidth + 2 * kMargin, kHeight + 2 * kMargin);
    std::mt19937 random(777);
    std::uniform_int_distribution<int32_t> x(-3, kWidth + 2), y(-3, kHeight + 2);
    for (int i = 0; i < 400; ++i) {
        const TPoint from{x(random), y(random)};
        const TPoint to{x(random), y(random)};
        for (const int32_t width : {1, 2, 3, 4, 5})
            for (const TPenStyle style : {psSolid, psDash}) {
                Paint(small, clWhite);
                Paint(large, clWhite);
                small.Canvas().Pen = large.Canvas().Pen = {clRed, width, style};
                small.Canvas().MoveTo(from.x, from.y);
                small.Canvas().LineTo(to.x, to.y);
                large.Canvas().MoveTo(from.x + kMargin, from.y + kMargin);
                large.Canvas().LineTo(to.x + kMargin, to.y + kMargin);
                std::vector<std::string> inside = Picture(large, clRed);
                inside.erase(inside.begin(), inside.begin() + kMargin);
                inside.resize(kHeight);
                for (std::string& row : inside)
                    row = row.substr(kMargin, kWidth);
                ASSERT_EQ(Picture(small, clRed), inside) << from.x << "," << from.y << " to " << to.x << ","
                                                         << to.y << " width " << width << " style " << style;
            }
    }
}

TEST_F(LineTest, WideLinesFarOutsideMatchShortOnes)
{
    canvas.Pen.Width = 4;
    Line({-10 * 100000000 + 3, -5 * 100000000 + 4}, {10 * 100000000 + 3, 5 * 100000000 + 4});
    const PixelSet far = Red();
    Paint(bitmap, clWhite);
    Line({-20 + 3, -10 + 4}, {40 + 3, 20 + 4});
    EXPECT_EQ(far, Red());
    EXPECT_FALSE(far.empty());
}

}  // namespace
