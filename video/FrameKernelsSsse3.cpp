// SPDX-License-Identifier: GPL-3.0-or-later
// The frame kernels in 128-bit registers; this file is compiled with -mssse3
// and runs only after the processor has been asked.
#include <immintrin.h>

#include "video/FrameKernelsIsa.h"
#include "video/FrameKernelsSimd.h"

namespace {

struct Ssse3 {
    using V = __m128i;
    static constexpr size_t Lanes = 16;

    static V Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static V Zero() { return _mm_setzero_si128(); }
    static V Splat8(uint8_t x) { return _mm_set1_epi8(char(x)); }
    static V Splat16(uint16_t x) { return _mm_set1_epi16(short(x)); }
    static V Table16(const uint8_t* t) { return Load(t); }
    static bool IsZero(V v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF; }

    static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Avg8(V a, V b) { return _mm_avg_epu8(a, b); }
    static V Add8(V a, V b) { return _mm_add_epi8(a, b); }
    static V Sub8(V a, V b) { return _mm_sub_epi8(a, b); }
    static V AddSat8(V a, V b) { return _mm_adds_epu8(a, b); }
    static V CmpGt8(V a, V b) { return _mm_cmpgt_epi8(a, b); }
    static V Shuffle8(V table, V index) { return _mm_shuffle_epi8(table, index); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V MulHi16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V MulHrs16(V a, V b) { return _mm_mulhrs_epi16(a, b); }
    static V Srli16By4(V a) { return _mm_srli_epi16(a, 4); }
    static V PackUs16(V a, V b) { return _mm_packus_epi16(a, b); }

    template <int S>
    static V UnpackLo(V a, V b)
    {
        if constexpr (S == 0)
            return _mm_unpacklo_epi8(a, b);
        else if constexpr (S == 1)
            return _mm_unpacklo_epi16(a, b);
        else if constexpr (S == 2)
            return _mm_unpacklo_epi32(a, b);
        else
            return _mm_unpacklo_epi64(a, b);
    }
    template <int S>
    static V UnpackHi(V a, V b)
    {
        if constexpr (S == 0)
            return _mm_unpackhi_epi8(a, b);
        else if constexpr (S == 1)
            return _mm_unpackhi_epi16(a, b);
        else if constexpr (S == 2)
            return _mm_unpackhi_epi32(a, b);
        else
            return _mm_unpackhi_epi64(a, b);
    }

    static V LoadRowPieces(const uint8_t* const* rows, size_t i, size_t at) { return Load(rows[i] + at); }
    static V LoadColumns(const uint8_t* tile, size_t k) { return Load(tile + k * Lanes); }
};

}  // namespace

namespace FrameKernelsIsa {

void SmoothRowsSsse3(const uint8_t* from, ptrdiff_t fromStride, uint8_t* to, ptrdiff_t toStride, int32_t width,
                     size_t rows, int32_t passes, uint8_t* columns, uint8_t* spareRow)
{
    SmoothRowsWith<Ssse3>(from, fromStride, to, toStride, width, rows, passes, columns, spareRow);
}

void BlendSsse3(const uint8_t* newFrame, const uint8_t* oldFrame, size_t count, const TTimeAveragePlan& plan,
                uint8_t* out)
{
    BlendWith<Ssse3>(newFrame, oldFrame, count, plan, out);
}

const TFrameKernels Ssse3Kernels{Ssse3Lanes, SmoothRowsSsse3, BlendSsse3, RowIntensityPortable,
                                 AddRowIntensitiesPortable};

}  // namespace FrameKernelsIsa
