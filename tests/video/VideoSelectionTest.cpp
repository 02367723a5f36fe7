#include "tests/video/VideoFormFixture.h"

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

}  // namespace
