// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "RasterPictures.h"
#include "platform/raster/TBitmap.h"
#include "platform/raster/TCanvas.h"

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

__extension__ typedef __int128 Wide;

// Even-odd rule straight from its definition: pixel centre (x, y) is inside
// when an odd number of edges, each covering the rows from its upper end to
// just above its lower end, cross row y at or left of x.
bool InsideByDefinition(const std::vector<TPoint>& points, int64_t x, int64_t y)
{
    bool inside = false;
    for (size_t i = 0; i < points.size(); ++i) {
        TPoint top = points[i];
        TPoint bottom = points[(i + 1) % points.size()];
        if (top.y > bottom.y)
            std::swap(top, bottom);
        if (!(top.y <= y && y < bottom.y))
            continue;
        // crossing <= x  <=>  (x - top.x) * dy >= (y - top.y) * dx, dy > 0
        const Wide dx = Wide(bottom.x) - top.x;
        const Wide dy = Wide(bottom.y) - top.y;
        if ((Wide(x) - top.x) * dy >= (Wide(y) - top.y) * dx)
            inside = !inside;
    }
    return inside;
}

class PolygonTest : public testing::Test {
protected:
    void SetUp() override
    {
        canvas.Pen = {clRed, 1, psSolid};
        canvas.Brush = {clBlue, bsSolid};
    }
    std::vector<std::string> Drawn() const { return Picture(bitmap, {{clRed, '#'}, {clBlue, 'o'}}); }
    PixelSet FilledByDefinition(const std::vector<TPoint>& points) const
    {
        PixelSet pixels;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                if (InsideByDefinition(points, x, y))
                    pixels.insert({x, y});
        return pixels;
    }

    TBitmap bitmap{12, 10};
    TCanvas& canvas = bitmap.Canvas();
};

TEST_F(PolygonTest, FillsByTheTopLeftRuleThenOutlinesEveryEdge)
{
    const std::vector<TPoint> quad = {{2, 1}, {9, 3}, {7, 8}, {1, 6}};
    canvas.Polygon(quad);
    const std::vector<std::string> expected = {
        "............",
        "..##........",
        "..#o####....",
        "..#ooooo##..",
        ".#ooooooo#..",
        ".#oooooo#...",
        ".##ooooo#...",
        "...###o#....",
        "......##....",
        "............",
    };
    EXPECT_EQ(Drawn(), expected);
}

TEST_F(PolygonTest, ClearPenOrBrushLeavesOutTheirPart)
{
    const std::vector<TPoint> box = {{1, 1}, {7, 1}, {7, 5}, {1, 5}};
    canvas.Polygon(box);
    const std::vector<std::string> both = {
        "............",
        ".#######....",
        ".#ooooo#....",
        ".#ooooo#....",
        ".#ooooo#....",
        ".#######....",
        "............",
    };
    auto picture = Drawn();
    picture.resize(both.size());
    EXPECT_EQ(picture, both);

    Paint(bitmap, clWhite);
    canvas.Pen.Style = psClear;
    canvas.Polygon(box);
    const std::vector<std::string> fillOnly = {
        "............",
        ".oooooo.....",
        ".oooooo.....",
        ".oooooo.....",
        ".oooooo.....",
        "............",
    };
    picture = Drawn();
    picture.resize(fillOnly.size());
    EXPECT_EQ(picture, fillOnly);

    Paint(bitmap, clWhite);
    canvas.Pen.Style = psSolid;
    canvas.Brush.Style = bsClear;
    canvas.Polygon(box);
    picture = Drawn();
    picture.resize(both.size());
    std::vector<std::string> outlineOnly = both;
    for (std::string& row : outlineOnly)
        for (char& c : row)
            if (c == 'o')
                c = '.';
    EXPECT_EQ(picture, outlineOnly);
}

TEST_F(PolygonTest, NeighboursSharingAnEdgeNeitherOverlapNorLeaveGaps)
{
    canvas.Pen.Style = psClear;
    const std::vector<TPoint> square = {{1, 1}, {10, 1}, {10, 9}, {1, 9}};
    const std::vector<std::vector<TPoint>> pieces = {
        {{1, 1}, {10, 1}, {4, 6}}, {{10, 1}, {10, 9}, {4, 6}}, {{10, 9}, {1, 9}, {4, 6}}, {{1, 9}, {1, 1}, {4, 6}}};
    PixelSet all;
    size_t total = 0;
    for (const auto& piece : pieces) {
        Paint(bitmap, clWhite);
        canvas.Polygon(piece);
        const PixelSet filled = PixelsOf(bitmap, clBlue);
        total += filled.size();
        all.insert(filled.begin(), filled.end());
    }
    Paint(bitmap, clWhite);
    canvas.Polygon(square);
    EXPECT_EQ(all, PixelsOf(bitmap, clBlue));
    EXPECT_EQ(total, all.size());
    EXPECT_EQ(total, 9u * 8u);
}

TEST_F(PolygonTest, MatchesTheEvenOddDefinitionForRandomPolygons)
{
    canvas.Pen.Style = psClear;
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> coordinate(-6, 17);
    std::uniform_int_distribution<int> pointCount(3, 14);  // beyond the small-polygon buffers too
    for (int i = 0; i < 2000; ++i) {
        std::vector<TPoint> points(size_t(pointCount(random)));
        for (TPoint& p : points)
            p = {coordinate(random), coordinate(random)};
        Paint(bitmap, clWhite);
        canvas.Polygon(points);
        ASSERT_EQ(PixelsOf(bitmap, clBlue), FilledByDefinition(points)) << "polygon " << i;
    }
}

TEST_F(PolygonTest, HandlesVerticesAtTheThirtyTwoBitLimits)
{
    canvas.Pen.Style = psClear;
    const std::vector<std::vector<TPoint>> polygons = {
        {{kMin, kMin}, {kMax, 0}, {kMin, kMax}},
        {{kMin, 3}, {kMax, 7}, {kMax, 8}, {kMin, 2}},
        {{5, kMin}, {6, kMax}, {2, kMax}},
        {{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}},
        {{kMax, kMax}, {kMax - 1, kMax}, {kMax, kMax - 1}},
        {{-3, kMin}, {kMax, 5}, {kMin, 9}, {8, kMax}, {kMax, kMax}},
    };
    for (const auto& points : polygons) {
        Paint(bitmap, clWhite);
        canvas.Polygon(points);
        EXPECT_EQ(PixelsOf(bitmap, clBlue), FilledByDefinition(points));
    }
    // The outline too: lines between the limits are clipped, not wrapped.
    canvas.Pen.Style = psSolid;
    canvas.Polygon(polygons[1]);
}

TEST_F(PolygonTest, DegenerateInputsAndNotification)
{
    int changes = 0;
    bitmap.OnChange = [&] { ++changes; };
    canvas.Polygon({});
    const TPoint one[] = {{3, 3}};
    canvas.Polygon(one);
    EXPECT_TRUE(PixelsOf(bitmap, clRed).empty());
    EXPECT_TRUE(PixelsOf(bitmap, clBlue).empty());

    const TPoint two[] = {{1, 2}, {5, 2}};  // there and back: every pixel of the segment
    canvas.Polygon(two);
    EXPECT_EQ(PixelsOf(bitmap, clRed), (PixelSet{{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}));
    EXPECT_EQ(changes, 3);
}

}  // namespace
