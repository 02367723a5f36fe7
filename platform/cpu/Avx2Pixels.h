// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pixel loads shared by the AVX2 kernels. Include it only in files built for
// AVX2: everything here has internal linkage, so that a function compiled for
// AVX2 is never shared with, and picked by the linker for, code that runs
// without it.
#include <immintrin.h>

#include <cstdint>

namespace {

// Eight 24-bit pixels from the 24 bytes at p (28 read) as 32-bit lanes
// 0x00RRGGBB: pixels 0-3 in the low 128-bit half and 4-7 in the high one, each
// byte triple moved to its lane within its half.
inline __m256i LoadPixels8(const uint8_t* p)
{
    const __m256i toLanes = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                             -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i v =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    return _mm256_shuffle_epi8(v, toLanes);
}

// Blue + green + red of each lane of LoadPixels8, times `factor` (each 16-bit
// half of its lanes the same factor, below 2^15).
inline __m256i ColourSums(__m256i pixels, __m256i factor)
{
    return _mm256_madd_epi16(_mm256_maddubs_epi16(pixels, _mm256_set1_epi8(1)), factor);
}

}  // namespace
