// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pixel rules of a cell, shared by the two ways of drawing it
// (Graph3DCellRaster.h, farthest first; Graph3DCellCover.h, nearest first):
// the inside by the even-odd rule with pixel centres at integer coordinates
// (left and top borders inside, right and bottom ones not), as spans of rows.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include "platform/raster/TCanvas.h"

namespace graph3d_walk {

// One edge walked down its rows: x is the leftmost pixel centre at or right of
// the crossing, x = top.x + ceil(k * width / height) on the k-th row.
struct TEdge {
    int32_t x;
    int32_t remainder;  // (x - top.x) * height - k * width, in [0, height)
    int32_t stepWhole;  // floor(width / height)
    int32_t stepPart;  // width - stepWhole * height, in [0, height)
    int32_t height;
    int32_t firstRow;
    int32_t endRow;  // a horizontal edge has no rows

    bool Crosses(int32_t y) const { return (firstRow <= y) & (y < endRow); }
    // One row down when `on`, without a branch: cells are small and of every
    // shape, so the pattern of branches would be guessed wrong again and again.
    void AdvanceIf(bool on)
    {
        x += on ? stepWhole : 0;
        remainder -= on ? stepPart : 0;
        const bool carry = remainder < 0;
        x += carry;
        remainder += carry ? height : 0;
    }
};

inline TEdge StartEdge(TPoint a, TPoint b)
{
    if (a.y > b.y)
        std::swap(a, b);
    const int32_t width = b.x - a.x;
    const int32_t height = std::max(b.y - a.y, 1);
    // Floor division: the quotient truncates towards zero.
    const int32_t whole = width / height - ((width % height != 0) & (width < 0));
    return {a.x, 0, whole, width - whole * height, height, a.y, b.y};
}

// Calls span(y, from, to) for the pixels from..to-1 of every row y inside the
// cell, top to bottom (from > to: none). A row crosses two edges, or all four
// where the outline folds (a closed outline crosses every row an even number
// of times).
template <class Span>
void FillSpans(const std::array<TPoint, 4>& p, Span&& span)
{
    std::array<TEdge, 4> edges;
    int32_t top = p[0].y;
    int32_t bottom = p[0].y;
    for (size_t i = 0; i < 4; ++i) {
        edges[i] = StartEdge(p[i], p[(i + 1) & 3]);
        top = std::min(top, p[i].y);
        bottom = std::max(bottom, p[i].y);
    }
    for (int32_t y = top; y < bottom; ++y) {
        std::array<bool, 4> on;
        int32_t low = INT32_MAX;
        int32_t high = INT32_MIN;
        int32_t crossings = 0;
        for (size_t e = 0; e < 4; ++e) {
            on[e] = edges[e].Crosses(y);
            low = on[e] ? std::min(low, edges[e].x) : low;
            high = on[e] ? std::max(high, edges[e].x) : high;
            crossings += on[e];
        }
        if (crossings == 4) [[unlikely]] {
            std::array<int32_t, 4> xs{edges[0].x, edges[1].x, edges[2].x, edges[3].x};
            std::sort(xs.begin(), xs.end());
            span(y, xs[0], xs[1]);
            span(y, xs[2], xs[3]);
        } else {
            span(y, low, high);
        }
        for (size_t e = 0; e < 4; ++e)
            edges[e].AdvanceIf(on[e]);
    }
}

// Calls crossing(y, x) for every row y the edge a-b crosses, with x the
// edge's pixel there; ForEachCrossing does so for the cell's edges in turn. By the even-odd rule the inside of a row
// is what lies right of an odd number of its crossings: toggling "x and every
// pixel right of it" at each crossing leaves the spans of FillSpans.
template <class Crossing>
void ForEachEdgeCrossing(TPoint a, TPoint b, Crossing&& crossing)
{
    if (a.y == b.y)
        return;  // a horizontal edge crosses no row
    TEdge edge = StartEdge(a, b);
    for (int32_t y = edge.firstRow; y < edge.endRow; ++y) {
        crossing(y, edge.x);
        edge.AdvanceIf(true);
    }
}

template <class Crossing>
void ForEachCrossing(const std::array<TPoint, 4>& p, Crossing&& crossing)
{
    for (size_t i = 0; i < 4; ++i)
        ForEachEdgeCrossing(p[i], p[(i + 1) & 3], crossing);
}

// Walks the line rule's pixels from `from` up to but not including `to`: the
// Bresenham walk of the canvas's one-pixel lines, its error step without a
// branch (a cell's short edges would mispredict it at every other pixel).
// `cursor` stands on `from`; it gives cursor.Offset(dx, dy) for a move by
// -1..1 pixels (y down), cursor.Move(offset) and cursor.Plot() for the pixel
// it stands on.
template <class Cursor>
void WalkLine(TPoint from, TPoint to, Cursor& cursor)
{
    const int32_t dx = to.x - from.x;
    const int32_t dy = to.y - from.y;
    const int32_t width = dx < 0 ? -dx : dx;
    const int32_t height = dy < 0 ? -dy : dy;
    const bool xMajor = width >= height;
    const int32_t majorLen = xMajor ? width : height;
    const int32_t minorLen = xMajor ? height : width;
    const auto across = cursor.Offset(dx >= 0 ? 1 : -1, 0);
    const auto along = cursor.Offset(0, dy >= 0 ? 1 : -1);
    const auto majorStep = xMajor ? across : along;
    const auto minorStep = xMajor ? along : across;
    const auto still = cursor.Offset(0, 0);
    int32_t error = -majorLen - 1;
    for (int32_t step = 0; step < majorLen; ++step) {
        cursor.Plot();
        cursor.Move(majorStep);
        error += 2 * minorLen;
        const bool carry = error >= 0;
        cursor.Move(carry ? minorStep : still);
        error -= carry ? 2 * majorLen : 0;
    }
}

}  // namespace graph3d_walk
