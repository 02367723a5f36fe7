// SPDX-License-Identifier: GPL-3.0-or-later
// The JPEG colour row in 256-bit registers, 32 pixels (16 chroma samples) a
// step, in 16-bit lanes; this file is compiled with -mavx2 and runs only after
// the processor has been asked. The ends of the row, where the upsampling
// repeats the end samples, go through the plain loop.
#include <immintrin.h>

#include <algorithm>

#include "platform/capture/v4l2/BgrInterleave.h"
#include "platform/capture/v4l2/JpegYccRows.h"

namespace {

// The column sums 3 near + far of the 16 chroma samples from `near` and `far`.
inline __m256i ColumnSums(const uint8_t* near, const uint8_t* far)
{
    const __m256i n = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(near)));
    const __m256i f = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(far)));
    return _mm256_add_epi16(_mm256_add_epi16(n, _mm256_add_epi16(n, n)), f);
}

// The upsampled chroma of 32 pixels from the 16 samples at `near` and `far`
// (which read one sample before and after them), in the order the bytes of a
// 32-byte register unpack to 16-bit lanes: pixels 0-7 and 16-23 in `Low`,
// 8-15 and 24-31 in `High`.
struct TUpsampled {
    __m256i Low, High;
};

inline TUpsampled Upsample(const uint8_t* near, const uint8_t* far, __m256i left, __m256i right)
{
    const __m256i centre = ColumnSums(near, far);
    const __m256i thrice = _mm256_add_epi16(centre, _mm256_add_epi16(centre, centre));
    const __m256i even =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(thrice, ColumnSums(near - 1, far - 1)), left), 4);
    const __m256i odd =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(thrice, ColumnSums(near + 1, far + 1)), right), 4);
    return {_mm256_unpacklo_epi16(even, odd), _mm256_unpackhi_epi16(even, odd)};
}

// (f r + 32768) >> 16 for 16-bit r with |2 r| < 2^15 and |f| < 2^15: the high
// half of 2 r f is (2 r f) >> 16, and halving it rounded down adds the 32768.
inline __m256i ScaledRounded(__m256i r, int16_t f)
{
    const __m256i high = _mm256_mulhi_epi16(_mm256_add_epi16(r, r), _mm256_set1_epi16(f));
    return _mm256_srai_epi16(_mm256_add_epi16(high, _mm256_set1_epi16(1)), 1);
}

struct TChannels {
    __m256i Blue, Green, Red;
};

// Blue, green and red of 16 pixels, 16-bit lanes of luma and upsampled chroma.
// The factors above 2^15 are split: 116130 = 2 * 65536 - 14942,
// -46802 = -65536 + 18734, 91881 = 65536 + 26345.
inline TChannels Colour(__m256i luma, __m256i cb, __m256i cr)
{
    const __m256i centre = _mm256_set1_epi16(128);
    const __m256i b = _mm256_sub_epi16(cb, centre);
    const __m256i r = _mm256_sub_epi16(cr, centre);
    const __m256i blue = _mm256_add_epi16(_mm256_add_epi16(b, b), ScaledRounded(b, -14942));
    const __m256i red = _mm256_add_epi16(r, ScaledRounded(r, 26345));
    // Green in 32-bit lanes: -22554 b + 18734 r of each (b, r) pair.
    const __m256i factors = _mm256_set1_epi32(int32_t((uint32_t(18734) << 16) | uint16_t(-22554)));
    const __m256i half = _mm256_set1_epi32(32768);
    const __m256i greenLow =
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(b, r), factors), half), 16);
    const __m256i greenHigh =
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(b, r), factors), half), 16);
    const __m256i green = _mm256_sub_epi16(_mm256_packs_epi32(greenLow, greenHigh), r);
    return {_mm256_add_epi16(luma, blue), _mm256_add_epi16(luma, green), _mm256_add_epi16(luma, red)};
}

inline __m256i Mask(size_t index)
{
    return _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kInterleaveMasks[index].data())));
}

// The 96 bytes of 32 pixels, each channel's bytes in pixel order in one
// register: the low halves make the first 48 bytes, the high halves the rest.
inline void Store(__m256i blue, __m256i green, __m256i red, uint8_t* bgr)
{
    for (size_t part = 0; part < 3; ++part) {
        const __m256i out = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(blue, Mask(3 * part)), _mm256_shuffle_epi8(green, Mask(3 * part + 1))),
            _mm256_shuffle_epi8(red, Mask(3 * part + 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bgr + 16 * part), _mm256_castsi256_si128(out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bgr + 48 + 16 * part), _mm256_extracti128_si256(out, 1));
    }
}

// Pixels 2 i .. 2 i + 31, from chroma samples i - 1 .. i + 16. Inlined, so
// that the registers are not passed through memory.
[[gnu::always_inline]] inline void Step(const uint8_t* luma, const JpegYccRows::TChroma& chroma, int32_t i,
                                        __m256i left, __m256i right, uint8_t* bgr)
{
    const TUpsampled cb = Upsample(chroma.CbNear + i, chroma.CbFar + i, left, right);
    const TUpsampled cr = Upsample(chroma.CrNear + i, chroma.CrFar + i, left, right);
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(luma + 2 * i));
    const __m256i zero = _mm256_setzero_si256();
    const TChannels low = Colour(_mm256_unpacklo_epi8(y, zero), cb.Low, cr.Low);
    const TChannels high = Colour(_mm256_unpackhi_epi8(y, zero), cb.High, cr.High);
    // The saturating packs clip to 0 .. 255 and put pixels 0-15 in the low
    // half, 16-31 in the high one.
    Store(_mm256_packus_epi16(low.Blue, high.Blue), _mm256_packus_epi16(low.Green, high.Green),
          _mm256_packus_epi16(low.Red, high.Red), bgr + 6 * i);
}

void RowAvx2(const uint8_t* luma, const JpegYccRows::TChroma& chroma, uint8_t* bgr, int32_t width)
{
    // The steps need a chroma sample before and after theirs: they start at
    // sample 1, and the last one ends at sample Width - 2, overlapping the one
    // before it. The end samples' pixels go through the plain loop.
    const int32_t last = chroma.Width - 17;
    if (last < 1 || 2 * last + 32 > width) {
        JpegYccRows::PixelsPortable(luma, chroma, bgr, 0, width);
        return;
    }
    const JpegYccRows::TChroma rows = chroma;  // kept in registers, apart from the stores
    const __m256i left = _mm256_set1_epi16(int16_t(rows.Left));
    const __m256i right = _mm256_set1_epi16(int16_t(rows.Right));
    for (int32_t i = 1; i < last; i += 16)
        Step(luma, rows, i, left, right, bgr);
    Step(luma, rows, last, left, right, bgr);
    JpegYccRows::PixelsPortable(luma, rows, bgr, 0, 2);
    JpegYccRows::PixelsPortable(luma, rows, bgr, 2 * last + 32, width);
}

}  // namespace

const JpegYccRows::TKernels JpegYccRows::Avx2Kernels{&RowAvx2};
