// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "platform/raster/TBitmap.h"
#include "platform/raster/TCanvas.h"
#include "platform/raster/TChangeBatch.h"
#include "platform/raster/TChangedArea.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

bool Inside(const TRect& r, int32_t x, int32_t y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

bool Covered(std::span<const TRect> rects, int32_t x, int32_t y)
{
    for (const TRect& r : rects)
        if (Inside(r, x, y))
            return true;
    return false;
}

struct DrawCase {
    const char* name;
    std::function<void(TCanvas&)> draw;
};

// Every pixel a drawing operation changes lies in the area it reports, to the
// watchers and to OnChange, and the area lies inside the bitmap.
TEST(ChangedArea, EveryDrawingReportsWhereItDrew)
{
    const std::vector<DrawCase> cases = {
        {"thin line", [](TCanvas& c) { c.MoveTo(3, 40); c.LineTo(70, 2); }},
        {"dashed line", [](TCanvas& c) { c.Pen.Style = psDash; c.MoveTo(0, 0); c.LineTo(79, 49); }},
        {"wide pen", [](TCanvas& c) { c.Pen.Width = 9; c.MoveTo(-3, 10); c.LineTo(40, 52); }},
        {"line from far away", [](TCanvas& c) { c.MoveTo(kMin, kMin); c.LineTo(kMax, kMax); }},
        {"fill", [](TCanvas& c) { c.Brush.Color = clRed; c.FillRect({-5, 20, 30, 200}); }},
        {"polygon", [](TCanvas& c) {
             c.Brush.Color = clBlue;
             c.Pen.Width = 3;
             const TPoint points[] = {{10, 10}, {60, 20}, {30, 45}, {-20, 30}};
             c.Polygon(points);
         }},
        {"focus outline", [](TCanvas& c) { c.DrawFocusRect({5, 6, 75, 44}); }},
        {"focus outline past the edges", [](TCanvas& c) { c.DrawFocusRect({-10, -10, 79, 50}); }},
        {"text", [](TCanvas& c) { c.Brush.Color = clYellow; c.Font.SetHeight(30); c.TextOut(50, 30, "Wgjy"); }},
        {"pixel", [](TCanvas& c) { c.SetPixel(79, 49, clRed); }},
    };
    for (const DrawCase& test : cases) {
        TBitmap bitmap(80, 50);
        TChangedArea watched;
        bitmap.Watch(&watched);
        std::vector<TRect> reported;
        bitmap.OnChange = [&] { reported.assign(bitmap.LastChange().begin(), bitmap.LastChange().end()); };
        const std::vector<uint8_t> before(bitmap.Bits(), bitmap.Bits() + bitmap.ByteCount());
        test.draw(bitmap.Canvas());
        int changed = 0;
        for (int32_t y = 0; y < 50; ++y)
            for (int32_t x = 0; x < 80; ++x) {
                const size_t at = size_t(49 - y) * size_t(bitmap.Stride()) + 3 * size_t(x);
                if (std::memcmp(before.data() + at, bitmap.Bits() + at, 3) == 0)
                    continue;
                ++changed;
                EXPECT_TRUE(Covered(reported, x, y)) << test.name << " at " << x << "," << y;
                EXPECT_TRUE(Covered(watched.Rects(), x, y)) << test.name << " at " << x << "," << y;
            }
        EXPECT_GT(changed, 0) << test.name;
        for (const TRect& r : reported)
            EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= 80 && r.Bottom <= 50 && !r.IsEmpty()) << test.name;
        bitmap.Unwatch(&watched);
    }
}

TEST(ChangedArea, AnOutlineIsFourThinSidesAndDrawingNothingReportsNothing)
{
    TBitmap bitmap(100, 100);
    TChangedArea watched;
    bitmap.Watch(&watched);
    bitmap.Canvas().DrawFocusRect({10, 20, 90, 80});
    int64_t area = 0;
    for (const TRect& r : watched.Rects())
        area += int64_t(r.Right - r.Left) * (r.Bottom - r.Top);
    EXPECT_LE(area, 2 * 80 + 2 * 60);

    watched.Clear();
    bitmap.Canvas().Brush.Style = bsClear;
    bitmap.Canvas().FillRect({0, 0, 100, 100});
    bitmap.Canvas().Pen.Style = psClear;
    bitmap.Canvas().LineTo(50, 50);
    bitmap.Canvas().MoveTo(5, 5);
    bitmap.Canvas().LineTo(5, 5);  // zero length: draws nothing, a point at most
    bitmap.Canvas().DrawFocusRect({3, 3, 3, 9});
    for (const TRect& r : watched.Rects())
        EXPECT_LE(int64_t(r.Right - r.Left) * (r.Bottom - r.Top), 1);

    bitmap.SetSize(120, 30);  // a new size changes everything
    EXPECT_TRUE(Covered(watched.Rects(), 0, 0) && Covered(watched.Rects(), 119, 29));
    bitmap.Unwatch(&watched);
}

// A watching area takes what its bitmap drew while it watched, whenever it
// looks, and neither it nor the bitmap outliving the other leaves a dangling
// watch.
TEST(ChangedArea, WatchersTakeWhatWasDrawnWhileTheyWatched)
{
    TChangedArea first, second;
    {
        TBitmap bitmap(100, 100);
        TCanvas& canvas = bitmap.Canvas();
        bitmap.Watch(&first);
        canvas.SetPixel(10, 10, clRed);
        bitmap.Watch(&second);
        canvas.SetPixel(50, 50, clRed);
        EXPECT_TRUE(Covered(first.Rects(), 10, 10) && Covered(first.Rects(), 50, 50));
        EXPECT_FALSE(Covered(second.Rects(), 10, 10));
        EXPECT_TRUE(Covered(second.Rects(), 50, 50));

        first.Clear();
        canvas.SetPixel(70, 70, clRed);
        bitmap.Unwatch(&first);
        canvas.SetPixel(90, 90, clRed);
        EXPECT_TRUE(Covered(first.Rects(), 70, 70));
        EXPECT_FALSE(Covered(first.Rects(), 50, 50) || Covered(first.Rects(), 90, 90));
        {
            TChangedArea brief;
            bitmap.Watch(&brief);
            canvas.SetPixel(1, 1, clRed);
        }
        canvas.SetPixel(2, 2, clRed);
    }
    EXPECT_TRUE(Covered(second.Rects(), 1, 1) && Covered(second.Rects(), 2, 2) && Covered(second.Rects(), 90, 90));
}

// However many rectangles come, the area stays a few and covers them all.
TEST(ChangedArea, ManyRectanglesMergeButStayCovered)
{
    TChangedArea area;
    std::vector<TRect> added;
    for (int32_t i = 0; i < 200; ++i) {
        const TRect r{(i * 37) % 500, (i * 91) % 300, (i * 37) % 500 + 1 + i % 7, (i * 91) % 300 + 2};
        area.Add(r);
        added.push_back(r);
    }
    area.Add(TRect{5, 5, 5, 9});  // empty: nothing
    EXPECT_LE(area.Rects().size(), TChangedArea::MaxRects);
    for (const TRect& r : added) {
        EXPECT_TRUE(Covered(area.Rects(), r.Left, r.Top));
        EXPECT_TRUE(Covered(area.Rects(), r.Right - 1, r.Bottom - 1));
    }
    area.Add(TRect{0, 0, 1000, 1000});
    EXPECT_EQ(area.Rects().size(), 1u);
    area.Clear();
    EXPECT_TRUE(area.IsEmpty());
}

}  // namespace

namespace {

// A batch tells its marks once at its end: as the box around them by default,
// or, with a larger limit, as rectangles that cover them without the space
// between two far-apart marks.
TEST(ChangedArea, ABatchTellsItsMarksOnceAsOneBoxOrAsSeveralRectangles)
{
    for (const size_t limit : {size_t(1), TChangedArea::MaxRects}) {
        SCOPED_TRACE(limit);
        TBitmap bitmap(100, 100);
        int notices = 0;
        bitmap.OnChange = [&] { ++notices; };
        {
            const TChangeBatch batch(bitmap, limit);
            bitmap.Canvas().SetPixel(1, 1, clRed);
            bitmap.Canvas().SetPixel(90, 90, clRed);
            EXPECT_EQ(notices, 0);
        }
        EXPECT_EQ(notices, 1);
        const std::span<const TRect> told = bitmap.LastChange();
        EXPECT_TRUE(Covered(told, 1, 1) && Covered(told, 90, 90));
        EXPECT_EQ(Covered(told, 50, 50), limit == 1);
    }
}

// Marks spread over a large picture reach OnChange as the batch kept them, one
// rectangle each up to MaxRects: not as a few, the last of which would be
// grown into a box over most of the picture.
TEST(ChangedArea, ABatchTellsAsManyRectanglesAsItKept)
{
    TBitmap bitmap(1000, 1000);
    std::vector<TRect> told;
    bitmap.OnChange = [&] { told.assign(bitmap.LastChange().begin(), bitmap.LastChange().end()); };
    constexpr int32_t kMarks = 12;
    static_assert(kMarks <= int32_t(TChangedArea::MaxRects));
    {
        const TChangeBatch batch(bitmap, TChangedArea::MaxRects);
        for (int32_t i = 0; i < kMarks; ++i)
            bitmap.Canvas().SetPixel(i * 80, (i * 37) % 1000, clRed);
    }
    EXPECT_EQ(told.size(), size_t(kMarks));
    for (int32_t i = 0; i < kMarks; ++i)
        EXPECT_TRUE(Covered(told, i * 80, (i * 37) % 1000)) << i;
    EXPECT_FALSE(Covered(told, 500, 500));
}

}  // namespace
