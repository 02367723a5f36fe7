// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "modes/Brightness.h"
#include "platform/raster/TBitmap.h"

// The fringe search as the rule states it (see FindFringePoints), one
// Brightness read a pixel, to check the fast search against.
namespace Reference {

inline std::vector<TPoint> FringePoints(const TBitmap& frame, const TRect& work)
{
    std::vector<TPoint> points;
    int64_t p = -1;
    for (int64_t x = work.Left; x <= int64_t(work.Right) - 13; ++x) {
        int32_t best = 1024;
        int64_t row = -1;
        for (int64_t y = work.Top; y <= int64_t(work.Bottom) - 1; ++y) {
            const int32_t s = Brightness(frame, int32_t(x), int32_t(y));
            if (s < best && (p < 0 || std::llabs(p - y) < 10)) {
                best = s;
                row = y;
            }
        }
        if (row > 0) {
            points.push_back(TPoint{int32_t(x), int32_t(row)});
            p = row;
        }
    }
    return points;
}

}  // namespace Reference
