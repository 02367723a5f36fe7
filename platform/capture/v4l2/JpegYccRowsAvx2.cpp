// SPDX-License-Identifier: GPL-3.0-or-later
// The JPEG colour row in 256-bit registers, 32 pixels (16 chroma samples) a
// step; this file is compiled with -mavx2 and runs only after the processor
// has been asked.
#include <immintrin.h>

#include "platform/capture/v4l2/JpegYccRowsSimd.h"

namespace {

// The register type that Row in JpegYccRowsSimd.h takes for AVX2, a 256-bit register holding two
// 128-bit lanes side by side.
struct Avx2 {
    using V = __m256i;
    // Sixteen chroma samples widen to sixteen 16-bit lanes, filling the register, so each step
    // covers 32 pixels and writes 96 BGR bytes.
    static constexpr int32_t Chroma = 16;

    static V Widen(const uint8_t* p)
    {
        // Reads 16 chroma bytes and zero-extends each to a 16-bit lane.
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    // Reads the 32 luma bytes of a step's 32 pixels.
    static V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static V Zero() { return _mm256_setzero_si256(); }
    static V Splat16(int16_t x) { return _mm256_set1_epi16(x); }
    static V Splat32(int32_t x) { return _mm256_set1_epi32(x); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    template <int N>
    static V ShiftRight16(V v)
    {
        return _mm256_srli_epi16(v, N);
    }
    template <int N>
    static V ShiftArith16(V v)
    {
        return _mm256_srai_epi16(v, N);
    }
    template <int N>
    static V ShiftArith32(V v)
    {
        return _mm256_srai_epi32(v, N);
    }
    static V MulHigh16(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    // pmulhrsw gives (a b + 16384) >> 15 per lane, the rounding the blue term is built on.
    static V MulHighRounded16(V a, V b) { return _mm256_mulhrs_epi16(a, b); }
    // Sums each pair of 16-bit products into a 32-bit lane, which gives the green term from
    // interleaved (b, r) pairs.
    static V MultiplyAdd16(V a, V b) { return _mm256_madd_epi16(a, b); }
    static V UnpackLow8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V UnpackHigh8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V UnpackLow16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V UnpackHigh16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V Packs32(V a, V b) { return _mm256_packs_epi32(a, b); }
    static V PackUnsigned16(V a, V b) { return _mm256_packus_epi16(a, b); }
    // pshufb only picks bytes within each 128-bit lane, so Table16 repeats the same 16-byte mask
    // in both lanes.
    static V Shuffle8(V v, V table) { return _mm256_shuffle_epi8(v, table); }
    static V Or3(V a, V b, V c) { return _mm256_or_si256(_mm256_or_si256(a, b), c); }
    static V Table16(const int8_t* t)
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
    }
    static void StoreLanes(V v, uint8_t* at)
    {
        // Lane 0 holds pixels 0 to 15 of the step, whose part lands at the given byte.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(v));
        // Lane 1 holds pixels 16 to 31, whose bytes start 48 further on.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 48), _mm256_extracti128_si256(v, 1));
    }
};

void RowAvx2(const uint8_t* luma, const JpegYccRows::TChroma& chroma, uint8_t* bgr, int32_t width)
{
    // Rows shorter than one 16-sample step go to the plain loop. For example, a chroma width of 17
    // gives last = 17 - 16 - 1 = 0, which is below 1.
    Row<Avx2>(luma, chroma, bgr, width, &JpegYccRows::RowPortable);
}

}  // namespace

// The AVX2 entry that JpegYccRows::Active() can pick.
const JpegYccRows::TKernels JpegYccRows::Avx2Kernels{&RowAvx2};
