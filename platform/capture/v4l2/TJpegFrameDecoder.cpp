// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/TJpegFrameDecoder.h"

#include "platform/capture/FrameLayout.h"

#include <climits>
#include <cstring>

namespace {
// Bottom-up rows; no other flag: the accurate DCT and smooth upsampling.
constexpr int kDecodeFlags = TJFLAG_BOTTOMUP;

void ClearPadding(TFrameSize size, uint8_t* frame)
{
    const size_t pixelBytes = size_t(size.Width) * 3;
    const size_t stride = size_t(FrameStride(size.Width));
    if (stride == pixelBytes)
        return;
    for (int32_t y = 0; y < size.Height; ++y)
        std::memset(frame + size_t(y) * stride + pixelBytes, 0, stride - pixelBytes);
}
}  // namespace

TJpegFrameDecoder::TJpegFrameDecoder() : handle_(tjInitDecompress()) {}

bool TJpegFrameDecoder::Decode(const uint8_t* data, size_t bytes, TFrameSize size, uint8_t* frame)
{
    if (!handle_ || bytes == 0 || bytes > ULONG_MAX || FrameBytes(size) == 0)
        return false;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle_.get(), data, static_cast<unsigned long>(bytes), &width, &height, &subsampling,
                            &colourspace) != 0 ||
        width != size.Width || height != size.Height)
        return false;
    // A warning (corrupt data the decoder read past) still leaves a whole picture.
    if (tjDecompress2(handle_.get(), data, static_cast<unsigned long>(bytes), frame, width, FrameStride(width), height,
                      TJPF_BGR, kDecodeFlags) != 0 &&
        tjGetErrorCode(handle_.get()) != TJERR_WARNING)
        return false;
    ClearPadding(size, frame);
    return true;
}
