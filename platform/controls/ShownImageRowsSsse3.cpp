// SPDX-License-Identifier: GPL-3.0-or-later
// The row kernels in 128-bit registers; this file is compiled with -mssse3 and
// runs only after the processor has been asked.
#include <immintrin.h>

#include "platform/controls/ShownImageRows.h"

namespace {

using ShownImageRows::Bgr;

// Four pixels from the 12 bytes at p (16 read) as 0x00RRGGBB each.
inline __m128i Expand4(const uint8_t* p)
{
    const __m128i toSlots = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), toSlots);
}

inline void Store(uint32_t* out, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
}

// Pixels whose four-pixel loads (16 bytes from the first) stay in readable memory.
inline int32_t VectorPixels(int32_t count, size_t slack)
{
    const int64_t readable = 3 * int64_t(count) + int64_t(slack > 4 ? 4 : slack);
    const int64_t loads = readable >= 16 ? (readable - 16) / 12 + 1 : 0;
    const int64_t pixels = loads * 4 < count ? loads * 4 : count / 4 * 4;
    return int32_t(pixels);
}

void Opaque(const uint8_t* bgr, uint32_t* out, int32_t count, size_t slack)
{
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    const int32_t vector = VectorPixels(count, slack);
    int32_t x = 0;
    for (; x < vector; x += 4)
        Store(out + x, _mm_or_si128(Expand4(bgr + 3 * x), alpha));
    for (; x < count; ++x)
        out[x] = 0xFF000000u | Bgr(bgr + 3 * x);
}

void Overlaid(const uint8_t* bgr, const uint8_t* marks, uint32_t key, uint32_t* out, int32_t count, size_t slack)
{
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    const __m128i keys = _mm_set1_epi32(int(key));
    const int32_t vector = VectorPixels(count, slack);
    int32_t x = 0;
    for (; x < vector; x += 4) {
        const __m128i mark = Expand4(marks + 3 * x);
        const __m128i pixel = Expand4(bgr + 3 * x);
        const __m128i keyed = _mm_cmpeq_epi32(mark, keys);
        const __m128i chosen = _mm_or_si128(_mm_and_si128(keyed, pixel), _mm_andnot_si128(keyed, mark));
        Store(out + x, _mm_or_si128(chosen, alpha));
    }
    for (; x < count; ++x) {
        const uint32_t mark = Bgr(marks + 3 * x);
        out[x] = 0xFF000000u | (mark != key ? mark : Bgr(bgr + 3 * x));
    }
}

void Keyed(const uint8_t* bgr, uint32_t key, uint32_t* out, int32_t count, size_t slack)
{
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    const __m128i keys = _mm_set1_epi32(int(key));
    const int32_t vector = VectorPixels(count, slack);
    int32_t x = 0;
    for (; x < vector; x += 4) {
        const __m128i pixel = Expand4(bgr + 3 * x);
        Store(out + x, _mm_andnot_si128(_mm_cmpeq_epi32(pixel, keys), _mm_or_si128(pixel, alpha)));
    }
    for (; x < count; ++x) {
        const uint32_t pixel = Bgr(bgr + 3 * x);
        out[x] = pixel == key ? 0u : 0xFF000000u | pixel;
    }
}

bool AnyMark(const uint8_t* bgr, uint32_t key, int32_t count, size_t slack)
{
    const __m128i keys = _mm_set1_epi32(int(key));
    const int32_t vector = VectorPixels(count, slack);
    int32_t x = 0;
    for (; x < vector; x += 4)
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(Expand4(bgr + 3 * x), keys)) != 0xFFFF)
            return true;
    for (; x < count; ++x)
        if (Bgr(bgr + 3 * x) != key)
            return true;
    return false;
}

}  // namespace

const ShownImageRows::TRowKernels ShownImageRows::Ssse3Kernels{Opaque, Overlaid, Keyed, AnyMark, nullptr};
