// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/video/VideoFormFixture.h"

#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "modes/SearchKlinUnit.h"

namespace {

// The colour expected for the curve through the found points. The crosses on the points are clRed,
// and where a curve pixel falls on a cross, green is expected.
constexpr TColor kGreen{0, 128, 0};

using TMarks = std::map<std::pair<int32_t, int32_t>, TColor>;

// The red pixels of the cross at (x, y): two diagonal strokes of four.
void AddCross(TMarks& marks, int32_t x, int32_t y)
{
    // With i from -2 to 1, each stroke is four pixels, and both strokes pass through (x, y), so a
    // cross has seven distinct pixels. For (10, 12) they are (8, 10), (9, 11), (10, 12), (11, 13),
    // (12, 10), (11, 11) and (9, 13).
    for (int32_t i = -2; i < 2; ++i) {
        marks[{x + i, y + i}] = clRed;
        marks[{x - i, y + i}] = clRed;
    }
}

class SearchKlin : public VideoFormFixture {
protected:
    // A white frame of the given size, laid out, with its overlay cleared.
    void NewFrame(int32_t width, int32_t height)
    {
        // The layout is updated before the overlay is cleared, so the wipe acts on the overlay as
        // laid out for the new frame size.
        form->FrameBitmap().SetSize(width, height);
        TCanvas& canvas = form->FrameBitmap().Canvas();
        canvas.Brush.Color = clWhite;
        canvas.FillRect(canvas.ClipRect());
        form->UpdateLayout();
        form->ClearOverlay();
    }

    // A value of 0 makes the pixel black, the darkest a column can hold, and 255 puts the white
    // background back.
    void Grey(int32_t x, int32_t y, uint8_t value)
    {
        form->FrameBitmap().Canvas().SetPixel(x, y, TColor(value, value, value));
    }

    // What the overlay holds, pixel by pixel.
    std::vector<TColor> Overlay() const
    {
        const TCanvas& canvas = form->ImageControl->Canvas();
        // Pixels are read row by row, so pixel (x, y) sits at index y * width + x, which is the
        // order ExpectStep uses to read the cleared copy.
        std::vector<TColor> pixels;
        for (int32_t y = 0; y < form->ImageControl->Picture().Height(); ++y)
            for (int32_t x = 0; x < form->ImageControl->Picture().Width(); ++x)
                pixels.push_back(canvas.Pixel(x, y));
        return pixels;
    }

    // Runs one step as a frame does and checks that the overlay is the
    // cleared one (with the selection's outline) except for the marks.
    void ExpectStep(const TMarks& marks)
    {
        // Clearing first and keeping a copy makes the expectation independent of marks left by
        // earlier steps: only the pixels named in marks may differ from this copy.
        form->ClearOverlay();
        const std::vector<TColor> cleared = Overlay();
        ASSERT_TRUE(form->OnFrame);
        form->OnFrame(form.get(), form.get());
        const TCanvas& canvas = form->ImageControl->Canvas();
        const int32_t width = form->ImageControl->Picture().Width();
        int mismatches = 0;
        for (int32_t y = 0; y < form->ImageControl->Picture().Height(); ++y)
            for (int32_t x = 0; x < width; ++x) {
                const auto mark = marks.find({x, y});
                const TColor want = mark != marks.end() ? mark->second : cleared[size_t(y * width + x)];
                // Every mismatch is counted, but only the first ten are reported, so a badly wrong
                // overlay does not flood the output.
                if (canvas.Pixel(x, y).Value != want.Value && ++mismatches <= 10)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << canvas.Pixel(x, y).Value
                                  << " instead of " << want.Value;
            }
    }
};

TEST_F(SearchKlin, HooksTheFrameDrawsNothingBeforeAFrameAndLeavesItsMarks)
{
    NewFrame(40, 30);
    Grey(10, 12, 0);
    form->SelectionRect = TRect{10, 1, 23, 30};
    form->ImageControl->Canvas().SetPixel(1, 1, clBlue);  // something on the overlay already
    const std::vector<TColor> before = Overlay();
    // Construction alone must hook OnFrame and leave the overlay exactly as it was, the blue pixel
    // included.
    auto mode = std::make_unique<TSearchKlin>(form.get());
    EXPECT_EQ(mode->ImageForm, form.get());
    EXPECT_TRUE(form->OnFrame);
    EXPECT_EQ(Overlay(), before);

    form->OnFrame(form.get(), form.get());
    const std::vector<TColor> after = Overlay();
    EXPECT_EQ(form->ImageControl->Canvas().Pixel(10, 12), clRed);
    // The step wipes the overlay before drawing, so the mark made from outside is gone, while the
    // black pixel in column 10 is marked.
    EXPECT_EQ(form->ImageControl->Canvas().Pixel(1, 1), clWhite);
    mode.reset();
    EXPECT_FALSE(form->OnFrame);
    EXPECT_EQ(Overlay(), after);
}

TEST_F(SearchKlin, OnePointIsACrossWithoutACurveAndTheNextFrameWipesIt)
{
    NewFrame(40, 30);
    TSearchKlin mode(form.get());
    form->SelectionRect = TRect{10, 1, 23, 30};  // column 10 only
    Grey(10, 12, 0);
    TMarks marks;
    AddCross(marks, 10, 12);
    ExpectStep(marks);

    // The old black pixel turns white again and a new one lies in row 25. The expected marks hold
    // only the new cross, so anything left of the first cross fails the check.
    Grey(10, 12, 255);
    Grey(10, 25, 0);
    marks.clear();
    AddCross(marks, 10, 25);
    ExpectStep(marks);
}

TEST_F(SearchKlin, AUniformRectangleGivesTheCurveAlongItsTopRowOrNothingAtRowZero)
{
    NewFrame(60, 40);
    TSearchKlin mode(form.get());
    // In a uniform white frame every pixel of a column ties, and the point taken is the
    // selection's top row. At row 0 no point is kept, so no marks are expected.
    for (const int32_t top : {8, 0}) {
        SCOPED_TRACE(top);
        form->SelectionRect = TRect{5, top, 40, 30};  // columns 5 .. 27
        TMarks marks;
        if (top > 0) {
            // The green curve is assigned after the crosses, so on rows top and top + 1, green
            // replaces the red the crosses put there.
            for (int32_t x = 5; x <= 27; ++x)
                AddCross(marks, x, top);
            // The curve, two pixels wide, ends at the last point.
            for (int32_t x = 5; x <= 27; ++x)
                marks[{x, top}] = marks[{x, top + 1}] = kGreen;
        }
        ExpectStep(marks);
    }
}

TEST_F(SearchKlin, TheCurveOfTwoPointsPassesThroughBoth)
{
    NewFrame(40, 40);
    TSearchKlin mode(form.get());
    form->SelectionRect = TRect{3, 0, 17, 40};  // columns 3 and 4
    Grey(3, 20, 0);
    Grey(4, 27, 0);
    form->OnFrame(form.get(), form.get());
    const TCanvas& overlay = form->ImageControl->Canvas();
    EXPECT_EQ(overlay.Pixel(3, 20), kGreen);
    EXPECT_EQ(overlay.Pixel(4, 27), kGreen);
    EXPECT_NE(overlay.Pixel(3, 19), kGreen);  // the selection's outline may pass there
    EXPECT_NE(overlay.Pixel(4, 28), kGreen);
    // Each of these lies on the first stroke of a cross, one pixel from its centre: (3, 20) gives
    // (2, 19) and (4, 27) gives (5, 28). They sit beside the curve rather than on it.
    EXPECT_EQ(overlay.Pixel(2, 19), clRed);  // the crosses under the curve
    EXPECT_EQ(overlay.Pixel(5, 28), clRed);
}

TEST_F(SearchKlin, SelectionsOutsideTheFrameMarkOnlyWhatLiesOnTheOverlay)
{
    // The rectangles at the limits of int32_t check that a selection far outside the frame, where
    // coordinates cannot grow further, yields no mark at all.
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* name;
        TRect selection;
        TMarks marks;
    };
    // Columns -3 .. -1 are white: points in row 4, crosses cut at the edge.
    const Case cases[] = {
        {"partly outside", {-3, 4, 12, 20}, {{{0, 2}, clRed}, {{1, 2}, clRed}, {{0, 3}, clRed}, {{0, 5}, clRed}}},
        {"wholly outside", {100, 100, 130, 120}, {}},
        {"far outside", {kMax - 20, kMax - 30, kMax, kMax}, {}},
        {"far outside, negative", {kMin, kMin + 2, kMin + 20, kMin + 9}, {}},
    };
    NewFrame(20, 20);
    TSearchKlin mode(form.get());
    // One mode runs every case. In the first, crosses at (-3, 4), (-2, 4) and (-1, 4) leave only
    // four pixels on the overlay. For example, (0, 5) comes from the first stroke of (-1, 4), and
    // (0, 2) from the second stroke of (-2, 4).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->SelectionRect = c.selection;
        ExpectStep(c.marks);
    }
}

TEST_F(SearchKlin, AOneByOneFrameYieldsNothing)
{
    // One black pixel in a 1 x 1 frame still gives no point, so the step must leave the overlay as
    // cleared.
    NewFrame(1, 1);
    Grey(0, 0, 0);
    TSearchKlin mode(form.get());
    ExpectStep({});
}

}  // namespace
