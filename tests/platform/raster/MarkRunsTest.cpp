// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "platform/raster/TBitmap.h"
#include "platform/raster/TChangedArea.h"
#include "tests/platform/raster/PixelCompare.h"

namespace {

constexpr TColor kGreen(0, 128, 0);
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

const TPen kCrossPen{clRed, 1, psSolid};
const TPen kCurvePen{kGreen, 2, psSolid};

// The crosses and the polyline stroke by stroke.
void CrossesByStrokes(TBitmap& bitmap, const std::vector<TPoint>& points, TPen pen = kCrossPen, int32_t arm = 2)
{
    TCanvas& canvas = bitmap.Canvas();
    canvas.Pen = pen;
    const auto at = [](int32_t v, int64_t d) { return int32_t(std::clamp<int64_t>(v + d, kMin, kMax)); };
    for (const TPoint p : points) {
        canvas.MoveTo(at(p.x, -arm), at(p.y, -arm));
        canvas.LineTo(at(p.x, arm), at(p.y, arm));
        canvas.MoveTo(at(p.x, arm), at(p.y, -arm));
        canvas.LineTo(at(p.x, -arm), at(p.y, arm));
    }
}

void CurveByStrokes(TBitmap& bitmap, const std::vector<TPoint>& points, TPen pen = kCurvePen)
{
    TCanvas& canvas = bitmap.Canvas();
    canvas.Pen = pen;
    if (points.empty())
        return;
    canvas.MoveTo(points[0].x, points[0].y);
    for (const TPoint p : points)
        canvas.LineTo(p.x, p.y);
}

void Crosses(TBitmap& bitmap, const std::vector<TPoint>& points, TPen pen = kCrossPen, int32_t arm = 2)
{
    bitmap.Canvas().Pen = pen;
    bitmap.Canvas().Crosses(points, arm);
}

void Curve(TBitmap& bitmap, const std::vector<TPoint>& points, TPen pen = kCurvePen)
{
    bitmap.Canvas().Pen = pen;
    bitmap.Canvas().Polyline(points);
}

// Whether every pixel that is not white lies inside the area.
bool InsideArea(TBitmap& bitmap, const TChangedArea& area)
{
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            if (bitmap.Canvas().Pixel(x, y) == clWhite)
                continue;
            bool inside = false;
            for (const TRect& r : area.Rects())
                inside = inside || (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom);
            if (!inside)
                return false;
        }
    return true;
}

// A fringe-like walk across a small bitmap and beyond its edges: level runs,
// steps and jumps, and a few points at the ends of the coordinate range.
std::vector<TPoint> Walk(std::mt19937& random, int32_t width, int32_t height)
{
    std::uniform_int_distribution<int32_t> step(-3, 3), jump(0, 40), start(-6, height + 6), level(0, 1);
    std::vector<TPoint> points;
    int32_t y = start(random);
    for (int32_t x = -5; x < width + 5; ++x) {
        if (level(random) == 0)
            y += jump(random) == 0 ? 4 * step(random) : step(random);
        points.push_back({x, y});
    }
    if (level(random) == 0)  // ends inside
        points.resize(points.size() / 2);
    if (jump(random) == 0)
        points.insert(points.begin() + 3, {{kMin, kMax}, {kMax, kMin}, {kMax, kMax}});
    return points;
}

TEST(CanvasMarks, CrossesAndCurvesPaintWhatTheStrokesPaintAndReportIt)
{
    std::mt19937 random(7);
    for (int trial = 0; trial < 300; ++trial) {
        const int32_t width = 1 + int32_t(random() % 40), height = 1 + int32_t(random() % 30);
        const std::vector<TPoint> points = Walk(random, width, height);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << width << " x " << height);

        TBitmap painted(width, height), expected(width, height);
        TChangedArea area;
        painted.Watch(&area);
        Crosses(painted, points);
        Curve(painted, points);
        CrossesByStrokes(expected, points);
        CurveByStrokes(expected, points);

        ASSERT_TRUE(SamePixels(painted, expected));
        ASSERT_TRUE(InsideArea(painted, area));
        EXPECT_EQ(painted.Canvas().PenPos, expected.Canvas().PenPos);
        EXPECT_EQ(painted.Canvas().Pen.Width, expected.Canvas().Pen.Width);
        painted.Unwatch(&area);
    }
}

// Crosses of other sizes, and pens the runs do not paint, which the strokes
// take over.
TEST(CanvasMarks, OtherArmsAndPensPaintWhatTheStrokesPaint)
{
    struct Case {
        int32_t arm;
        TPen crossPen, curvePen;
    };
    const Case cases[] = {
        {0, kCrossPen, kCurvePen},
        {1, kCrossPen, {kGreen, 1, psSolid}},
        {3, {clRed, 1, psDash}, {kGreen, 2, psDash}},
        {5, {clRed, 3, psSolid}, {kGreen, 3, psSolid}},
        {-2, kCrossPen, {kGreen, 2, psClear}},
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        for (int trial = 0; trial < 40; ++trial) {
            const int32_t width = 1 + int32_t(random() % 40), height = 1 + int32_t(random() % 30);
            const std::vector<TPoint> points = Walk(random, width, height);
            SCOPED_TRACE(testing::Message() << "arm " << c.arm << ", trial " << trial);
            TBitmap painted(width, height), expected(width, height);
            TChangedArea area;
            painted.Watch(&area);
            Crosses(painted, points, c.crossPen, c.arm);
            Curve(painted, points, c.curvePen);
            CrossesByStrokes(expected, points, c.crossPen, c.arm);
            CurveByStrokes(expected, points, c.curvePen);
            ASSERT_TRUE(SamePixels(painted, expected));
            ASSERT_TRUE(InsideArea(painted, area));
            EXPECT_EQ(painted.Canvas().PenPos, expected.Canvas().PenPos);
            painted.Unwatch(&area);
        }
    }
}

TEST(CanvasMarks, NoPointsOrAnEmptyBitmapPaintNothing)
{
    TBitmap bitmap(8, 8);
    TChangedArea area;
    bitmap.Watch(&area);
    Crosses(bitmap, {});
    Curve(bitmap, {});
    EXPECT_TRUE(area.IsEmpty());
    bitmap.Unwatch(&area);

    const std::vector<TPoint> points{{0, 0}, {1, 1}, {2, 1}, {3, 1}};
    for (const auto& [width, height] : {std::pair{5, 0}, std::pair{0, 5}, std::pair{0, 0}}) {
        TBitmap empty(width, height);
        Crosses(empty, points);
        Curve(empty, points);
        EXPECT_EQ(empty.Canvas().PenPos, (TPoint{3, 1}));
    }
}

}  // namespace
