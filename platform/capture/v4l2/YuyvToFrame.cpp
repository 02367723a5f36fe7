// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/YuyvToFrame.h"

#include "platform/capture/FrameLayout.h"
#include "platform/capture/v4l2/YuyvRows.h"

#include <cstring>

bool YuyvToFrame(const uint8_t* data, size_t bytes, uint32_t bytesPerLine, TFrameSize size, uint8_t* frame)
{
    if (data == nullptr || frame == nullptr || FrameBytes(size) == 0)
        return false;
    // A row's packed bytes are 4 for each pair, with an odd width rounded up: width 5 needs 12.
    const size_t rowBytes = 4 * ((size_t(size.Width) + 1) / 2);
    const size_t line = bytesPerLine;
    if (line < rowBytes || bytes < line * size_t(size.Height - 1) + rowBytes)
        return false;
    const YuyvRows::TRow row = YuyvRows::Active().Row;
    const size_t pixelBytes = size_t(size.Width) * 3;
    const size_t stride = size_t(FrameStride(size.Width));
    for (int32_t y = 0; y < size.Height; ++y) {
        // Source rows come top first and frame rows bottom first, so row y goes to row height - 1
        // - y. The padding after each row's pixels is zeroed.
        uint8_t* out = frame + size_t(size.Height - 1 - y) * stride;
        row(data + size_t(y) * line, out, size.Width);
        std::memset(out + pixelBytes, 0, stride - pixelBytes);
    }
    return true;
}
