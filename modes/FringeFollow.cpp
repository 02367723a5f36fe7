#include "modes/FringeFollow.h"

#include "modes/DarkestRows.h"

namespace FringeFollowIsa {

TFollowed Portable(const TFollowFrame& frame, int64_t x, int64_t end, int64_t p, TPoint* out)
{
    size_t points = 0;
    for (; x <= end && p - kFollowReach >= frame.lowest && p + kFollowReach <= frame.highest; ++x) {
        const int64_t first = p - kFollowReach;
        const uint8_t* pixel = frame.bits + (frame.height - 1 - first) * frame.stride + 3 * x;
        // All white, the first row is the one taken, and it has the smallest key.
        const uint32_t key = DarkestRowsIsa::ColumnPortable(pixel, -frame.stride, 2 * kFollowReach + 1);
        const int64_t row = first + DarkKeyRow(key);
        if (row > 0) {
            out[points++] = TPoint{int32_t(x), int32_t(row)};
            p = row;
        }
    }
    return {x, p, points};
}

}  // namespace FringeFollowIsa

TFollowed FollowFringe(const TFollowFrame& frame, int64_t x, int64_t end, int64_t p, TPoint* out)
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return FringeFollowIsa::Avx2(frame, x, end, p, out);
#endif
    return FringeFollowIsa::Portable(frame, x, end, p, out);
}
