// SPDX-License-Identifier: GPL-3.0-or-later
// The JPEG colour row in 512-bit registers, 64 pixels (32 chroma samples) a
// step: the AVX-512 F and BW instructions on whole registers, where the step
// takes half the instructions of the 256-bit one. This file is compiled with
// the AVX-512 F, VL and BW flags and runs only after the processor has been
// asked.

// GCC 12's AVX-512 header warns of its own undefined-value helper wherever an
// intrinsic that uses it is expanded.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "platform/capture/v4l2/JpegYccRowsSimd.h"

namespace {

struct Avx512 {
    using V = __m512i;
    static constexpr int32_t Chroma = 32;

    static V Widen(const uint8_t* p)
    {
        return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    }
    static V Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
    static V Zero() { return _mm512_setzero_si512(); }
    static V Splat16(int16_t x) { return _mm512_set1_epi16(x); }
    static V Splat32(int32_t x) { return _mm512_set1_epi32(x); }
    static V Add16(V a, V b) { return _mm512_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
    static V Add32(V a, V b) { return _mm512_add_epi32(a, b); }
    template <int N>
    static V ShiftRight16(V v)
    {
        return _mm512_srli_epi16(v, N);
    }
    template <int N>
    static V ShiftArith16(V v)
    {
        return _mm512_srai_epi16(v, N);
    }
    template <int N>
    static V ShiftArith32(V v)
    {
        return _mm512_srai_epi32(v, N);
    }
    static V MulHigh16(V a, V b) { return _mm512_mulhi_epi16(a, b); }
    static V MulHighRounded16(V a, V b) { return _mm512_mulhrs_epi16(a, b); }
    static V MultiplyAdd16(V a, V b) { return _mm512_madd_epi16(a, b); }
    static V UnpackLow8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
    static V UnpackHigh8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
    static V UnpackLow16(V a, V b) { return _mm512_unpacklo_epi16(a, b); }
    static V UnpackHigh16(V a, V b) { return _mm512_unpackhi_epi16(a, b); }
    static V Packs32(V a, V b) { return _mm512_packs_epi32(a, b); }
    static V PackUnsigned16(V a, V b) { return _mm512_packus_epi16(a, b); }
    static V Shuffle8(V v, V table) { return _mm512_shuffle_epi8(v, table); }
    // 0xFE: the bitwise or of the three.
    static V Or3(V a, V b, V c) { return _mm512_ternarylogic_epi32(a, b, c, 0xFE); }
    static V Table16(const int8_t* t)
    {
        return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
    }
    static void StoreLanes(V v, uint8_t* at)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm512_castsi512_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 48), _mm512_extracti32x4_epi32(v, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 96), _mm512_extracti32x4_epi32(v, 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 144), _mm512_extracti32x4_epi32(v, 3));
    }
};

void RowAvx512(const uint8_t* luma, const JpegYccRows::TChroma& chroma, uint8_t* bgr, int32_t width)
{
    Row<Avx512>(luma, chroma, bgr, width, JpegYccRows::Avx2Kernels.Row);
}

}  // namespace

const JpegYccRows::TKernels JpegYccRows::Avx512VlKernels{&RowAvx512};
