// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/FrameLayout.h"

#include "platform/raster/ScanlineBytes.h"

#include <cstring>
#include <limits>

namespace {
constexpr int32_t kLargestSide = 32768;
}

int32_t FrameStride(int32_t width)
{
    return ScanlineBytes(width, 24, 32);
}

uint32_t FrameBytes(TFrameSize size)
{
    if (size.Width < 1 || size.Height < 1 || size.Width > kLargestSide || size.Height > kLargestSide)
        return 0;
    const int64_t bytes = int64_t(FrameStride(size.Width)) * size.Height;
    return bytes > std::numeric_limits<int32_t>::max() ? 0 : uint32_t(bytes);
}

void CopyTopDownToBottomUp(const uint8_t* bgrTopDown, TFrameSize size, uint8_t* frame)
{
    const size_t pixelBytes = size_t(size.Width) * 3;
    const size_t stride = size_t(FrameStride(size.Width));
    for (int32_t y = 0; y < size.Height; ++y) {
        uint8_t* row = frame + size_t(size.Height - 1 - y) * stride;
        std::memcpy(row, bgrTopDown + size_t(y) * pixelBytes, pixelBytes);
        std::memset(row + pixelBytes, 0, stride - pixelBytes);
    }
}
