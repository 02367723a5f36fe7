// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <linux/videodev2.h>

#include "platform/capture/TCaptureDevice.h"

#include <cstdint>
#include <optional>
#include <vector>

#ifndef V4L2_PIX_FMT_Y12P
#define V4L2_PIX_FMT_Y12P v4l2_fourcc('Y', '1', '2', 'P')  // 12-bit grey, MIPI RAW12 packed
#endif

// Grey and raw colour formats deeper than 8 bits, which the program unpacks itself
// so that they keep their depth: Y10, Y12, Y14 and Y16 (little-endian 16-bit
// samples, the data in the low bits), Y10P and Y12P (MIPI packed: the high bytes
// of 4 or 2 pixels, then a byte of their low bits), Y10BPACK (10-bit samples
// packed big-endian bit after bit), and 10- and 12-bit Bayer mosaics in 16-bit
// samples, demosaiced bilinearly.

struct TDeepFormat {
    int32_t Bits = 0;  // significant bits a sample; 16 for Y16, whose depth is unknown
    int32_t Channels = 0;  // of the unpacked frame: 1 grey, 3 red-green-blue
};

// Empty for any other format.
std::optional<TDeepFormat> DeepFormat(uint32_t pixelFormat);

// Unpacks one frame of `pix` (a deep format; rows `bytesperline` apart) into
// `samples`: Channels samples a pixel, top row first. False when the frame is
// shorter than its rows need, or too small to demosaic (below 2 x 2).
bool UnpackDeepFrame(const v4l2_pix_format& pix, const uint8_t* data, uint32_t size, std::vector<uint16_t>& samples);

// The bytes one row of `width` pixels of a deep format takes, packing included.
uint64_t DeepRowBytes(uint32_t pixelFormat, uint32_t width);

// Reduces unpacked samples (top row first) by the rule that maps 16-bit
// recordings to 8 bits, shifted right by `shift` and clipped at 255, straight
// into `frame` in the frame layout (FrameLayout.h: bottom-up, padding zero).
// False, writing nothing, when there are fewer samples than the size needs.
bool DeepToFrame(const std::vector<uint16_t>& samples, int32_t channels, int32_t shift, TFrameSize size,
                 uint8_t* frame);
