// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

// One row of packed YUYV 4:2:2 (Y0 U Y1 V for each pair of pixels) into 24-bit
// BGR, once per instruction set; YuyvToFrame picks one. The colour rule, in
// integers with right shifts rounding down, for each pixel of luma y and its
// pair's u and v (du = u - 128, dv = v - 128):
//   blue  = clip(y + ((129 * du) >> 6))
//   green = clip(y - ((3 * du + 6 * dv) >> 3))
//   red   = clip(y + ((3 * dv) >> 1))
// clip() keeps 0 .. 255. It is the full-range approximation camera drivers'
// userspace converters use, so frames are the same bytes as before.
// Each kernel reads the 4 * ((width + 1) / 2) bytes of the pairs of `width`
// pixels and writes 3 * width bytes; an odd last pixel takes its pair's colour.
namespace YuyvRows {

using TRow = void (*)(const uint8_t* yuyv, uint8_t* bgr, int32_t width);

struct TKernels {
    TRow Row;
};

extern const TKernels PortableKernels;
#if defined(__x86_64__) || defined(__i386__)
extern const TKernels Ssse3Kernels;
#endif

// The plain per-pixel loop: the reference the others must match.
void RowPortable(const uint8_t* yuyv, uint8_t* bgr, int32_t width);

// The kernels of the instruction set in use.
const TKernels& Active();

}  // namespace YuyvRows
