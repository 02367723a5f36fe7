// SPDX-License-Identifier: GPL-3.0-or-later
// The smoothing in 256-bit registers again, this file compiled with the
// AVX-512 encodings (-mavx512vl -mavx512bw): the 32 registers hold a whole
// 16 x 16 transpose where AVX2's 16 spill. It runs only after the processor
// has been asked; the time average and the profile stay with the AVX2
// functions, which gain nothing here.
#include "video/Avx2Register.h"
#include "video/FrameKernelsIsa.h"
#include "video/FrameKernelsSimd.h"

namespace FrameKernelsIsa {

void SmoothRowsAvx512Vl(const uint8_t* from, ptrdiff_t fromStride, uint8_t* to, ptrdiff_t toStride, int32_t width,
                        size_t rows, int32_t passes, uint8_t* columns, uint8_t* spareRow)
{
    SmoothRowsWith<Avx2>(from, fromStride, to, toStride, width, rows, passes, columns, spareRow);
}

const TFrameKernels Avx512VlKernels{Avx2Lanes, SmoothRowsAvx512Vl, BlendAvx2, RowIntensityAvx2, AddRowIntensitiesAvx2};

}  // namespace FrameKernelsIsa
