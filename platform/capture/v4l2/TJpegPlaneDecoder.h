// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes a YCbCr JPEG picture with 4:2:0 or 4:2:2 chroma (what cameras send)
// by libjpeg only as far as its Y, Cb and Cr samples, a row of MCUs at a time,
// and turns each row of MCUs into BGR rows by the JpegYccRows kernels while its
// samples are in cache: one pass over the pixels for the upsampling and colour
// conversion libjpeg makes in two. The bytes are the same as libjpeg's decode
// with its defaults gives.
class TJpegPlaneDecoder {
public:
    enum class TResult {
        Decoded,  // every row is written (damage the decoder read past included)
        Failed,  // damage beyond that, or any with stopOnWarning: rows may hold part of a picture
        Declined  // another kind of picture, or another size: no row is touched
    };

    // Decodes a picture of `size` into `rows`, 3 * width bytes of BGR each,
    // picture row y into rows[y]; rows may share a buffer where they are not
    // wanted.
    TResult Decode(const uint8_t* data, size_t bytes, TFrameSize size, uint8_t* const* rows, bool stopOnWarning);

private:
    // One plane of samples for two rows of MCUs, reused from frame to frame.
    struct TPlane {
        std::vector<uint8_t> Samples;
        std::vector<uint8_t*> Rows;
        size_t Stride = 0;
        void Resize(size_t stride, size_t rows);
    };
    TPlane planes_[3];
};
