// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"
#include "platform/capture/v4l2/TJpegPlaneDecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct TJpegSplit;

// Decodes a camera's JPEG frames (MJPEG) by libjpeg straight into the frame layout
// (FrameLayout.h): the decoder writes the rows bottom-up at the frame's stride,
// so no copy follows it. It uses libjpeg-turbo's exact integer DCT and its
// smooth (triangle) chroma upsampling, the decoder's defaults, so frames are
// the same bytes as a default libjpeg decode gives. Frames lacking Huffman
// tables, as many USB cameras send them, decode with the standard tables.
// Where vector kernels run, YCbCr frames (and halves) of 4:2:0 and 4:2:2
// chroma are upsampled and converted by the program's own kernel
// (TJpegPlaneDecoder), to the same bytes in one pass instead of libjpeg's two.
//
// A large frame with restart markers at the start of a row of MCUs near its
// middle decodes in two halves at once, the bottom one on a second thread
// (JpegRestartSplit.h), into the same bytes. Any other frame, or one whose
// halves do not decode cleanly, decodes whole on the calling thread.
class TJpegFrameDecoder {
public:
    // Decodes `data` into `frame` (FrameBytes(size) bytes). False when it is no
    // JPEG picture of exactly `size` or is damaged beyond what a decoder
    // reads past; `frame` may then hold part of a picture.
    bool Decode(const uint8_t* data, size_t bytes, TFrameSize size, uint8_t* frame);

    // Frames of at least this many pixels are split where they can be.
    static constexpr int64_t SplitPixels = 640 * 480;

private:
    bool DecodeHalves(const TJpegSplit& split, TFrameSize size, uint8_t* frame);
    // A picture of `size` into `rows` (3 * width bytes each), false when it
    // does not decode (or, with stopOnWarning, decodes with damage).
    static bool DecodeRows(TJpegPlaneDecoder& planes, const uint8_t* data, size_t bytes, TFrameSize size,
                           uint8_t* const* rows, bool stopOnWarning);

    TJpegPlaneDecoder planes_, bottomPlanes_;  // the second for a bottom half on its own thread
    // Where each half's rows go, and a row for each half's rows the frame
    // does not take.
    std::vector<uint8_t*> topRows_, bottomRows_;
    std::vector<uint8_t*> wholeRows_;  // the frame's rows, top one first
    std::vector<uint8_t> topSpare_, bottomSpare_;
};
