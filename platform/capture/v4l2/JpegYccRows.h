// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

// One output row of a JPEG picture whose chroma is halved horizontally (4:2:2)
// or both ways (4:2:0), from its decoded Y, Cb and Cr samples to 24-bit BGR,
// once per instruction set; TJpegPlaneDecoder picks one. The result is the
// same bytes as libjpeg's decoder gives with its defaults: its smooth
// ("fancy") chroma upsampling and its YCbCr to RGB conversion.
//
// Upsampling (the triangle filter of libjpeg's jdsample.c), for each chroma
// plane: the column sums s[i] = 3 * near[i] + far[i], where `near` is the
// chroma row of the output row and `far` the chroma row next to it on the
// output row's side (4:2:0; the same row as `near` for 4:2:2). Output pixel
// 2i then takes (3 s[i] + s[i - 1] + Left) >> 4 and pixel 2i + 1
// (3 s[i] + s[i + 1] + Right) >> 4, the sums beyond either end of the row
// being those of its end. The biases are 8 and 7 for 4:2:0, and 4 and 8 for
// 4:2:2, which give libjpeg's (3 c + c' + 1) >> 2 and (3 c + c' + 2) >> 2 there.
//
// Colour (libjpeg's jdcolor.c, JFIF full range, 16 fraction bits), with
// b = Cb - 128, r = Cr - 128 and clip() keeping 0 .. 255:
//   blue  = clip(Y + ((116130 b + 32768) >> 16))
//   green = clip(Y + ((-22554 b - 46802 r + 32768) >> 16))
//   red   = clip(Y + ((91881 r + 32768) >> 16))
// with right shifts rounding down.
namespace JpegYccRows {

// The chroma of one output row.
struct TChroma {
    const uint8_t* CbNear;
    const uint8_t* CbFar;
    const uint8_t* CrNear;
    const uint8_t* CrFar;
    int32_t Width;  // chroma samples in the row, at least 1
    uint16_t Left, Right;
};

// Writes the 3 * width bytes of `width` pixels (width <= 2 * chroma.Width).
using TRow = void (*)(const uint8_t* luma, const TChroma& chroma, uint8_t* bgr, int32_t width);

struct TKernels {
    TRow Row;
};

// The upsampling biases of the two subsamplings.
inline constexpr uint16_t kHalvedBothWaysLeft = 8, kHalvedBothWaysRight = 7;
inline constexpr uint16_t kHalvedAcrossLeft = 4, kHalvedAcrossRight = 8;

extern const TKernels PortableKernels;
#if defined(__x86_64__) || defined(__i386__)
extern const TKernels Avx2Kernels;
extern const TKernels Avx512VlKernels;
#endif

// The plain per-pixel loop: the reference the others must match.
void RowPortable(const uint8_t* luma, const TChroma& chroma, uint8_t* bgr, int32_t width);
// Pixels first .. last - 1 of the row by the plain loop.
void PixelsPortable(const uint8_t* luma, const TChroma& chroma, uint8_t* bgr, int32_t first, int32_t last);

// The kernels of the instruction set in use.
const TKernels& Active();
// Whether the kernels in use are vector ones.
bool ActiveIsVector();

}  // namespace JpegYccRows
