// The frame kernels in 256-bit registers; this file is compiled with -mavx2
// -mfma and runs only after the processor has been asked.
#include <immintrin.h>

#include "video/FrameKernelsIsa.h"
#include "video/FrameKernelsSimd.h"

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
    static V Srli16By4(V a) { return _mm256_srli_epi16(a, 4); }
    static V PackUs16(V a, V b) { return _mm256_packus_epi16(a, b); }

    template <int S>
    static V UnpackLo(V a, V b)
    {
        if constexpr (S == 0) return _mm256_unpacklo_epi8(a, b);
        else if constexpr (S == 1) return _mm256_unpacklo_epi16(a, b);
        else if constexpr (S == 2) return _mm256_unpacklo_epi32(a, b);
        else return _mm256_unpacklo_epi64(a, b);
    }
    template <int S>
    static V UnpackHi(V a, V b)
    {
        if constexpr (S == 0) return _mm256_unpackhi_epi8(a, b);
        else if constexpr (S == 1) return _mm256_unpackhi_epi16(a, b);
        else if constexpr (S == 2) return _mm256_unpackhi_epi32(a, b);
        else return _mm256_unpackhi_epi64(a, b);
    }

    // Each half of the rows is transposed within the lanes; then the low lanes
    // of both halves make columns 0..15 and the high lanes columns 16..31.
    static void Transpose(V* v)
    {
        TransposeLanes16<Avx2>(v);
        TransposeLanes16<Avx2>(v + 16);
        for (int k = 0; k < 16; ++k) {
            const V top = v[k];
            const V bottom = v[16 + k];
            v[k] = _mm256_permute2x128_si256(top, bottom, 0x20);
            v[16 + k] = _mm256_permute2x128_si256(top, bottom, 0x31);
        }
    }
};

// s / 3 rounded once, as the division would: 1/3 split into a double and the
// small remainder, the product summed with one rounding.
inline __m256d DivideByThree(__m256d s)
{
    const __m256d thirdHigh = _mm256_set1_pd(0x1.5555555555555p-2);
    const __m256d thirdLow = _mm256_set1_pd(0x1.5555555555555p-56);
    return _mm256_fmadd_pd(s, thirdHigh, _mm256_mul_pd(s, thirdLow));
}

inline void Put(double* p, __m256d v, bool add)
{
    _mm256_storeu_pd(p, add ? _mm256_add_pd(_mm256_loadu_pd(p), v) : v);
}

}  // namespace

namespace FrameKernelsIsa {

void SmoothRowsAvx2(uint8_t* data, int32_t width, size_t rows, int32_t stride, int32_t passes, uint8_t* scratch)
{
    SmoothRowsWith<Avx2>(data, width, rows, stride, passes, scratch);
}

void BlendAvx2(uint8_t* newFrame, const uint8_t* oldFrame, size_t count, const TTimeAveragePlan& plan)
{
    BlendWith<Avx2>(newFrame, oldFrame, count, plan);
}

void RowIntensityAvx2(const uint8_t* row, int32_t width, double* profile, bool add)
{
    // Eight pixels (24 bytes) per step: pixels 0..3 to the low lane, 4..7 to
    // the high lane, each pixel's bytes to a 32-bit slot, summed there.
    const __m256i toLanes = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i toSlots = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                             0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i ones8 = _mm256_set1_epi8(1);
    const __m256i ones16 = _mm256_set1_epi16(1);
    int32_t x = 0;
    for (; 3 * size_t(x) + 32 <= 3 * size_t(width); x += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 3 * size_t(x)));
        v = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, toLanes), toSlots);
        const __m256i sums = _mm256_madd_epi16(_mm256_maddubs_epi16(v, ones8), ones16);
        Put(profile + x, DivideByThree(_mm256_cvtepi32_pd(_mm256_castsi256_si128(sums))), add);
        Put(profile + x + 4, DivideByThree(_mm256_cvtepi32_pd(_mm256_extracti128_si256(sums, 1))), add);
    }
    for (; x < width; ++x) {
        const uint8_t* p = row + 3 * size_t(x);
        const double value = double(p[0] + p[1] + p[2]) / 3;
        profile[x] = add ? profile[x] + value : value;
    }
}

}  // namespace FrameKernelsIsa
