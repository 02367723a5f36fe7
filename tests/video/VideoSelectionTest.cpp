// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/video/VideoFormFixture.h"

#include <functional>

namespace {

// The overlay as '#' where a pixel differs from white and '.' where it is white.
std::vector<std::string> OverlayMask(TVideoImageForm& form)
{
    TCanvas& canvas = form.ImageControl->Canvas();
    std::vector<std::string> rows;
    for (int y = 0; y < form.ImageControl->Picture().Height(); ++y) {
        std::string row;
        for (int x = 0; x < form.ImageControl->Picture().Width(); ++x)
            row += canvas.Pixel(x, y) == clWhite ? '.' : '#';
        rows.push_back(row);
    }
    return rows;
}

bool OverlayIsWhite(TVideoImageForm& form)
{
    for (const std::string& row : OverlayMask(form))
        if (row.find('#') != std::string::npos)
            return false;
    return true;
}

class VideoSelection : public VideoFormFixture {
protected:
    void SetUp() override
    {
        VideoFormFixture::SetUp();
        form->FrameBitmap().SetSize(320, 240);
        form->UpdateLayout();
    }

    void Drag(int x1, int y1, int x2, int y2)
    {
        form->ImageControlMouseDown(form->ImageControl, Qt::LeftButton, {}, x1, y1);
        form->ImageControlMouseMove(form->ImageControl, {}, (x1 + x2) / 2, (y1 + y2) / 2);
        form->ImageControlMouseMove(form->ImageControl, {}, x2, y2);
        form->ImageControlMouseUp(form->ImageControl, Qt::LeftButton, {}, x2, y2);
    }

    void Escape()
    {
        char key = 27;
        form->FormKeyPress(form.get(), key);
    }
};

TEST_F(VideoSelection, ADragCommitsTheRectangleBetweenItsCornersClampedToTheFrame)
{
    struct Case {
        int x1, y1, x2, y2;
        TRect expected;
    };
    const Case cases[] = {
        {50, 40, 10, 90, TRect{10, 40, 50, 90}},
        {100, 100, 350, -30, TRect{100, 0, 320, 100}},
        {-1000000, 5, 2000000000, 7, TRect{0, 5, 320, 7}},
    };
    for (const Case& c : cases) {
        Drag(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(form->SelectionRect, c.expected);
        EXPECT_FALSE(form->Dragging);
    }
}

TEST_F(VideoSelection, TheCommittedOutlineStaysAndANewDragReplacesIt)
{
    Drag(10, 10, 20, 15);
    EXPECT_FALSE(OverlayIsWhite(*form));
    Drag(100, 100, 130, 140);
    form->ImageControl->Canvas().DrawFocusRect(TRect{100, 100, 130, 140});
    EXPECT_TRUE(OverlayIsWhite(*form)) << "only the new outline is on the overlay";
}

TEST_F(VideoSelection, AClickSelectsNothingAndLeavesNoOutline)
{
    Drag(30, 30, 60, 60);
    Drag(70, 80, 70, 80);
    EXPECT_EQ(form->SelectionRect, (TRect{70, 80, 70, 80}));
    EXPECT_TRUE(OverlayIsWhite(*form));
    TRect work;
    form->GetWorkRect(work);
    EXPECT_EQ(work, (TRect{0, 0, 320, 240}));
}

TEST_F(VideoSelection, EscapeCancelsTheDragAndRestoresTheEarlierOutline)
{
    Drag(10, 10, 50, 40);
    const std::vector<std::string> committed = OverlayMask(*form);
    form->ImageControlMouseDown(form->ImageControl, Qt::LeftButton, {}, 100, 100);
    form->ImageControlMouseMove(form->ImageControl, {}, 150, 160);
    Escape();
    EXPECT_FALSE(form->Dragging);
    EXPECT_EQ(form->SelectionRect, (TRect{10, 10, 50, 40}));
    EXPECT_EQ(OverlayMask(*form), committed);

    // Escape outside a drag and moves without a button do nothing.
    Escape();
    form->ImageControlMouseMove(form->ImageControl, {}, 5, 5);
    EXPECT_EQ(OverlayMask(*form), committed);
}

TEST_F(VideoSelection, ClearOverlayLeavesOnlyTheSelectionOutline)
{
    Drag(10, 10, 50, 40);
    const std::vector<std::string> outline = OverlayMask(*form);
    form->ImageControl->Canvas().Pen.Color = clRed;
    form->ImageControl->Canvas().MoveTo(0, 200);
    form->ImageControl->Canvas().LineTo(300, 200);
    form->ClearOverlay();
    EXPECT_EQ(OverlayMask(*form), outline);

    form->SelectionRect = TRect{};
    form->ClearOverlay();
    EXPECT_TRUE(OverlayIsWhite(*form));
}

// ClearOverlay wipes only what was drawn since the last wipe; the overlay must
// end up exactly as a wipe of everything would leave it.
TEST_F(VideoSelection, ClearOverlayLeavesWhatAWipeOfEverythingWould)
{
    const auto expected = [&](TColor fill) {
        TBitmap reference(form->ImageControl->Picture().Width(), form->ImageControl->Picture().Height());
        reference.Canvas().Brush.Color = fill;
        reference.Canvas().FillRect(reference.Canvas().ClipRect());
        if (!form->SelectionRect.IsEmpty())
            reference.Canvas().DrawFocusRect(form->SelectionRect);
        return std::vector<uint8_t>(reference.Bits(), reference.Bits() + reference.ByteCount());
    };
    const auto overlay = [&] {
        const TBitmap& bitmap = form->ImageControl->Picture();
        return std::vector<uint8_t>(bitmap.Bits(), bitmap.Bits() + bitmap.ByteCount());
    };
    TCanvas& canvas = form->ImageControl->Canvas();
    const auto cross = [&](int32_t x, int32_t y) {
        canvas.MoveTo(x - 2, y);
        canvas.LineTo(x + 3, y);
        canvas.MoveTo(x, y - 2);
        canvas.LineTo(x, y + 3);
    };
    // clang-format off
    const std::vector<std::function<void()>> rounds = {
        [&] { cross(0, 0); cross(319, 239); cross(160, 120); },
        [&] { form->SelectionRect = TRect{-20, 5, 400, 100}; cross(0, 239); },
        [&] { canvas.Pen.Width = 7; canvas.MoveTo(-10, 50); canvas.LineTo(330, 60); canvas.Pen.Width = 1; },
        [&] {
            for (int32_t i = 0; i < 60; ++i)  // more pieces than the area keeps apart
                cross(i * 5, (i * 37) % 240);
        },
        [&] { canvas.Font.SetHeight(20); canvas.TextOut(300, 230, "Wg"); },
        [&] { form->SelectionRect = TRect{}; canvas.SetPixel(0, 239, clRed); },  // the key pixel too
        [&] { form->FrameBitmap().SetSize(200, 100); form->UpdateLayout(); cross(199, 99); },
    };
    // clang-format on
    canvas.Pen.Color = clRed;
    for (size_t i = 0; i < rounds.size(); ++i) {
        rounds[i]();
        form->ClearOverlay();
        EXPECT_EQ(overlay(), expected(clWhite)) << "round " << i;
    }
    // Another brush colour wipes everything in it.
    cross(50, 50);
    canvas.Brush.Color = clYellow;
    form->ClearOverlay();
    EXPECT_EQ(overlay(), expected(clYellow));
}

}  // namespace
