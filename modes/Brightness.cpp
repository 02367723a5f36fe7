// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/Brightness.h"

#include "platform/raster/TBitmap.h"

int32_t Brightness(const TBitmap& frame, int32_t x, int32_t y)
{
    if (x < 0 || x >= frame.Width())
        return kOutsideBrightness;
    // Rows are checked through ScanLine: a null row counts as outside.
    const uint8_t* row = frame.ScanLine(y);
    if (row == nullptr)
        return kOutsideBrightness;
    // Pixels are 3 bytes each. The offset is taken in 64 bits, so 3 * x cannot overflow.
    const uint8_t* pixel = row + 3 * int64_t(x);
    return int32_t(pixel[0]) + pixel[1] + pixel[2];
}
