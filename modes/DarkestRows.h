// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

// The darkest row of many frame columns at once, found in one sweep along the
// rows, so that a bottom-up frame is read in memory order rather than column
// by column.
//
// A key packs a pixel's brightness (0..765) above its row within the sweep, so
// the smaller of two keys is the darker pixel and, of equally dark ones, the
// upper: the minimum key of a column is its first darkest pixel.
constexpr int kDarkKeyRowBits = 14;
constexpr int64_t kDarkSweepMaxRows = int64_t(1) << kDarkKeyRowBits;
constexpr uint32_t DarkKey(uint32_t brightness, uint32_t row)
{
    return brightness << kDarkKeyRowBits | row;
}
constexpr uint32_t DarkKeyBrightness(uint32_t key)
{
    return key >> kDarkKeyRowBits;
}
constexpr uint32_t DarkKeyRow(uint32_t key)
{
    return key & ((uint32_t(1) << kDarkKeyRowBits) - 1);
}

// For each row r = 0 .. rows - 1 (rows <= kDarkSweepMaxRows) of the pixels
// `first + r * step`, and each of `columns` 24-bit pixels of that row, lowers
// keys[i] to DarkKey(brightness, r) when that is smaller. `readable` bytes
// from each row's first pixel may be read (at least 3 * columns).
void SweepDarkestRows(const uint8_t* first, ptrdiff_t step, int32_t rows, int32_t columns, ptrdiff_t readable,
                      uint32_t* keys);

// The smallest DarkKey(brightness, r) of the pixels `first + r * step`,
// r = 0 .. rows - 1: the first darkest of a few rows of one column.
uint32_t DarkestOfColumn(const uint8_t* first, ptrdiff_t step, int32_t rows);

// The sweep once per instruction set; SweepDarkestRows picks one.
namespace DarkestRowsIsa {
struct TKernels {
    void (*Sweep)(const uint8_t* first, ptrdiff_t step, int32_t rows, int32_t columns, ptrdiff_t readable,
                  uint32_t* keys);
};
extern const TKernels PortableKernels;
#if defined(__x86_64__) || defined(__i386__)
extern const TKernels Avx2Kernels;
// For the other AVX2 kernels.
void SweepAvx2(const uint8_t* first, ptrdiff_t step, int32_t rows, int32_t columns, ptrdiff_t readable, uint32_t* keys);
#endif
}  // namespace DarkestRowsIsa
