// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/raster/TBitmap.h"
#include "platform/raster/TCanvas.h"

// Whether two bitmaps of one size hold the same pixels.
inline bool SamePixels(TBitmap& a, TBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x)
            if (a.Canvas().Pixel(x, y) != b.Canvas().Pixel(x, y))
                return false;
    return true;
}
