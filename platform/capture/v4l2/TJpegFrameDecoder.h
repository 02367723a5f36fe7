// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"
#include "platform/capture/v4l2/TurboJpegHandle.h"

#include <cstddef>
#include <cstdint>

// Decodes a camera's JPEG frames (MJPEG) straight into the frame layout
// (FrameLayout.h): the decoder writes the rows bottom-up at the frame's stride,
// so no copy follows it. It uses libjpeg-turbo's exact integer DCT and its
// smooth (triangle) chroma upsampling, the decoder's defaults, so frames are
// the same bytes as a default libjpeg decode gives. Frames lacking Huffman
// tables, as many USB cameras send them, decode with the standard tables.
class TJpegFrameDecoder {
public:
    TJpegFrameDecoder();

    // Decodes `data` into `frame` (FrameBytes(size) bytes). False when it is no
    // JPEG picture of exactly `size` or is damaged beyond what a decoder
    // reads past; `frame` may then hold part of a picture.
    bool Decode(const uint8_t* data, size_t bytes, TFrameSize size, uint8_t* frame);

private:
    TurboJpegHandle handle_;
};
