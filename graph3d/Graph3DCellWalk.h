// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pixel rules of a cell, shared by the two ways of drawing it
// (Graph3DCellRaster.h, farthest first; Graph3DCellCover.h, nearest first):
// the inside by the even-odd rule with pixel centres at integer coordinates
// (left and top borders inside, right and bottom ones not), as spans of rows.
#include <algorithm>
#include <array>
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

inline void StartEdge(TEdge& edge, TPoint top, TPoint bottom)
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

// The four corner rows in ascending order, by a sorting network.
inline std::array<int32_t, 4> SortedRows(const std::array<TPoint, 4>& p)
{
    std::array<int32_t, 4> y{p[0].y, p[1].y, p[2].y, p[3].y};
    const auto order = [&](size_t i, size_t j) {
        const int32_t low = std::min(y[i], y[j]);
        y[j] = std::max(y[i], y[j]);
        y[i] = low;
    };
    order(0, 1);
    order(2, 3);
    order(0, 2);
    order(1, 3);
    order(1, 2);
    return y;
}

// Calls span(y, from, to) for the pixels from..to-1 of every row y inside the
// cell, top to bottom. The rows between two neighbouring corner rows cross
// the same edges, two or four of them (a closed outline crosses every row an
// even number of times), so the crossing edges are found once per band.
template <class Span>
void FillSpans(const std::array<TPoint, 4>& p, Span&& span)
{
    TEdge edges[4];
    int32_t count = 0;
    for (size_t i = 0; i < 4; ++i) {
        TPoint a = p[i];
        TPoint b = p[(i + 1) & 3];
        if (a.y == b.y)
            continue;
        if (a.y > b.y)
            std::swap(a, b);
        StartEdge(edges[count++], a, b);
    }
    const std::array<int32_t, 4> rows = SortedRows(p);
    for (size_t band = 0; band < 3; ++band) {
        const int32_t from = rows[band];
        const int32_t to = rows[band + 1];
        if (from == to)
            continue;
        TEdge* active[4];
        int32_t crossings = 0;
        for (int32_t e = 0; e < count; ++e)
            if (edges[e].firstRow <= from && to <= edges[e].endRow)
                active[crossings++] = &edges[e];
        if (crossings == 2) {
            TEdge& first = *active[0];
            TEdge& second = *active[1];
            for (int32_t y = from; y < to; ++y) {
                span(y, std::min(first.x, second.x), std::max(first.x, second.x));
                first.Advance();
                second.Advance();
            }
            continue;
        }
        for (int32_t y = from; y < to; ++y) {
            int32_t xs[4];
            for (int32_t k = 0; k < crossings; ++k) {
                int32_t at = k;
                for (; at > 0 && active[k]->x < xs[at - 1]; --at)
                    xs[at] = xs[at - 1];
                xs[at] = active[k]->x;
                active[k]->Advance();
            }
            for (int32_t k = 0; k + 1 < crossings; k += 2)
                span(y, xs[k], xs[k + 1]);
        }
    }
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
