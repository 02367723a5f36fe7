// The row kernels in 256-bit registers; this file is compiled with -mavx2 and
// runs only after the processor has been asked.
#include <immintrin.h>

#include "platform/controls/ShownImageRows.h"

namespace {

using ShownImageRows::Bgr;

// Eight pixels from the 24 bytes at p (32 read) as 0x00RRGGBB each: pixels 0-3
// go to the low half, 4-7 to the high half, each byte triple to its slot.
inline __m256i Expand8(const uint8_t* p)
{
    const __m256i toLanes = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0);
    const __m256i toSlots = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                             0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, toLanes), toSlots);
}

inline void Store(uint32_t* out, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v); }

// Pixels whose eight-pixel load (32 bytes from the first) stays in readable memory.
inline int32_t VectorPixels(int32_t count, size_t slack)
{
    const int64_t readable = 3 * int64_t(count) + int64_t(slack > 8 ? 8 : slack);
    const int64_t loads = readable >= 32 ? (readable - 32) / 24 + 1 : 0;
    const int64_t pixels = loads * 8 < count ? loads * 8 : count / 8 * 8;
    return int32_t(pixels);
}

// Rows at least this long go to memory past the caches: a whole frame's worth
// of them would only push the frame itself out.
constexpr int32_t StreamPixels = 512;

void Opaque(const uint8_t* bgr, uint32_t* out, int32_t count, size_t slack)
{
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    const int32_t vector = VectorPixels(count, slack);
    int32_t x = 0;
    if (vector >= StreamPixels) {
        for (; x < count && (reinterpret_cast<uintptr_t>(out + x) & 31) != 0; ++x)
            out[x] = 0xFF000000u | Bgr(bgr + 3 * x);
        for (; x + 8 <= vector; x += 8)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(out + x), _mm256_or_si256(Expand8(bgr + 3 * x), alpha));
        _mm_sfence();
    }
    for (; x + 8 <= vector; x += 8)
        Store(out + x, _mm256_or_si256(Expand8(bgr + 3 * x), alpha));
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
        const __m256i mark = Expand8(marks + 3 * x);
        const __m256i pixel = Expand8(bgr + 3 * x);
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
        const __m256i pixel = Expand8(bgr + 3 * x);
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
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(Expand8(bgr + 3 * x), keys)) != -1)
            return true;
    for (; x < count; ++x)
        if (Bgr(bgr + 3 * x) != key)
            return true;
    return false;
}

}  // namespace

const ShownImageRows::TRowKernels ShownImageRows::Avx2{Opaque, Overlaid, Keyed, AnyMark};
