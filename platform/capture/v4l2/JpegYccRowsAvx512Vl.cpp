// SPDX-License-Identifier: GPL-3.0-or-later
// The JPEG colour row in 512-bit registers, 64 pixels (32 chroma samples) a
// step, the same operations as the 256-bit kernel (JpegYccRowsAvx2.cpp, where
// each is explained) on twice the lanes; this file is compiled with the
// AVX-512 F, VL and BW flags and runs only after the processor has been asked.
// The ends of the row go through the plain loop.
// GCC 12's AVX-512 header warns of its own undefined-value helper wherever an
// intrinsic that uses it is expanded.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "platform/capture/v4l2/BgrInterleave.h"
#include "platform/capture/v4l2/JpegYccRows.h"

namespace {

inline __m512i ColumnSums(const uint8_t* near, const uint8_t* far)
{
    const __m512i n = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(near)));
    const __m512i f = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(far)));
    return _mm512_add_epi16(_mm512_add_epi16(n, _mm512_add_epi16(n, n)), f);
}

// Pixels 16 k .. 16 k + 7 in 128-bit lane k of `Low`, 16 k + 8 .. 16 k + 15 in
// that of `High`.
struct TUpsampled {
    __m512i Low, High;
};

inline TUpsampled Upsample(const uint8_t* near, const uint8_t* far, __m512i left, __m512i right)
{
    const __m512i centre = ColumnSums(near, far);
    const __m512i thrice = _mm512_add_epi16(centre, _mm512_add_epi16(centre, centre));
    const __m512i even =
        _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(thrice, ColumnSums(near - 1, far - 1)), left), 4);
    const __m512i odd =
        _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(thrice, ColumnSums(near + 1, far + 1)), right), 4);
    return {_mm512_unpacklo_epi16(even, odd), _mm512_unpackhi_epi16(even, odd)};
}

inline __m512i ScaledRounded(__m512i r, int16_t f)
{
    const __m512i high = _mm512_mulhi_epi16(_mm512_add_epi16(r, r), _mm512_set1_epi16(f));
    return _mm512_srai_epi16(_mm512_add_epi16(high, _mm512_set1_epi16(1)), 1);
}

struct TChannels {
    __m512i Blue, Green, Red;
};

inline TChannels Colour(__m512i luma, __m512i cb, __m512i cr)
{
    const __m512i centre = _mm512_set1_epi16(128);
    const __m512i b = _mm512_sub_epi16(cb, centre);
    const __m512i r = _mm512_sub_epi16(cr, centre);
    const __m512i blue = _mm512_add_epi16(_mm512_add_epi16(b, b), ScaledRounded(b, -14942));
    const __m512i red = _mm512_add_epi16(r, ScaledRounded(r, 26345));
    const __m512i factors = _mm512_set1_epi32(int32_t((uint32_t(18734) << 16) | uint16_t(-22554)));
    const __m512i half = _mm512_set1_epi32(32768);
    const __m512i greenLow =
        _mm512_srai_epi32(_mm512_add_epi32(_mm512_madd_epi16(_mm512_unpacklo_epi16(b, r), factors), half), 16);
    const __m512i greenHigh =
        _mm512_srai_epi32(_mm512_add_epi32(_mm512_madd_epi16(_mm512_unpackhi_epi16(b, r), factors), half), 16);
    const __m512i green = _mm512_sub_epi16(_mm512_packs_epi32(greenLow, greenHigh), r);
    return {_mm512_add_epi16(luma, blue), _mm512_add_epi16(luma, green), _mm512_add_epi16(luma, red)};
}

inline __m512i Mask(size_t index)
{
    return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kInterleaveMasks[index].data())));
}

// The 192 bytes of 64 pixels: 128-bit lane k of each channel holds pixels
// 16 k .. 16 k + 15, which make bytes 48 k .. 48 k + 47.
inline void Store(__m512i blue, __m512i green, __m512i red, uint8_t* bgr)
{
    for (size_t part = 0; part < 3; ++part) {
        // 0xFE: the bitwise or of the three.
        const __m512i out = _mm512_ternarylogic_epi32(_mm512_shuffle_epi8(blue, Mask(3 * part)),
                                                      _mm512_shuffle_epi8(green, Mask(3 * part + 1)),
                                                      _mm512_shuffle_epi8(red, Mask(3 * part + 2)), 0xFE);
        uint8_t* at = bgr + 16 * part;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm512_castsi512_si128(out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 48), _mm512_extracti32x4_epi32(out, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 96), _mm512_extracti32x4_epi32(out, 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 144), _mm512_extracti32x4_epi32(out, 3));
    }
}

// Pixels 2 i .. 2 i + 63, from chroma samples i - 1 .. i + 32. Inlined, so
// that the registers are not passed through memory.
[[gnu::always_inline]] inline void Step(const uint8_t* luma, const JpegYccRows::TChroma& chroma, int32_t i,
                                        __m512i left, __m512i right, uint8_t* bgr)
{
    const TUpsampled cb = Upsample(chroma.CbNear + i, chroma.CbFar + i, left, right);
    const TUpsampled cr = Upsample(chroma.CrNear + i, chroma.CrFar + i, left, right);
    const __m512i y = _mm512_loadu_si512(luma + 2 * i);
    const __m512i zero = _mm512_setzero_si512();
    const TChannels low = Colour(_mm512_unpacklo_epi8(y, zero), cb.Low, cr.Low);
    const TChannels high = Colour(_mm512_unpackhi_epi8(y, zero), cb.High, cr.High);
    Store(_mm512_packus_epi16(low.Blue, high.Blue), _mm512_packus_epi16(low.Green, high.Green),
          _mm512_packus_epi16(low.Red, high.Red), bgr + 6 * i);
}

void RowAvx512(const uint8_t* luma, const JpegYccRows::TChroma& chroma, uint8_t* bgr, int32_t width)
{
    const int32_t last = chroma.Width - 33;
    if (last < 1 || 2 * last + 64 > width) {
        JpegYccRows::Avx2Kernels.Row(luma, chroma, bgr, width);
        return;
    }
    const JpegYccRows::TChroma rows = chroma;
    const __m512i left = _mm512_set1_epi16(int16_t(rows.Left));
    const __m512i right = _mm512_set1_epi16(int16_t(rows.Right));
    for (int32_t i = 1; i < last; i += 32)
        Step(luma, rows, i, left, right, bgr);
    Step(luma, rows, last, left, right, bgr);
    JpegYccRows::PixelsPortable(luma, rows, bgr, 0, 2);
    JpegYccRows::PixelsPortable(luma, rows, bgr, 2 * last + 64, width);
}

}  // namespace

const JpegYccRows::TKernels JpegYccRows::Avx512VlKernels{&RowAvx512};
