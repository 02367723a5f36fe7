// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

// The frame kernels written as plainly as the rules read, one byte or pixel at
// a time, to check the fast ones against.
namespace Reference {

// Rows whose pixel bytes lie within byteCount only; period + 1 passes.
void SmoothHorizontally(uint8_t* data, int32_t width, int32_t height, int32_t stride, size_t byteCount, int32_t period);
// A period below 1 counts as 1.
void SmoothInTime(uint8_t* newFrame, const uint8_t* oldFrame, size_t count, int32_t period);
void RowIntensity(const uint8_t* row, int32_t width, double* profile);
void MeanIntensity(const uint8_t* bits, int32_t width, int32_t height, int32_t stride, double* profile);

}  // namespace Reference
