// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

#include "video/TimeAveragePlan.h"

// The frame kernels once per instruction set, each set's in a table that
// FrameKernels.cpp picks from once a call, after checking the arguments. Every
// function here takes valid arguments only:
// `rows` whole rows of 3 * width pixel bytes each, stride >= 3 * width.
//
// The smoothing (passes >= 1) reads row r at from + r * fromStride and writes
// it at to + r * toStride: the same rows, or others that do not overlap them;
// only the 3 * width pixel bytes of a row are read and written.
// The vector smoothing works on blocks of as many rows as a
// register has bytes, its lanes: it transposes a block into one register per
// byte column, runs the passes along the columns and transposes back. It takes
// room for the columns of one block, lanes * ColumnCount(3 * width) bytes, and a
// spare row of 3 * width bytes that stands in for the rows missing from the
// last block.

namespace FrameKernelsIsa {

constexpr size_t ColumnCount(size_t rowBytes)
{
    return (rowBytes + 31) / 32 * 32;
}

struct TFrameKernels {
    // Rows a block of the vector smoothing holds; 0 where the set smooths with
    // SmoothRowsPortable, which takes no room.
    size_t SmoothLanes;
    void (*SmoothRows)(const uint8_t* from, ptrdiff_t fromStride, uint8_t* to, ptrdiff_t toStride, int32_t width,
                       size_t rows, int32_t passes, uint8_t* columns, uint8_t* spareRow);
    // Except in Portable, for plan.Vectorised() only.
    void (*Blend)(const uint8_t* newFrame, const uint8_t* oldFrame, size_t count, const TTimeAveragePlan& plan,
                  uint8_t* out);
    void (*RowIntensity)(const uint8_t* row, int32_t width, double* profile);
    void (*AddRowIntensities)(const uint8_t* bits, int32_t width, int32_t rows, int32_t stride, double* profile);
};

extern const TFrameKernels PortableKernels;
#if defined(__x86_64__) || defined(__i386__)
extern const TFrameKernels Ssse3Kernels;  // the profiles portable
extern const TFrameKernels Avx2Kernels;  // also needs FMA
extern const TFrameKernels Avx512VlKernels;  // the AVX2 kernels but the smoothing
#endif

void SmoothRowsPortable(const uint8_t* from, ptrdiff_t fromStride, uint8_t* to, ptrdiff_t toStride, int32_t width,
                        size_t rows, int32_t passes);
// The time average of newFrame and oldFrame into out, which may be either of
// them: each byte is read before it is written.
void BlendPortable(const uint8_t* newFrame, const uint8_t* oldFrame, size_t count, const TTimeAveragePlan& plan,
                   uint8_t* out);
void RowIntensityPortable(const uint8_t* row, int32_t width, double* profile);
// Adds the brightness of each of `rows` rows to profile[0 .. width - 1], row
// after row.
void AddRowIntensitiesPortable(const uint8_t* bits, int32_t width, int32_t rows, int32_t stride, double* profile);

#if defined(__x86_64__) || defined(__i386__)
constexpr size_t Ssse3Lanes = 16;
void SmoothRowsSsse3(const uint8_t* from, ptrdiff_t fromStride, uint8_t* to, ptrdiff_t toStride, int32_t width,
                     size_t rows, int32_t passes, uint8_t* columns, uint8_t* spareRow);
// plan.Vectorised() only.
void BlendSsse3(const uint8_t* newFrame, const uint8_t* oldFrame, size_t count, const TTimeAveragePlan& plan,
                uint8_t* out);

// Also needs FMA.
constexpr size_t Avx2Lanes = 32;
void SmoothRowsAvx2(const uint8_t* from, ptrdiff_t fromStride, uint8_t* to, ptrdiff_t toStride, int32_t width,
                    size_t rows, int32_t passes, uint8_t* columns, uint8_t* spareRow);
void BlendAvx2(const uint8_t* newFrame, const uint8_t* oldFrame, size_t count, const TTimeAveragePlan& plan,
               uint8_t* out);
void RowIntensityAvx2(const uint8_t* row, int32_t width, double* profile);
void AddRowIntensitiesAvx2(const uint8_t* bits, int32_t width, int32_t rows, int32_t stride, double* profile);

// The AVX2 smoothing in the AVX-512 encodings (VL, BW): the same registers,
// twice as many of them.
void SmoothRowsAvx512Vl(const uint8_t* from, ptrdiff_t fromStride, uint8_t* to, ptrdiff_t toStride, int32_t width,
                        size_t rows, int32_t passes, uint8_t* columns, uint8_t* spareRow);
#endif

}  // namespace FrameKernelsIsa
