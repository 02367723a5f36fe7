// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/FringeFollow.h"

#include "modes/DarkestRows.h"
#include "platform/cpu/CpuIsa.h"

namespace {

TFollowed FollowPortable(const TFollowFrame& frame, int64_t x, int64_t end, int64_t p, TPoint* out)
{
    size_t points = 0;
    for (; x <= end && p - kFollowReach >= frame.lowest && p + kFollowReach <= frame.highest; ++x) {
        const int64_t first = p - kFollowReach;
        const uint8_t* pixel = frame.bits + (frame.height - 1 - first) * frame.stride + 3 * x;
        // All white, the first row is the one taken, and it has the smallest key.
        const uint32_t key = DarkestOfColumn(pixel, -frame.stride, 2 * kFollowReach + 1);
        const int64_t row = first + DarkKeyRow(key);
        if (row > 0) {
            out[points++] = TPoint{int32_t(x), int32_t(row)};
            p = row;
        }
    }
    return {x, p, points};
}

}  // namespace

const FringeFollowIsa::TKernels FringeFollowIsa::PortableKernels{FollowPortable};

TFollowed FollowFringe(const TFollowFrame& frame, int64_t x, int64_t end, int64_t p, TPoint* out)
{
    static constexpr TIsaTables<FringeFollowIsa::TKernels> tables
    {
        &FringeFollowIsa::PortableKernels,
#if defined(__x86_64__) || defined(__i386__)
            nullptr, &FringeFollowIsa::Avx2Kernels
#endif
    };
    return ActiveKernels(tables).Follow(frame, x, end, p, out);
}
