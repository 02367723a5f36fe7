// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "modes/Brightness.h"
#include "platform/raster/TBitmap.h"
#include "platform/raster/TCanvas.h"

#include <cstdint>

TEST(Brightness, SumsTheChannelsOfTheImagePixel)
{
    TBitmap frame(3, 2);
    uint8_t* pixel = frame.ScanLine(1) + 3 * 2;  // column 2, bottom row
    pixel[0] = 10;  // blue
    pixel[1] = 20;  // green
    pixel[2] = 200;  // red
    EXPECT_EQ(Brightness(frame, 2, 1), 230);
    EXPECT_EQ(Brightness(frame, 0, 0), 765);  // new bitmaps are white
}

TEST(Brightness, PositionsOutsideTheFrameCountAsWhite)
{
    TBitmap frame(2, 2);
    frame.Canvas().Pen.Color = clBlack;
    frame.Canvas().Brush.Color = clBlack;
    frame.Canvas().FillRect(TRect{0, 0, 2, 2});
    struct Case {
        int32_t x, y;
    };
    for (const Case c :
         {Case{-1, 0}, Case{2, 0}, Case{0, -1}, Case{0, 2}, Case{INT32_MIN, INT32_MAX}, Case{INT32_MAX, INT32_MIN}})
        EXPECT_EQ(Brightness(frame, c.x, c.y), 765) << c.x << ", " << c.y;
    EXPECT_EQ(Brightness(frame, 1, 1), 0);

    TBitmap empty;
    EXPECT_EQ(Brightness(empty, 0, 0), 765);
}
