// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/raster/TCanvas.h"

// Following a dark fringe column by column where nothing needs clipping: each
// column takes the first darkest of the 19 rows p - 9 .. p + 9 around the last
// point's row p, or the first of them when all are white (765), and the row
// becomes a point and the new p when it is above 0.
constexpr int32_t kFollowReach = 9;  // a window reaches this far from p

struct TFollowFrame {
    const uint8_t* bits = nullptr;  // the frame's block: the bottom row first
    ptrdiff_t stride = 0;
    int64_t width = 0, height = 0;
    int64_t lowest = 0, highest = -1;  // rows a window may span, inside the frame
};

struct TFollowed {
    int64_t x = 0;  // the first column not followed
    int64_t p = 0;  // the row of the last point
    size_t points = 0;  // points written
};

// Follows columns x .. end (all inside the frame) while the window around p
// lies within frame.lowest .. frame.highest, writing the points found to
// `out` (room for end - x + 1).
TFollowed FollowFringe(const TFollowFrame& frame, int64_t x, int64_t end, int64_t p, TPoint* out);

// The following once per instruction set; FollowFringe picks one.
namespace FringeFollowIsa {
struct TKernels {
    TFollowed (*Follow)(const TFollowFrame& frame, int64_t x, int64_t end, int64_t p, TPoint* out);
};
extern const TKernels PortableKernels;
#if defined(__x86_64__) || defined(__i386__)
extern const TKernels Avx2Kernels;
#endif
}  // namespace FringeFollowIsa
