// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/ScanlineBytes.h"

int32_t ScanlineBytes(int32_t width, int32_t bitsPerPixel, int32_t alignment)
{
    // The format's arithmetic wraps at 32 bits; unsigned arithmetic gives the
    // same bits without signed overflow, and the narrowing is two's complement.
    const uint32_t roundUp = uint32_t(alignment) - 1u;
    const uint32_t bits = (uint32_t(width) * uint32_t(bitsPerPixel) + roundUp) & ~roundUp;
    return int32_t(bits) / 8;
}
