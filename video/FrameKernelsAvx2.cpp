// SPDX-License-Identifier: GPL-3.0-or-later
// The frame kernels in 256-bit registers; this file is compiled with -mavx2
// -mfma and runs only after the processor has been asked.
#include <immintrin.h>

#include "platform/cpu/Avx2Pixels.h"
#include "video/Avx2Register.h"
#include "video/FrameKernelsIsa.h"
#include "video/FrameKernelsSimd.h"

namespace {

// The brightness of 8 pixels (24 bytes at p, 28 read), pixels 0..3 in first
// and 4..7 in second. The pixels' byte sums are put in the order 0, 1, 4, 5 |
// 2, 3, 6, 7, so that pairing each half's low and high two with the high word
// of 2^52 makes doubles 2^52 + s of four pixels in order, exactly. Then s / 3
// is rounded once, as the division would: 1/3 split into a double and the
// small remainder, the product summed with one rounding.
inline void Brightness8(const uint8_t* p, __m256d& first, __m256d& second)
{
    const __m256i sums = _mm256_permutevar8x32_epi32(ColourSums(LoadPixels8(p), _mm256_set1_epi16(1)),
                                                     _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
    const __m256i exponent = _mm256_set1_epi32(0x43300000);
    const __m256d two52 = _mm256_set1_pd(0x1p52);
    const __m256d thirdHigh = _mm256_set1_pd(0x1.5555555555555p-2);
    const __m256d thirdLow = _mm256_set1_pd(0x1.5555555555555p-56);
    const auto third = [&](__m256i withExponent) {
        const __m256d s = _mm256_sub_pd(_mm256_castsi256_pd(withExponent), two52);
        return _mm256_fmadd_pd(s, thirdHigh, _mm256_mul_pd(s, thirdLow));
    };
    first = third(_mm256_unpacklo_epi32(sums, exponent));
    second = third(_mm256_unpackhi_epi32(sums, exponent));
}

inline double Brightness(const uint8_t* p)
{
    return double(p[0] + p[1] + p[2]) / 3;
}

}  // namespace

namespace FrameKernelsIsa {

void SmoothRowsAvx2(const uint8_t* from, ptrdiff_t fromStride, uint8_t* to, ptrdiff_t toStride, int32_t width,
                    size_t rows, int32_t passes, uint8_t* columns, uint8_t* spareRow)
{
    SmoothRowsWith<Avx2>(from, fromStride, to, toStride, width, rows, passes, columns, spareRow);
}

void BlendAvx2(const uint8_t* newFrame, const uint8_t* oldFrame, size_t count, const TTimeAveragePlan& plan,
               uint8_t* out)
{
    BlendWith<Avx2>(newFrame, oldFrame, count, plan, out);
}

void RowIntensityAvx2(const uint8_t* row, int32_t width, double* profile)
{
    int32_t x = 0;
    for (; 3 * size_t(x) + 32 <= 3 * size_t(width); x += 8) {
        __m256d first, second;
        Brightness8(row + 3 * size_t(x), first, second);
        _mm256_storeu_pd(profile + x, first);
        _mm256_storeu_pd(profile + x + 4, second);
    }
    for (; x < width; ++x)
        profile[x] = Brightness(row + 3 * size_t(x));
}

void AddRowIntensitiesAvx2(const uint8_t* bits, int32_t width, int32_t rows, int32_t stride, double* profile)
{
    // Four rows at a time share the loads and stores of the sums, which still
    // take the rows one after another.
    for (int32_t top = 0; top < rows; top += 4) {
        const int32_t count = rows - top < 4 ? rows - top : 4;
        const uint8_t* group = bits + size_t(top) * size_t(stride);
        int32_t x = 0;
        for (; 3 * size_t(x) + 32 <= 3 * size_t(width); x += 8) {
            __m256d low = _mm256_loadu_pd(profile + x);
            __m256d high = _mm256_loadu_pd(profile + x + 4);
            for (int32_t r = 0; r < count; ++r) {
                __m256d first, second;
                Brightness8(group + size_t(r) * size_t(stride) + 3 * size_t(x), first, second);
                low = _mm256_add_pd(low, first);
                high = _mm256_add_pd(high, second);
            }
            _mm256_storeu_pd(profile + x, low);
            _mm256_storeu_pd(profile + x + 4, high);
        }
        for (; x < width; ++x)
            for (int32_t r = 0; r < count; ++r)
                profile[x] += Brightness(group + size_t(r) * size_t(stride) + 3 * size_t(x));
    }
}

const TFrameKernels Avx2Kernels{Avx2Lanes, SmoothRowsAvx2, BlendAvx2, RowIntensityAvx2, AddRowIntensitiesAvx2};

}  // namespace FrameKernelsIsa
