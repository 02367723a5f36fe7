// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/video/VideoFormFixture.h"

namespace {

QRect Bounds(const QWidget* widget)
{
    return widget->isHidden() ? QRect() : widget->geometry();
}

using VideoLayout = VideoFormFixture;

TEST_F(VideoLayout, PlacesFrameStripAndPanelBySettings)
{
    struct Case {
        const char* showIntens;
        const char* showRight;
        QRect strip, panel;
        QSize window;
    };
    const Case cases[] = {
        {"1", "1", QRect(0, 245, 320, 75), QRect(320, 0, 320, 320), QSize(640, 320)},
        {"0", "1", QRect(), QRect(320, 0, 320, 240), QSize(640, 240)},
        {"1", "0", QRect(0, 245, 320, 75), QRect(), QSize(320, 320)},
        {"0", "0", QRect(), QRect(), QSize(320, 240)},
    };
    form->FrameBitmap().SetSize(320, 240);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.showIntens) + c.showRight);
        WriteIniString("General", "ShowIntens", c.showIntens);
        WriteIniString("General", "ShowRight", c.showRight);
        form->UpdateLayout();
        EXPECT_EQ(form->ImageData->geometry(), QRect(0, 0, 320, 240));
        EXPECT_EQ(form->ImageControl->geometry(), QRect(0, 0, 320, 240));
        EXPECT_EQ(form->ImageControl->Picture().Width(), 320);
        EXPECT_EQ(form->ImageControl->Picture().Height(), 240);
        EXPECT_EQ(Bounds(form->PaintBoxBottom), c.strip);
        EXPECT_EQ(Bounds(form->PanelRight), c.panel);
        EXPECT_EQ(form->size(), c.window);
    }
}

TEST_F(VideoLayout, DefaultsShowThePanelAndHideTheStrip)
{
    form->FrameBitmap().SetSize(40, 30);
    form->UpdateLayout();
    EXPECT_TRUE(form->PaintBoxBottom->isHidden());
    EXPECT_EQ(Bounds(form->PanelRight), QRect(40, 0, 40, 30));
}

TEST_F(VideoLayout, AFrameTooLowForAStripGivesItNoHeight)
{
    WriteIniString("General", "ShowIntens", "1");
    form->FrameBitmap().SetSize(50, 17);
    form->UpdateLayout();
    EXPECT_EQ(form->PaintBoxBottom->height(), 0);
    EXPECT_EQ(Bounds(form->PanelRight), QRect(50, 0, 50, 17 + 17 / 3));
}

TEST_F(VideoLayout, AHiddenPanelKeepsTheBoundsItWouldHave)
{
    WriteIniString("General", "ShowIntens", "1");
    WriteIniString("General", "ShowRight", "0");
    form->FrameBitmap().SetSize(320, 240);
    form->UpdateLayout();
    EXPECT_TRUE(form->PanelRight->isHidden());
    EXPECT_EQ(form->PanelRight->geometry(), QRect(320, 0, 320, 320));
    EXPECT_EQ(form->size(), QSize(320, 320));
}

}  // namespace
