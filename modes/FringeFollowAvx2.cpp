// SPDX-License-Identifier: GPL-3.0-or-later
// Built with -mavx2; called only when the processor has AVX2.
#include "modes/FringeFollow.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "modes/DarkestRows.h"
#include "platform/cpu/Avx2Pixels.h"

namespace FringeFollowIsa {

namespace {

// A column's keys are read for 24 rows, c - 11 .. c + 12 around a guess c of
// the window's centre p, one row a lane; p may then lie in c - 2 .. c + 3.
constexpr int32_t kLanes = 24;
constexpr int32_t kAbove = 11;  // rows read above c
constexpr int32_t kGuessLow = -2, kGuessHigh = 3;
static_assert(kAbove + kGuessLow - kFollowReach == 0, "the highest window starts at lane 0");
static_assert(kAbove + kGuessHigh + kFollowReach == kLanes - 1, "the lowest window ends at the last lane");

// For p = c + d, all ones in the lanes outside the window, 0 inside.
constexpr std::array<std::array<uint32_t, kLanes>, kGuessHigh - kGuessLow + 1> OutsideLanes()
{
    std::array<std::array<uint32_t, kLanes>, kGuessHigh - kGuessLow + 1> table{};
    for (int32_t d = kGuessLow; d <= kGuessHigh; ++d)
        for (int32_t lane = 0; lane < kLanes; ++lane) {
            const int32_t row = lane - kAbove - d;  // from p
            table[size_t(d - kGuessLow)][size_t(lane)] = (row < -kFollowReach || row > kFollowReach) ? ~0u : 0u;
        }
    return table;
}
constexpr auto kOutside = OutsideLanes();

int32_t Word(const uint8_t* p)
{
    int32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// The keys of 24 rows of one column, lane l for row `top` + l, read a word a
// pixel (the word holds the byte before the pixel, or after it in the first
// column).
struct TColumnKeys {
    __m256i lanes[3];
};

class TKeyReader {
public:
    TKeyReader(const TFollowFrame& frame) : frame_(frame) {}

    bool CanRead(int64_t top) const { return top >= 0 && top + kLanes - 1 < frame_.height; }

    TColumnKeys Read(int64_t x, int64_t top) const
    {
        const bool byteBefore = x > 0;
        const uint8_t* base = frame_.bits + (frame_.height - 1 - top) * frame_.stride + 3 * x - (byteBefore ? 1 : 0);
        const __m256i weights = _mm256_set1_epi32(byteBefore ? 0x01010100 : 0x00010101);
        const __m256i shifted = _mm256_set1_epi16(int16_t(1 << kDarkKeyRowBits));
        const ptrdiff_t step = -frame_.stride;
        TColumnKeys keys;
        for (int32_t group = 0; group < 3; ++group) {
            const uint8_t* row = base + ptrdiff_t(8 * group) * step;
            __m128i low = _mm_cvtsi32_si128(Word(row));
            low = _mm_insert_epi32(low, Word(row + step), 1);
            low = _mm_insert_epi32(low, Word(row + 2 * step), 2);
            low = _mm_insert_epi32(low, Word(row + 3 * step), 3);
            __m128i high = _mm_cvtsi32_si128(Word(row + 4 * step));
            high = _mm_insert_epi32(high, Word(row + 5 * step), 1);
            high = _mm_insert_epi32(high, Word(row + 6 * step), 2);
            high = _mm_insert_epi32(high, Word(row + 7 * step), 3);
            const __m256i words = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
            const __m256i lane =
                _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(8 * group));
            keys.lanes[group] = _mm256_or_si256(_mm256_madd_epi16(_mm256_maddubs_epi16(words, weights), shifted), lane);
        }
        return keys;
    }

private:
    const TFollowFrame& frame_;
};

// The smallest key of the window around p = c + d.
uint32_t WindowKey(const TColumnKeys& keys, int32_t d)
{
    const uint32_t* outside = kOutside[size_t(d - kGuessLow)].data();
    __m256i m = _mm256_set1_epi32(-1);
    for (int32_t group = 0; group < 3; ++group)
        m = _mm256_min_epu32(
            m,
            _mm256_or_si256(keys.lanes[group],
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(outside + 8 * group))));
    __m128i h = _mm_min_epu32(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
    h = _mm_min_epu32(h, _mm_shuffle_epi32(h, _MM_SHUFFLE(1, 0, 3, 2)));
    h = _mm_min_epu32(h, _mm_shuffle_epi32(h, _MM_SHUFFLE(2, 3, 0, 1)));
    return uint32_t(_mm_cvtsi128_si32(h));
}

// Where a fringe runs level, eight columns at once: the keys of the windows of
// rows p - 9 .. p + 9 of columns x .. x + 7, keys[i] for column x + i, each
// key's row counted from p - 9. Reads 28 bytes from pixel x of each row. The
// darkest-row sweep's kernel for eight columns and 19 rows, kept in registers.
constexpr int32_t kLevelColumns = 8;
constexpr int64_t kLevelReadPixels = 10;  // 28 bytes, rounded up to whole pixels

void LevelKeys(const TFollowFrame& frame, int64_t x, int64_t p, uint32_t* keys)
{
    const __m256i shifted = _mm256_set1_epi16(int16_t(1 << kDarkKeyRowBits));
    const uint8_t* pixel = frame.bits + (frame.height - 1 - (p - kFollowReach)) * frame.stride + 3 * x;
    __m256i darkest = _mm256_set1_epi32(-1);
    for (int32_t r = 0; r <= 2 * kFollowReach; ++r, pixel -= frame.stride)
        darkest =
            _mm256_min_epu32(darkest, _mm256_or_si256(ColourSums(LoadPixels8(pixel), shifted), _mm256_set1_epi32(r)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(keys), darkest);
}

// Each column's keys are read while the column before is still being decided,
// around that column's centre: the next centre is mostly within a row or two
// of it. A guess that misses is read again. While the point stays in its row,
// eight columns are searched at once for that row's window, and taken up to
// the first whose point moves.
TFollowed FollowAvx2(const TFollowFrame& frame, int64_t x, int64_t end, int64_t p, TPoint* out)
{
    if (frame.height < kLanes)
        return PortableKernels.Follow(frame, x, end, p, out);
    const TKeyReader reader(frame);
    size_t points = 0;
    TColumnKeys keys{};
    int64_t centre = 0;
    bool read = false;
    bool level = false;  // the last column left p where it was
    while (x <= end && p - kFollowReach >= frame.lowest && p + kFollowReach <= frame.highest) {
        if (level && x + kLevelColumns - 1 <= end && x + kLevelReadPixels <= frame.width) {
            uint32_t keys8[kLevelColumns];
            LevelKeys(frame, x, p, keys8);
            int32_t k = 0;
            while (k < kLevelColumns) {
                const int64_t row = p - kFollowReach + DarkKeyRow(keys8[k++]);
                if (row > 0) {
                    out[points++] = TPoint{int32_t(x + k - 1), int32_t(row)};
                    if (row != p) {
                        p = row;
                        level = false;
                        break;
                    }
                }
            }
            x += k;
            read = false;
            continue;
        }
        const int64_t before = p;
        if (!read || p - centre < kGuessLow || p - centre > kGuessHigh) {
            centre = reader.CanRead(p - kAbove) ? p : (p - kAbove < 0 ? kAbove : frame.height - kLanes + kAbove);
            keys = reader.Read(x, centre - kAbove);
        }
        // The next column around this one's centre, before this one is decided.
        TColumnKeys next{};
        const bool ahead = x < end && reader.CanRead(p - kAbove);
        if (ahead)
            next = reader.Read(x + 1, p - kAbove);
        // All white, the first row is the one taken, and it has the smallest key.
        const int64_t row = centre - kAbove + DarkKeyRow(WindowKey(keys, int32_t(p - centre)));
        read = ahead;
        if (ahead) {
            keys = next;
            centre = p;
        }
        if (row > 0) {
            out[points++] = TPoint{int32_t(x), int32_t(row)};
            p = row;
        }
        level = p == before;
        ++x;
    }
    return {x, p, points};
}

}  // namespace

const TKernels Avx2Kernels{FollowAvx2};

}  // namespace FringeFollowIsa
