#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "modes/FringeMarks.h"
#include "platform/raster/TBitmap.h"
#include "platform/raster/TChangedArea.h"
#include "tests/modes/PixelCompare.h"

namespace {

constexpr TColor kGreen(0, 128, 0);
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

void CrossesByCanvas(TBitmap& bitmap, const std::vector<TPoint>& points)
{
    TCanvas& canvas = bitmap.Canvas();
    canvas.Pen = TPen{clRed, 1, psSolid};
    const auto at = [](int32_t v, int64_t d) { return int32_t(std::clamp<int64_t>(v + d, kMin, kMax)); };
    for (const TPoint p : points) {
        canvas.MoveTo(at(p.x, -2), at(p.y, -2));
        canvas.LineTo(at(p.x, 2), at(p.y, 2));
        canvas.MoveTo(at(p.x, 2), at(p.y, -2));
        canvas.LineTo(at(p.x, -2), at(p.y, 2));
    }
}

void CurveByCanvas(TBitmap& bitmap, const std::vector<TPoint>& points, int32_t width)
{
    TCanvas& canvas = bitmap.Canvas();
    canvas.Pen = TPen{kGreen, width, psSolid};
    if (points.empty())
        return;
    canvas.MoveTo(points[0].x, points[0].y);
    for (const TPoint p : points)
        canvas.LineTo(p.x, p.y);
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

TEST(FringeMarks, CrossesAndCurvesPaintWhatTheCanvasPaintsAndReportIt)
{
    std::mt19937 random(7);
    TFringeMarks marks;
    for (int trial = 0; trial < 300; ++trial) {
        const int32_t width = 1 + int32_t(random() % 40), height = 1 + int32_t(random() % 30);
        const std::vector<TPoint> points = Walk(random, width, height);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << width << " x " << height);

        TBitmap painted(width, height), expected(width, height);
        TChangedArea area;
        painted.Watch(&area);
        marks.PaintCrosses(painted, points, clRed);
        marks.PaintCurve(painted, points, kGreen);
        CrossesByCanvas(expected, points);
        CurveByCanvas(expected, points, TFringeMarks::kCurveWidth);

        ASSERT_TRUE(SamePixels(painted, expected));
        ASSERT_TRUE(InsideArea(painted, area));
        EXPECT_EQ(painted.Canvas().PenPos, expected.Canvas().PenPos);
        EXPECT_EQ(painted.Canvas().Pen.Width, TFringeMarks::kCurveWidth);
        painted.Unwatch(&area);
    }
}

TEST(FringeMarks, NoPointsOrAnEmptyBitmapPaintNothing)
{
    TBitmap bitmap(8, 8);
    TChangedArea area;
    bitmap.Watch(&area);
    TFringeMarks marks;
    marks.PaintCrosses(bitmap, {}, clRed);
    marks.PaintCurve(bitmap, {}, kGreen);
    EXPECT_TRUE(area.IsEmpty());
    bitmap.Unwatch(&area);

    const std::vector<TPoint> points{{0, 0}, {1, 1}, {2, 1}, {3, 1}};
    for (const auto& [width, height] : {std::pair{5, 0}, std::pair{0, 5}, std::pair{0, 0}}) {
        TBitmap empty(width, height);
        marks.PaintCrosses(empty, points, clRed);
        marks.PaintCurve(empty, points, kGreen);
        EXPECT_EQ(empty.Canvas().PenPos, (TPoint{3, 1}));
    }
}

}  // namespace
