// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <vector>

#include "platform/raster/TTrackRaster.h"
#include "tests/platform/raster/PixelCompare.h"

namespace {

constexpr TColor kRed(255, 0, 0);

// The trajectory drawn by the canvas: move to the first point, line to every point.
void DrawByCanvas(TBitmap& bitmap, std::span<const TPoint> track)
{
    TCanvas& canvas = bitmap.Canvas();
    canvas.Pen.Color = kRed;
    canvas.MoveTo(track.front().x, track.front().y);
    for (const TPoint& p : track)
        canvas.LineTo(p.x, p.y);
}

TEST(TrackRaster, EveryLineFromAPointPaintsWhatTheCanvasPaints)
{
    for (const TPoint start : {TPoint{10, 8}, TPoint{0, 0}, TPoint{20, 16}, TPoint{-2, 5}, TPoint{30, -40}}) {
        for (int32_t y = -3; y < 20; ++y) {
            for (int32_t x = -3; x < 24; ++x) {
                const std::vector<TPoint> track{start, {x, y}};
                TBitmap raster(21, 17), canvas(21, 17);
                TTrackRaster().Paint(raster, track, kRed);
                DrawByCanvas(canvas, track);
                ASSERT_TRUE(SamePixels(raster, canvas)) << start.x << "," << start.y << " to " << x << "," << y;
            }
        }
    }
}

TEST(TrackRaster, AGrowingWalkInAndOutOfTheBitmapAndAFreshStart)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int32_t> step(-30, 30);
    std::vector<TPoint> walk{{30, 20}};
    while (walk.size() < 3000)
        walk.push_back({std::clamp(walk.back().x + step(random), -50, 110),
                        std::clamp(walk.back().y + step(random), -50, 90)});

    TTrackRaster raster;
    TBitmap painted(61, 41);
    struct Stage {
        size_t points;
        int32_t width, height;
    };
    // Growing, then one point; shorter again; then the bitmap changes its size.
    for (const Stage s : {Stage{1, 61, 41}, Stage{2, 61, 41}, Stage{700, 61, 41}, Stage{701, 61, 41},
                          Stage{3000, 61, 41}, Stage{40, 61, 41}, Stage{41, 33, 70}, Stage{3000, 33, 70}}) {
        SCOPED_TRACE(s.points);
        const std::span<const TPoint> track(walk.data(), s.points);
        painted.SetSize(s.width, s.height);
        painted.Canvas().FillRect(painted.Canvas().ClipRect());
        raster.Paint(painted, track, kRed);
        TBitmap expected(s.width, s.height);
        DrawByCanvas(expected, track);
        ASSERT_TRUE(SamePixels(painted, expected));
    }
}

}  // namespace
