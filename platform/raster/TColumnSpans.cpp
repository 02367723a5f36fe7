// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/TColumnSpans.h"

#include <algorithm>

#include "platform/raster/LineWalk.h"

void TColumnSpans::Reset(int32_t width, int32_t height)
{
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    x_ = y_ = 0;
    exact_ = true;
    spans_.assign(size_t(width_), TSpan{});
}

void TColumnSpans::LineTo(int32_t x, int32_t y)
{
    const int64_t x0 = x_, y0 = y_;
    x_ = x;
    y_ = y;
    if (x < x0)
        exact_ = false;
    if (x0 == x) {
        // A stroke down or up one column: its rows from the start up to the
        // end, the end left out, clipped.
        if (x < 0 || x >= width_ || y0 == y)
            return;
        const int64_t first = y > y0 ? y0 : int64_t(y) + 1;
        const int64_t last = y > y0 ? int64_t(y) - 1 : y0;
        const int64_t top = std::max<int64_t>(first, 0);
        const int64_t bottom = std::min<int64_t>(last, int64_t(height_) - 1);
        if (top > bottom)
            return;
        Paint(x, top);
        Paint(x, bottom);
        return;
    }
    const PixelBox box{0, 0, int64_t(width_) - 1, int64_t(height_) - 1};
    WalkLine(x0, y0, x, y, box, [this](int64_t px, int64_t py, int64_t) { Paint(px, py); });
}
