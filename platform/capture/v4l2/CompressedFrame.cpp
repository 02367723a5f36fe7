// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/CompressedFrame.h"

#include <linux/videodev2.h>

// A V4L2 JPEG frame counts whether the device calls it MJPEG or JPEG.
bool IsJpegFormat(uint32_t pixelFormat)
{
    return pixelFormat == V4L2_PIX_FMT_MJPEG || pixelFormat == V4L2_PIX_FMT_JPEG;
}

bool EndsWithJpegEnd(const uint8_t* data, uint32_t size)
{
    uint32_t end = size;
    // Trailing zero bytes are padding and are stepped over, so FF D9 00 00 still ends with the
    // marker; a frame of only zeros gives false.
    while (end > 0 && data[end - 1] == 0)
        --end;
    return end >= 2 && data[end - 2] == 0xFF && data[end - 1] == 0xD9;
}
