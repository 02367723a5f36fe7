// SPDX-License-Identifier: GPL-3.0-or-later
// The row kernels in 256-bit registers; this file is compiled with -mavx2 and
// runs only after the processor has been asked.
#include <immintrin.h>

#include "platform/controls/ShownImageRows.h"
#include "platform/cpu/Avx2Pixels.h"

namespace {

using ShownImageRows::Bgr;

inline void Store(uint32_t* out, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
}

// Pixels whose eight-pixel loads (28 bytes from the first) stay in readable memory.
inline int32_t VectorPixels(int32_t count, size_t slack)
{
    const int64_t readable = 3 * int64_t(count) + int64_t(slack > 4 ? 4 : slack);
    const int64_t loads = readable >= 28 ? (readable - 28) / 24 + 1 : 0;
    const int64_t pixels = loads * 8 < count ? loads * 8 : count / 8 * 8;
    return int32_t(pixels);
}

// Long rows go straight to memory, past the caches: what is shown is read next
// by the display server, not by this program, and a frame's worth of it would
// only push the frame itself out of the caches. They are not drained row by
// row (Drain, once for the area): a drain waits for memory, and the next row's
// first store would wait for it.
constexpr int32_t StreamPixels = 512;

void Opaque(const uint8_t* bgr, uint32_t* out, int32_t count, size_t slack)
{
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    const int32_t vector = VectorPixels(count, slack);
    int32_t x = 0;
    if (vector >= StreamPixels) {
        // Only whole cache lines stream. The partly written lines at both ends
        // of the row, whose other bytes are not this row's, go through the
        // caches: a line streamed in part reaches memory in pieces, which
        // costs more than reading it first. No line takes both kinds of store.
        for (; x < count && (reinterpret_cast<uintptr_t>(out + x) & 63) != 0; ++x)
            out[x] = 0xFF000000u | Bgr(bgr + 3 * x);
        for (; x + 16 <= vector; x += 16) {
            _mm256_stream_si256(reinterpret_cast<__m256i*>(out + x), _mm256_or_si256(LoadPixels8(bgr + 3 * x), alpha));
            _mm256_stream_si256(reinterpret_cast<__m256i*>(out + x + 8),
                                _mm256_or_si256(LoadPixels8(bgr + 3 * (x + 8)), alpha));
        }
        for (; x + 8 <= vector; x += 8)
            Store(out + x, _mm256_or_si256(LoadPixels8(bgr + 3 * x), alpha));
        for (; x < count; ++x)
            out[x] = 0xFF000000u | Bgr(bgr + 3 * x);
        return;
    }
    for (; x < vector; x += 8)
        Store(out + x, _mm256_or_si256(LoadPixels8(bgr + 3 * x), alpha));
    for (; x < count; ++x)
        out[x] = 0xFF000000u | Bgr(bgr + 3 * x);
}

void Overlaid(const uint8_t* bgr, const uint8_t* marks, uint32_t key, uint32_t* out, int32_t count, size_t slack)
{
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i keys = _mm256_set1_epi32(int(key));
    const int32_t vector = VectorPixels(count, slack);
    int32_t x = 0;
    for (; x < vector; x += 8) {
        const __m256i mark = LoadPixels8(marks + 3 * x);
        const __m256i pixel = LoadPixels8(bgr + 3 * x);
        const __m256i keyed = _mm256_cmpeq_epi32(mark, keys);
        Store(out + x, _mm256_or_si256(_mm256_blendv_epi8(mark, pixel, keyed), alpha));
    }
    for (; x < count; ++x) {
        const uint32_t mark = Bgr(marks + 3 * x);
        out[x] = 0xFF000000u | (mark != key ? mark : Bgr(bgr + 3 * x));
    }
}

void Keyed(const uint8_t* bgr, uint32_t key, uint32_t* out, int32_t count, size_t slack)
{
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i keys = _mm256_set1_epi32(int(key));
    const int32_t vector = VectorPixels(count, slack);
    int32_t x = 0;
    for (; x < vector; x += 8) {
        const __m256i pixel = LoadPixels8(bgr + 3 * x);
        Store(out + x, _mm256_andnot_si256(_mm256_cmpeq_epi32(pixel, keys), _mm256_or_si256(pixel, alpha)));
    }
    for (; x < count; ++x) {
        const uint32_t pixel = Bgr(bgr + 3 * x);
        out[x] = pixel == key ? 0u : 0xFF000000u | pixel;
    }
}

bool AnyMark(const uint8_t* bgr, uint32_t key, int32_t count, size_t slack)
{
    const __m256i keys = _mm256_set1_epi32(int(key));
    const int32_t vector = VectorPixels(count, slack);
    int32_t x = 0;
    for (; x < vector; x += 8)
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(LoadPixels8(bgr + 3 * x), keys)) != -1)
            return true;
    for (; x < count; ++x)
        if (Bgr(bgr + 3 * x) != key)
            return true;
    return false;
}

void Drain()
{
    _mm_sfence();
}

}  // namespace

const ShownImageRows::TRowKernels ShownImageRows::Avx2Kernels{Opaque, Overlaid, Keyed, AnyMark, Drain};
