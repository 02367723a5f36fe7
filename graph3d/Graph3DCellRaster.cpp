// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph3d/Graph3DCellRaster.h"

#include <algorithm>

namespace {

// One edge walked down its rows: x is the leftmost pixel centre at or right of
// the crossing, x = top.x + ceil(k * width / height) on the k-th row.
struct TEdge {
    int32_t x;
    int32_t remainder;  // (x - top.x) * height - k * width, in [0, height)
    int32_t stepWhole;  // floor(width / height)
    int32_t stepPart;  // width - stepWhole * height, in [0, height)
    int32_t height;
    int32_t firstRow;
    int32_t endRow;

    void Advance()
    {
        x += stepWhole;
        remainder -= stepPart;
        if (remainder < 0) {
            ++x;
            remainder += height;
        }
    }
};

void StartEdge(TEdge& edge, TPoint top, TPoint bottom)
{
    const int32_t width = bottom.x - top.x;
    const int32_t height = bottom.y - top.y;
    edge.x = top.x;
    edge.remainder = 0;
    // Steep edges, the most, need no division.
    if (width >= 0 && width < height)
        edge.stepWhole = 0;
    else if (width < 0 && -width <= height)
        edge.stepWhole = -1;
    else
        edge.stepWhole = width / height - (width % height != 0 && width < 0 ? 1 : 0);
    edge.stepPart = width - edge.stepWhole * height;
    edge.height = height;
    edge.firstRow = top.y;
    edge.endRow = bottom.y;
}

void FillRun(uint8_t* pixel, int32_t count, Bgr color)
{
    for (int32_t i = 0; i < count; ++i, pixel += 3) {
        pixel[0] = color.b;
        pixel[1] = color.g;
        pixel[2] = color.r;
    }
}

void FillCell(const RasterTarget& target, const std::array<TPoint, 4>& p, Bgr brush)
{
    TEdge edges[4];
    int32_t count = 0;
    int32_t top = p[0].y, bottom = p[0].y;
    for (size_t i = 0; i < 4; ++i) {
        TPoint a = p[i];
        TPoint b = p[(i + 1) & 3];
        top = std::min(top, a.y);
        bottom = std::max(bottom, a.y);
        if (a.y == b.y)
            continue;
        if (a.y > b.y)
            std::swap(a, b);
        StartEdge(edges[count++], a, b);
    }
    for (int32_t y = top; y < bottom; ++y) {
        int32_t xs[4];
        int32_t crossings = 0;
        for (int32_t e = 0; e < count; ++e) {
            TEdge& edge = edges[e];
            if (edge.firstRow <= y && y < edge.endRow) {
                int32_t k = crossings++;
                for (; k > 0 && edge.x < xs[k - 1]; --k)
                    xs[k] = xs[k - 1];
                xs[k] = edge.x;
                edge.Advance();
            }
        }
        uint8_t* row = target.Row(y);
        for (int32_t k = 0; k + 1 < crossings; k += 2)
            FillRun(row + ptrdiff_t(xs[k]) * 3, xs[k + 1] - xs[k], brush);
    }
}

// The line rule's pixels from `from` up to but not including `to`, both inside:
// the Bresenham walk of the canvas's one-pixel lines, its error step without
// a branch (a cell's short edges would mispredict it at every other pixel).
void StrokeInside(const RasterTarget& target, TPoint from, TPoint to, Bgr color)
{
    const int32_t dx = to.x - from.x;
    const int32_t dy = to.y - from.y;
    const int32_t width = dx < 0 ? -dx : dx;
    const int32_t height = dy < 0 ? -dy : dy;
    const bool xMajor = width >= height;
    const int32_t majorLen = xMajor ? width : height;
    const int32_t minorLen = xMajor ? height : width;
    const ptrdiff_t across = dx >= 0 ? 3 : -3;
    const ptrdiff_t along = dy >= 0 ? -ptrdiff_t(target.Stride()) : ptrdiff_t(target.Stride());  // rows run bottom-up
    const ptrdiff_t majorStep = xMajor ? across : along;
    const ptrdiff_t minorStep = xMajor ? along : across;
    uint8_t* pixel = target.Row(from.y) + ptrdiff_t(from.x) * 3;
    int32_t error = -majorLen - 1;
    for (int32_t step = 0; step < majorLen; ++step) {
        pixel[0] = color.b;
        pixel[1] = color.g;
        pixel[2] = color.r;
        pixel += majorStep;
        error += 2 * minorLen;
        const bool carry = error >= 0;
        pixel += carry ? minorStep : 0;
        error -= carry ? 2 * majorLen : 0;
    }
}

}  // namespace

bool DrawCellInside(const RasterTarget& target, const std::array<TPoint, 4>& corners, bool fill, Bgr brush, Bgr pen)
{
    for (const TPoint& p : corners)
        if (p.x < 0 || p.y < 0 || p.x >= target.Width() || p.y >= target.Height())
            return false;
    if (fill)
        FillCell(target, corners, brush);
    for (size_t i = 0; i < 4; ++i) {
        const TPoint from = corners[i];
        const TPoint to = corners[(i + 1) & 3];
        StrokeInside(target, from, to, pen);
    }
    return true;
}
