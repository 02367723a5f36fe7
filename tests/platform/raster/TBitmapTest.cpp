// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <stdexcept>

#include "RasterPictures.h"
#include "platform/raster/ScanlineBytes.h"
#include "platform/raster/TBitmap.h"
#include "platform/raster/TCanvas.h"

namespace {

TEST(TBitmap, StoresRowsBottomUpInBlueGreenRedOrder)
{
    TBitmap bitmap(5, 3);
    EXPECT_EQ(bitmap.Stride(), ScanlineBytes(5, 24, 32));
    EXPECT_EQ(bitmap.Stride(), 16);
    EXPECT_EQ(bitmap.ByteCount(), 48);
    for (int i = 0; i < bitmap.ByteCount(); ++i)
        ASSERT_EQ(bitmap.Bits()[i], 0xFF) << "new bitmaps are white, byte " << i;

    bitmap.Canvas().SetPixel(1, 0, TColor(10, 20, 30));
    const uint8_t* topRow = bitmap.Bits() + 2 * bitmap.Stride();
    EXPECT_EQ(bitmap.ScanLine(0), topRow);
    EXPECT_EQ(bitmap.ScanLine(2), bitmap.Bits());
    EXPECT_EQ(topRow[3], 30);
    EXPECT_EQ(topRow[4], 20);
    EXPECT_EQ(topRow[5], 10);
    EXPECT_EQ(bitmap.Canvas().Pixel(1, 0), TColor(10, 20, 30));
    EXPECT_EQ(bitmap.ScanLine(-1), nullptr);
    EXPECT_EQ(bitmap.ScanLine(3), nullptr);
}

TEST(TBitmap, ResizingKeepsTheTopLeftAndWhitensNewPixels)
{
    TBitmap bitmap(4, 3);
    TCanvas& canvas = bitmap.Canvas();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            canvas.SetPixel(x, y, TColor(uint8_t(x), uint8_t(y), 7));

    bitmap.SetSize(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(canvas.Pixel(x, y), x < 4 && y < 3 ? TColor(uint8_t(x), uint8_t(y), 7) : clWhite)
                << x << "," << y;

    bitmap.SetSize(2, 2);
    EXPECT_EQ(bitmap.Stride(), 8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(canvas.Pixel(x, y), TColor(uint8_t(x), uint8_t(y), 7));
}

TEST(TBitmap, ReallocatesAndNotifiesOnlyWhenTheSizeChanges)
{
    TBitmap bitmap(3, 3);
    int changes = 0;
    bitmap.OnChange = [&] { ++changes; };
    const uint8_t* block = bitmap.Bits();
    bitmap.SetSize(3, 3);
    bitmap.SetWidth(3);
    EXPECT_EQ(bitmap.Bits(), block);
    EXPECT_EQ(changes, 0);
    bitmap.SetHeight(4);
    EXPECT_EQ(changes, 1);
}

TEST(TBitmap, NegativeSizesAreEmptyAndOversizedOnesThrow)
{
    TBitmap bitmap(-5, 7);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 7);
    EXPECT_EQ(bitmap.Bits(), nullptr);
    bitmap.SetSize(3, -1);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_EQ(bitmap.ByteCount(), 0);

    bitmap.SetSize(2, 2);
    EXPECT_THROW(bitmap.SetSize(50000, 50000), std::runtime_error);
    EXPECT_THROW(bitmap.SetSize(std::numeric_limits<int32_t>::max(), 1), std::runtime_error);
    EXPECT_THROW(bitmap.SetSize(1, std::numeric_limits<int32_t>::max()), std::runtime_error);
    EXPECT_EQ(bitmap.Width(), 2) << "a failed resize leaves the bitmap as it was";
    EXPECT_EQ(bitmap.Height(), 2);
}

TEST(TCanvas, ReadsOutsideGiveInvalidAndWritesOutsideDoNothing)
{
    TBitmap bitmap(3, 2);
    TCanvas& canvas = bitmap.Canvas();
    const TPoint outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 1}};
    for (const TPoint p : outside) {
        EXPECT_EQ(canvas.Pixel(p.x, p.y), clInvalid);
        canvas.SetPixel(p.x, p.y, clBlack);
    }
    EXPECT_EQ(PixelsOf(bitmap, clWhite).size(), 6u);
    EXPECT_EQ(canvas.ClipRect(), (TRect{0, 0, 3, 2}));

    TBitmap empty;
    EXPECT_EQ(empty.Canvas().Pixel(0, 0), clInvalid);
    empty.Canvas().SetPixel(0, 0, clBlack);
}

}  // namespace
