// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/DarkestRows.h"

#include <algorithm>
#include <cstdint>

#include "platform/cpu/CpuIsa.h"

// Two rows a turn, each into a minimum of its own, so that the comparisons of
// one row need not wait for the other's.
uint32_t DarkestOfColumn(const uint8_t* first, ptrdiff_t step, int32_t rows)
{
    // A sum of at most 765, shifted 14 bits, stays far below 2^32.
    const auto key = [](const uint8_t* pixel, int32_t row) {
        return DarkKey(uint32_t(pixel[0]) + pixel[1] + pixel[2], uint32_t(row));
    };
    // Any real key is smaller than UINT32_MAX, so with rows = 0 the result is UINT32_MAX.
    uint32_t even = UINT32_MAX, odd = UINT32_MAX;
    int32_t r = 0;
    for (; r + 1 < rows; r += 2) {
        even = std::min(even, key(first + r * step, r));
        odd = std::min(odd, key(first + (r + 1) * step, r + 1));
    }
    // With an odd row count, the last row goes into the even minimum.
    if (r < rows)
        even = std::min(even, key(first + r * step, r));
    return std::min(even, odd);
}

namespace {

// Each row is read left to right across all columns, in memory order. keys only ever decrease, so
// the caller must set them first, for example to UINT32_MAX.
void SweepPortable(const uint8_t* first, ptrdiff_t step, int32_t rows, int32_t columns, ptrdiff_t, uint32_t* keys)
{
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* pixel = first + r * step;
        for (int32_t i = 0; i < columns; ++i, pixel += 3)
            keys[i] = std::min(keys[i], DarkKey(uint32_t(pixel[0]) + pixel[1] + pixel[2], uint32_t(r)));
    }
}

}  // namespace

const DarkestRowsIsa::TKernels DarkestRowsIsa::PortableKernels{SweepPortable};

void SweepDarkestRows(const uint8_t* first, ptrdiff_t step, int32_t rows, int32_t columns, ptrdiff_t readable,
                      uint32_t* keys)
{
    // The table is built once at compile time. Only x86 builds list the AVX2 kernels, after a null
    // entry.
    static constexpr TIsaTables<DarkestRowsIsa::TKernels> tables
    {
        &DarkestRowsIsa::PortableKernels,
#if defined(__x86_64__) || defined(__i386__)
            nullptr, &DarkestRowsIsa::Avx2Kernels
#endif
    };
    // Whichever entry ActiveKernels returns does the whole sweep with the caller's arguments.
    ActiveKernels(tables).Sweep(first, step, rows, columns, readable, keys);
}
