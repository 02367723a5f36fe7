// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 256-bit register of the vector kernels. Two files build the kernels
// with it: one for AVX2, one with the AVX-512 encodings, which give the
// compiler 32 registers instead of 16 for the transposes. Internal linkage, as
// everything the kernels share (see FrameKernelsSimd.h).
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace {

struct Avx2 {
    using V = __m256i;
    static constexpr size_t Lanes = 32;

    static V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static V Zero() { return _mm256_setzero_si256(); }
    static V Splat8(uint8_t x) { return _mm256_set1_epi8(char(x)); }
    static V Splat16(uint16_t x) { return _mm256_set1_epi16(short(x)); }
    // Byte shuffles look up within each 128-bit lane: the table goes into both.
    static V Table16(const uint8_t* t)
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
    }
    static bool IsZero(V v) { return _mm256_testz_si256(v, v) != 0; }

    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Avg8(V a, V b) { return _mm256_avg_epu8(a, b); }
    static V Add8(V a, V b) { return _mm256_add_epi8(a, b); }
    static V Sub8(V a, V b) { return _mm256_sub_epi8(a, b); }
    static V AddSat8(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V CmpGt8(V a, V b) { return _mm256_cmpgt_epi8(a, b); }
    static V Shuffle8(V table, V index) { return _mm256_shuffle_epi8(table, index); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V MulHi16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V MulHrs16(V a, V b) { return _mm256_mulhrs_epi16(a, b); }
    static V Srli16By4(V a) { return _mm256_srli_epi16(a, 4); }
    static V PackUs16(V a, V b) { return _mm256_packus_epi16(a, b); }

    template <int S>
    static V UnpackLo(V a, V b)
    {
        if constexpr (S == 0)
            return _mm256_unpacklo_epi8(a, b);
        else if constexpr (S == 1)
            return _mm256_unpacklo_epi16(a, b);
        else if constexpr (S == 2)
            return _mm256_unpacklo_epi32(a, b);
        else
            return _mm256_unpacklo_epi64(a, b);
    }
    template <int S>
    static V UnpackHi(V a, V b)
    {
        if constexpr (S == 0)
            return _mm256_unpackhi_epi8(a, b);
        else if constexpr (S == 1)
            return _mm256_unpackhi_epi16(a, b);
        else if constexpr (S == 2)
            return _mm256_unpackhi_epi32(a, b);
        else
            return _mm256_unpackhi_epi64(a, b);
    }

    // Bytes at .. at + 15 of row i in the low lane and of row 16 + i in the high one.
    static V LoadRowPieces(const uint8_t* const* rows, size_t i, size_t at)
    {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i] + at));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[16 + i] + at));
        return _mm256_blend_epi32(_mm256_castsi128_si256(low), _mm256_broadcastsi128_si256(high), 0xF0);
    }
    // The 16-row pieces of columns k (rows 0..15 of the group, low lane) and
    // 16 + k (high lane).
    static V LoadColumns(const uint8_t* tile, size_t k)
    {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tile + k * Lanes));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tile + (16 + k) * Lanes));
        return _mm256_blend_epi32(_mm256_castsi128_si256(low), _mm256_broadcastsi128_si256(high), 0xF0);
    }
};

}  // namespace
