// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/controls/MessageBox.h"
#include "platform/controls/TPaintBox.h"

namespace {

TEST(TPaintBox, EachRepaintClearsToColorAndRunsOnPaint)
{
    TPaintBox box;
    box.resize(6, 4);
    box.SetColor(clYellow);
    int paints = 0;
    // OnPaint finds the bitmap already cleared to the yellow Color, and what it draws reaches the
    // grabbed image.
    box.OnPaint = [&](TPaintBox* sender) {
        ++paints;
        EXPECT_EQ(sender, &box);
        EXPECT_EQ(sender->Canvas().Pixel(2, 2), clYellow);
        sender->Canvas().SetPixel(5, 3, clRed);
    };
    const QImage shown = box.grab().toImage();
    // One grab causes exactly one paint.
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(shown.pixelColor(5, 3), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(255, 255, 0));
    // The bitmap takes the box's 6x4 size.
    EXPECT_EQ(box.Bitmap().Width(), 6);
    EXPECT_EQ(box.Bitmap().Height(), 4);
}

TEST(TPaintBox, AnErrorInOnPaintEndsThePaintAndIsShownAfterIt)
{
    std::vector<std::string> shown;
    // The sink checks that a paint error is shown with the Error icon.
    const TMessageSink previous = SetMessageSink([&](const std::string& text, TMessageIcon icon) {
        EXPECT_EQ(icon, TMessageIcon::Error);
        shown.push_back(text);
    });
    TPaintBox box;
    box.resize(3, 3);
    box.OnPaint = [](TPaintBox*) { throw std::runtime_error("Index out of bounds: 7"); };
    // OnPaint throws while the grab paints, which ends that paint.
    box.grab();
    // The message is not shown during the paint itself; it waits for the event loop.
    EXPECT_TRUE(shown.empty());
    // Running the pending events shows the message once.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, std::vector<std::string>{"Index out of bounds: 7"});
    SetMessageSink(previous);
}

}  // namespace
