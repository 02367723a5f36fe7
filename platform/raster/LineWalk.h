// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

// An inclusive box of pixel positions.
struct PixelBox {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = -1;
    int64_t bottom = -1;
    bool Contains(int64_t x, int64_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

namespace line_walk_detail {

// Entry-point arithmetic of lines spanning the whole 32-bit plane needs
// about 67 bits.
__extension__ typedef __int128 Wide;

// num / den rounded up, den > 0.
inline Wide CeilDiv(Wide num, Wide den)
{
    const Wide q = num / den;
    return (num % den != 0 && num > 0) ? q + 1 : q;
}

}  // namespace line_walk_detail

// Visits the pixels of the Bresenham line from (x0, y0) to (x1, y1), start
// included and end excluded, that lie in `box`, in drawing order, as
// plot(x, y, step) where step counts pixels from the start of the whole line.
//
// Pixel `step` sits `step` places along the major axis and
// floor((2 * step * minor + major - 1) / (2 * major)) places along the minor
// axis (major, minor: the absolute extents), i.e. the nearest pixel with ties
// towards the start. The visible steps are solved for first and the error
// term is set up at the first of them, so a clipped line paints exactly what
// the unclipped one would, and the work is bounded by the box.
template <class Plot>
void WalkLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const PixelBox& box, Plot&& plot)
{
    using line_walk_detail::CeilDiv;
    using line_walk_detail::Wide;

    const int64_t dx = x1 - x0;
    const int64_t dy = y1 - y0;
    if (dx == 0 && dy == 0)
        return;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const int64_t major0 = xMajor ? x0 : y0;
    const int64_t minor0 = xMajor ? y0 : x0;
    const int64_t dMajor = xMajor ? dx : dy;
    const int64_t dMinor = xMajor ? dy : dx;
    const int64_t majorLen = dMajor < 0 ? -dMajor : dMajor;
    const int64_t minorLen = dMinor < 0 ? -dMinor : dMinor;
    const int64_t majorStep = dMajor > 0 ? 1 : -1;
    const int64_t minorStep = dMinor >= 0 ? 1 : -1;

    int64_t first = 0;
    int64_t last = majorLen - 1;
    int64_t minorOffset = 0;
    int64_t error = -majorLen - 1;  // remainder - 2 * majorLen, in [-2 * majorLen, 0)

    if (!box.Contains(x0, y0) || !box.Contains(x1, y1)) {
        const int64_t majorLo = xMajor ? box.left : box.top;
        const int64_t majorHi = xMajor ? box.right : box.bottom;
        const int64_t minorLo = xMajor ? box.top : box.left;
        const int64_t minorHi = xMajor ? box.bottom : box.right;
        first = std::max<int64_t>(first, majorStep > 0 ? majorLo - major0 : major0 - majorHi);
        last = std::min<int64_t>(last, majorStep > 0 ? majorHi - major0 : major0 - majorLo);
        const int64_t offsetLo = minorStep > 0 ? minorLo - minor0 : minor0 - minorHi;
        const int64_t offsetHi = minorStep > 0 ? minorHi - minor0 : minor0 - minorLo;
        // The minor offset runs from 0 up to at most minorLen.
        if (offsetHi < 0 || offsetLo > minorLen)
            return;
        const Wide twoMajor = Wide(2) * majorLen;
        const Wide twoMinor = Wide(2) * minorLen;
        if (offsetLo > 0)  // first step whose offset reaches offsetLo
            first = std::max<int64_t>(first, int64_t(CeilDiv(twoMajor * offsetLo - majorLen + 1, twoMinor)));
        if (offsetHi < minorLen)  // last step before the offset passes offsetHi
            last = std::min<int64_t>(last, int64_t(CeilDiv(twoMajor * (offsetHi + 1) - majorLen + 1, twoMinor)) - 1);
        if (first > last)
            return;
        const Wide numerator = twoMinor * first + majorLen - 1;
        minorOffset = int64_t(numerator / twoMajor);
        error = int64_t(numerator - Wide(minorOffset) * twoMajor) - 2 * majorLen;
    }

    int64_t major = major0 + majorStep * first;
    int64_t minor = minor0 + minorStep * minorOffset;
    for (int64_t step = first; step <= last; ++step) {
        if (xMajor)
            plot(major, minor, step);
        else
            plot(minor, major, step);
        major += majorStep;
        error += 2 * minorLen;
        if (error >= 0) {
            minor += minorStep;
            error -= 2 * majorLen;
        }
    }
}

// The same pixels for a line that needs no clipping, by address: start is the
// address of the first pixel, `right` and `down` the address steps to the
// next pixel in x and in y; plot(pixel, step). The same error term as
// WalkLine, stepped by pointer.
template <class Pixel, class Plot>
void WalkLineInside(Pixel* start, int32_t dx, int32_t dy, ptrdiff_t right, ptrdiff_t down, Plot&& plot)
{
    const int64_t width = dx < 0 ? -int64_t(dx) : dx;
    const int64_t height = dy < 0 ? -int64_t(dy) : dy;
    const bool xMajor = width >= height;
    const int64_t majorLen = xMajor ? width : height;
    const int64_t minorLen = xMajor ? height : width;
    const ptrdiff_t across = dx >= 0 ? right : -right;
    const ptrdiff_t along = dy >= 0 ? down : -down;
    const ptrdiff_t majorStep = xMajor ? across : along;
    const ptrdiff_t minorStep = xMajor ? along : across;
    Pixel* pixel = start;
    int64_t error = -majorLen - 1;
    for (int64_t step = 0; step < majorLen; ++step) {
        plot(pixel, step);
        pixel += majorStep;
        error += 2 * minorLen;
        if (error >= 0) {
            pixel += minorStep;
            error -= 2 * majorLen;
        }
    }
}
