// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

// The pixel work of the frame pipeline as pure functions on a frame in the
// frame bitmap's layout: rows of `stride` bytes, pixel x of a row at byte 3x
// (blue, green, red), the bytes after the last pixel of a row carrying none.
// Results are exact: the same bytes and doubles as the plain per-pixel loops,
// whichever instruction set does the work (the active one, see
// platform/cpu/CpuIsa.h).

// The 1-2-1 filter along every row, run period + 1 times; a negative period
// runs none. Each pass replaces the colour bytes of pixels 1 .. width - 2 from
// left to right by (left + 2 * centre + right) >> 2, left being already
// replaced in this pass. The first and last pixel of a row and the bytes after
// it never change; frames narrower than 3 pixels are left as they are.
// Only rows whose pixel bytes lie wholly within the first byteCount bytes are
// filtered, and nothing else is read or written. Passes are deterministic: once
// one changes no byte, no later one does, so the kernels stop there (they look
// every few passes). Beyond that, at most MaxHorizontalPasses passes run,
// however large the period, so that a huge period cannot stall the frames.
void SmoothHorizontally(uint8_t* data, int32_t width, int32_t height, int32_t stride, size_t byteCount, int32_t period);
inline constexpr int32_t MaxHorizontalPasses = 1024;

// The moving average over time, byte by byte over count bytes (row padding
// included): k = 1 - 1/period in double, and
//   newFrame[i] = min(255, R((1 - k) * newFrame[i]) + R(k * oldFrame[i]))
// with R rounding to the nearest integer, halves to even. A period below 1
// would divide by zero or weigh outside 0..1; it counts as 1, which passes the
// new frame unchanged.
void SmoothInTime(uint8_t* newFrame, const uint8_t* oldFrame, size_t count, int32_t period);

// The same average written over oldFrame alone, in one sweep; newFrame is left
// as it was. This is the frame step's average-and-store: the stored frame is
// the only one that keeps it, so the new frame is read once and not written.
void SmoothInTimeAndStore(const uint8_t* newFrame, uint8_t* oldFrame, size_t count, int32_t period);

// The frame step's smoothing and storing in one sweep over the rows, each
// block of rows taken while it is in cache: the stored frame ends as
//   copy = newFrame[0 .. count - 1];
//   SmoothHorizontally(copy, width, height, stride, count, rowPeriod);
//   SmoothInTimeAndStore(copy, stored, count, timePeriod);
// would leave it, and newFrame is only read. The two buffers do not overlap.
void SmoothAndStore(const uint8_t* newFrame, uint8_t* stored, int32_t width, int32_t height, int32_t stride,
                    size_t count, int32_t rowPeriod, int32_t timePeriod);

// Brightness of every pixel of one row, (B + G + R) / 3 as a double, into
// profile[0 .. width - 1].
void RowIntensity(const uint8_t* row, int32_t width, double* profile);

// The brightness of every column averaged over all rows: each entry starts at
// 0, takes (B + G + R) / 3 of each row in memory order, and is divided by the
// height at the end. The frame holds height rows of stride bytes. With no rows
// every entry is 0.
void MeanIntensity(const uint8_t* bits, int32_t width, int32_t height, int32_t stride, double* profile);
