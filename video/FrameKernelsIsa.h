#pragma once
#include <cstddef>
#include <cstdint>

#include "video/TimeAveragePlan.h"

// The frame kernels once per instruction set; FrameKernels.cpp checks the
// arguments and picks one. Every function here takes valid arguments only:
// `rows` whole rows of 3 * width pixel bytes each, stride >= 3 * width.
//
// The vector smoothing works on blocks of as many rows as a register has
// bytes (16 or 32): it transposes a block into one register per byte column
// (complemented, so that the rounding-up byte average gives the truncating
// step), runs the passes along the columns and transposes back. Its scratch
// holds one block plus one row that stands in for the rows missing from the
// last block: SmoothScratchBytes(lanes, width) bytes. It needs rows at least
// `lanes` bytes long.

namespace FrameKernelsIsa {

constexpr size_t SmoothScratchBytes(size_t lanes, int32_t width) { return (lanes + 1) * 3 * size_t(width); }

void SmoothRowsPortable(uint8_t* data, int32_t width, size_t rows, int32_t stride, int32_t passes);
void BlendPortable(uint8_t* newFrame, const uint8_t* oldFrame, size_t count, const TTimeAveragePlan& plan);
// Sets (add false) or adds to (add true) profile[0 .. width - 1].
void RowIntensityPortable(const uint8_t* row, int32_t width, double* profile, bool add);

#if defined(__x86_64__) || defined(__i386__)
constexpr size_t Ssse3Lanes = 16;
void SmoothRowsSsse3(uint8_t* data, int32_t width, size_t rows, int32_t stride, int32_t passes, uint8_t* scratch);
// plan.Vectorised() only.
void BlendSsse3(uint8_t* newFrame, const uint8_t* oldFrame, size_t count, const TTimeAveragePlan& plan);

// Also needs FMA.
constexpr size_t Avx2Lanes = 32;
void SmoothRowsAvx2(uint8_t* data, int32_t width, size_t rows, int32_t stride, int32_t passes, uint8_t* scratch);
void BlendAvx2(uint8_t* newFrame, const uint8_t* oldFrame, size_t count, const TTimeAveragePlan& plan);
void RowIntensityAvx2(const uint8_t* row, int32_t width, double* profile, bool add);
#endif

}  // namespace FrameKernelsIsa
