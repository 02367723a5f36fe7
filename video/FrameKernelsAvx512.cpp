// The frame kernels in 512-bit registers; this file is compiled with
// -mavx512f -mavx512bw and runs only after the processor has been asked.
// GCC 12 takes the undefined sources inside its own 512-bit intrinsics
// (unpack, insert, extract, broadcast) for uninitialised values.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include "video/FrameKernelsIsa.h"
#include "video/FrameKernelsSimd.h"

namespace {

struct Avx512 {
    using V = __m512i;
    static constexpr size_t Lanes = 64;

    static V Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
    static void Store(uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
    static V Zero() { return _mm512_setzero_si512(); }
    static V Splat8(uint8_t x) { return _mm512_set1_epi8(char(x)); }
    static V Splat16(uint16_t x) { return _mm512_set1_epi16(short(x)); }
    // Byte shuffles look up within each 128-bit lane: the table goes into all four.
    static V Table16(const uint8_t* t)
    {
        return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
    }
    static bool IsZero(V v) { return _mm512_test_epi64_mask(v, v) == 0; }

    static V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
    static V Or(V a, V b) { return _mm512_or_si512(a, b); }
    static V And(V a, V b) { return _mm512_and_si512(a, b); }
    static V Avg8(V a, V b) { return _mm512_avg_epu8(a, b); }
    static V Add8(V a, V b) { return _mm512_add_epi8(a, b); }
    static V Sub8(V a, V b) { return _mm512_sub_epi8(a, b); }
    static V AddSat8(V a, V b) { return _mm512_adds_epu8(a, b); }
    // Compares give a mask here; the kernels want the bytes 0 or -1.
    static V CmpGt8(V a, V b) { return _mm512_movm_epi8(_mm512_cmpgt_epi8_mask(a, b)); }
    static V Shuffle8(V table, V index) { return _mm512_shuffle_epi8(table, index); }
    static V Add16(V a, V b) { return _mm512_add_epi16(a, b); }
    static V MulHi16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    static V Srli16By4(V a) { return _mm512_srli_epi16(a, 4); }
    static V PackUs16(V a, V b) { return _mm512_packus_epi16(a, b); }

    template <int S>
    static V UnpackLo(V a, V b)
    {
        if constexpr (S == 0) return _mm512_unpacklo_epi8(a, b);
        else if constexpr (S == 1) return _mm512_unpacklo_epi16(a, b);
        else if constexpr (S == 2) return _mm512_unpacklo_epi32(a, b);
        else return _mm512_unpacklo_epi64(a, b);
    }
    template <int S>
    static V UnpackHi(V a, V b)
    {
        if constexpr (S == 0) return _mm512_unpackhi_epi8(a, b);
        else if constexpr (S == 1) return _mm512_unpackhi_epi16(a, b);
        else if constexpr (S == 2) return _mm512_unpackhi_epi32(a, b);
        else return _mm512_unpackhi_epi64(a, b);
    }

    // After the in-lane transpose register k holds the 16-row pieces of the
    // tile's columns k, 16 + k, 32 + k and 48 + k, one per 128-bit lane.
    static void StoreColumns(uint8_t* tile, size_t k, V v)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tile + k * Lanes), _mm512_castsi512_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tile + (16 + k) * Lanes), _mm512_extracti32x4_epi32(v, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tile + (32 + k) * Lanes), _mm512_extracti32x4_epi32(v, 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tile + (48 + k) * Lanes), _mm512_extracti32x4_epi32(v, 3));
    }
    static V LoadColumns(const uint8_t* tile, size_t k)
    {
        const auto piece = [&](size_t column) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(tile + column * Lanes));
        };
        const __m256i low = _mm256_inserti128_si256(_mm256_castsi128_si256(piece(k)), piece(16 + k), 1);
        const __m256i high = _mm256_inserti128_si256(_mm256_castsi128_si256(piece(32 + k)), piece(48 + k), 1);
        return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
    }
};

}  // namespace

namespace FrameKernelsIsa {

void SmoothRowsAvx512(uint8_t* data, int32_t width, size_t rows, int32_t stride, int32_t passes, uint8_t* columns,
                       uint8_t* spareRow)
{
    SmoothRowsWith<Avx512>(data, width, rows, stride, passes, columns, spareRow);
}

void BlendAvx512(uint8_t* newFrame, const uint8_t* oldFrame, size_t count, const TTimeAveragePlan& plan,
                 uint8_t* copy)
{
    BlendWith<Avx512>(newFrame, oldFrame, count, plan, copy);
}

}  // namespace FrameKernelsIsa
