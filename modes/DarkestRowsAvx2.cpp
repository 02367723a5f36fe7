// SPDX-License-Identifier: GPL-3.0-or-later
// Built with -mavx2; called only when the processor has AVX2.
#include "modes/DarkestRows.h"

#include <immintrin.h>

#include <algorithm>

#include "platform/cpu/Avx2Pixels.h"

namespace DarkestRowsIsa {

namespace {

// The keys of eight pixels (28 bytes read, four past the last pixel): the
// brightness shifted into place as it is summed, and the row.
struct TKeys {
    __m256i shifted = _mm256_set1_epi16(int16_t(1 << kDarkKeyRowBits));

    __m256i Of(const uint8_t* pixel, __m256i row) const
    {
        return _mm256_or_si256(ColourSums(LoadPixels8(pixel), shifted), row);
    }
};

}  // namespace

void SweepAvx2(const uint8_t* first, ptrdiff_t step, int32_t rows, int32_t columns, ptrdiff_t readable, uint32_t* keys)
{
    static_assert(kDarkKeyRowBits < 15, "the shift is a 16-bit factor");
    const TKeys key;
    int32_t vectorColumns = 0;
    while (vectorColumns + 8 <= columns && 3 * ptrdiff_t(vectorColumns) + 28 <= readable)
        vectorColumns += 8;
    int32_t r = 0;
    // Four rows at a time: each key is loaded and stored once for them.
    for (; r + 4 <= rows; r += 4) {
        const uint8_t* line = first + r * step;
        const __m256i row0 = _mm256_set1_epi32(r), row1 = _mm256_set1_epi32(r + 1);
        const __m256i row2 = _mm256_set1_epi32(r + 2), row3 = _mm256_set1_epi32(r + 3);
        for (int32_t i = 0; i < vectorColumns; i += 8) {
            const uint8_t* pixel = line + 3 * i;
            const __m256i a = key.Of(pixel, row0);
            const __m256i b = key.Of(pixel + step, row1);
            const __m256i c = key.Of(pixel + 2 * step, row2);
            const __m256i d = key.Of(pixel + 3 * step, row3);
            __m256i* k = reinterpret_cast<__m256i*>(keys + i);
            const __m256i low = _mm256_min_epu32(_mm256_min_epu32(a, b), _mm256_min_epu32(c, d));
            _mm256_storeu_si256(k, _mm256_min_epu32(_mm256_loadu_si256(k), low));
        }
    }
    for (; r < rows; ++r) {
        const uint8_t* line = first + r * step;
        const __m256i row = _mm256_set1_epi32(r);
        for (int32_t i = 0; i < vectorColumns; i += 8) {
            __m256i* k = reinterpret_cast<__m256i*>(keys + i);
            _mm256_storeu_si256(k, _mm256_min_epu32(_mm256_loadu_si256(k), key.Of(line + 3 * i, row)));
        }
    }
    for (r = 0; r < rows; ++r) {
        const uint8_t* pixel = first + r * step + 3 * vectorColumns;
        for (int32_t i = vectorColumns; i < columns; ++i, pixel += 3)
            keys[i] = std::min(keys[i], DarkKey(uint32_t(pixel[0]) + pixel[1] + pixel[2], uint32_t(r)));
    }
}

const TKernels Avx2Kernels{SweepAvx2};

}  // namespace DarkestRowsIsa
