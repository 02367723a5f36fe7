// SPDX-License-Identifier: GPL-3.0-or-later
// The YUYV row in 128-bit registers, 16 pixels a step; this file is compiled
// with -mssse3 and runs only after the processor has been asked.
#include <immintrin.h>

#include <array>

#include "platform/capture/v4l2/BgrInterleave.h"
#include "platform/capture/v4l2/YuyvRows.h"

namespace {

inline __m128i Load(const std::array<int8_t, 16>& mask)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask.data()));
}

// The colour terms of one register of four pairs: blue, green, red as 16-bit
// lanes, each pixel with its pair's terms.
struct TTerms {
    __m128i Blue, Green, Red;
};

inline TTerms Terms(__m128i pairs)
{
    // Each pixel's u and v in a 16-bit lane: bytes 4k + 1 and 4k + 3 of pair k.
    const __m128i toU = _mm_setr_epi8(1, -1, 1, -1, 5, -1, 5, -1, 9, -1, 9, -1, 13, -1, 13, -1);
    const __m128i toV = _mm_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
    const __m128i bias = _mm_set1_epi16(128);
    const __m128i du = _mm_sub_epi16(_mm_shuffle_epi8(pairs, toU), bias);
    const __m128i dv = _mm_sub_epi16(_mm_shuffle_epi8(pairs, toV), bias);
    const __m128i du3 = _mm_mullo_epi16(du, _mm_set1_epi16(3));
    const __m128i dv3 = _mm_mullo_epi16(dv, _mm_set1_epi16(3));
    return {_mm_srai_epi16(_mm_mullo_epi16(du, _mm_set1_epi16(129)), 6),
            _mm_srai_epi16(_mm_add_epi16(du3, _mm_add_epi16(dv3, dv3)), 3), _mm_srai_epi16(dv3, 1)};
}

// Sixteen pixels from the 32 bytes at `yuyv` to the 48 bytes at `bgr`.
inline void SixteenPixels(const uint8_t* yuyv, uint8_t* bgr)
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yuyv));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yuyv + 16));
    const __m128i lumaMask = _mm_set1_epi16(0x00FF);
    const __m128i lumaLow = _mm_and_si128(low, lumaMask);
    const __m128i lumaHigh = _mm_and_si128(high, lumaMask);
    const TTerms termsLow = Terms(low);
    const TTerms termsHigh = Terms(high);
    // 16-bit sums, then clipped to bytes by the unsigned saturating pack.
    const __m128i blue =
        _mm_packus_epi16(_mm_add_epi16(lumaLow, termsLow.Blue), _mm_add_epi16(lumaHigh, termsHigh.Blue));
    const __m128i green =
        _mm_packus_epi16(_mm_sub_epi16(lumaLow, termsLow.Green), _mm_sub_epi16(lumaHigh, termsHigh.Green));
    const __m128i red = _mm_packus_epi16(_mm_add_epi16(lumaLow, termsLow.Red), _mm_add_epi16(lumaHigh, termsHigh.Red));

    for (size_t part = 0; part < 3; ++part) {
        const __m128i out = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(blue, Load(kInterleaveMasks[3 * part])),
                                                      _mm_shuffle_epi8(green, Load(kInterleaveMasks[3 * part + 1]))),
                                         _mm_shuffle_epi8(red, Load(kInterleaveMasks[3 * part + 2])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bgr + 16 * part), out);
    }
}

void RowSsse3(const uint8_t* yuyv, uint8_t* bgr, int32_t width)
{
    int32_t x = 0;
    for (; x + 16 <= width; x += 16)
        SixteenPixels(yuyv + 2 * x, bgr + 3 * x);
    if (x < width)
        YuyvRows::RowPortable(yuyv + 2 * x, bgr + 3 * x, width - x);
}

}  // namespace

const YuyvRows::TKernels YuyvRows::Ssse3Kernels{&RowSsse3};
