// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/PolygonFill.h"

#include <algorithm>

namespace {

// Quads and other small polygons work in stack buffers.
constexpr size_t kStackEdges = 8;

// A 128-bit signed integer for the one product in StartEdge that can need more than 64 bits;
// __extension__ keeps GCC and Clang from warning about the type under pedantic flags.
__extension__ typedef __int128 Wide;

// Sets up the edge from `top` down to `bottom` (top.y < bottom.y) at row firstRow.
void StartEdge(PolygonEdge& edge, TPoint top, TPoint bottom, int64_t firstRow, int64_t endRow)
{
    const int64_t width = int64_t(bottom.x) - top.x;
    const int64_t height = int64_t(bottom.y) - top.y;
    const int64_t rowsDown = firstRow - top.y;
    edge.height = height;
    edge.firstRow = int32_t(firstRow);
    edge.endRow = int32_t(endRow);
    edge.x = top.x;
    edge.remainder = 0;
    // The edge starts above the bitmap, so the walk begins at row 0 instead of top.y. Example: top
    // (0,-1), bottom (3,1) gives along 3 and height 2, so whole rounds 1 up to 2 and remainder is
    // 2*2-3 = 1, which is x 2 for the exact crossing at 1.5.
    if (rowsDown > 0) {
        // x = top.x + ceil(rowsDown * width / height); the product needs up to 64 bits plus sign.
        const Wide along = Wide(rowsDown) * width;
        Wide whole = along / height;
        // Integer division truncates towards zero, which is already the ceiling for a negative
        // product; only a positive one with a remainder needs the extra step.
        if (along % height != 0 && along > 0)
            ++whole;
        edge.x += int64_t(whole);
        edge.remainder = int64_t(whole * height - along);
    }
    // stepWhole is rounded down so that stepPart stays in [0, height): width -3 and height 2 give
    // -1, adjusted to -2, and stepPart is -3 + 4 = 1.
    edge.stepWhole = width / height;
    if (width % height != 0 && width < 0)
        --edge.stepWhole;
    edge.stepPart = width - edge.stepWhole * height;
}

// The exact crossing moves by width/height per row, so the remainder drops by stepPart; below
// zero, x passes one more pixel centre and the remainder wraps back into [0, height). Example:
// width 3, height 2 from x 0 gives x 1, remainder -1, then x 2, remainder 1.
void Advance(PolygonEdge& edge)
{
    edge.x += edge.stepWhole;
    edge.remainder -= edge.stepPart;
    if (edge.remainder < 0) {
        ++edge.x;
        edge.remainder += edge.height;
    }
}

template <class T, class Less>
void InsertionSort(T* items, size_t count, Less less)
{
    for (size_t i = 1; i < count; ++i) {
        T item = items[i];
        size_t j = i;
        for (; j > 0 && less(item, items[j - 1]); --j)
            items[j] = items[j - 1];
        items[j] = item;
    }
}

}  // namespace

void FillPolygon(const RasterTarget& target, std::span<const TPoint> points, Bgr color, PolygonScratch& scratch)
{
    const size_t n = points.size();
    const int32_t bitmapWidth = target.Width();
    const int32_t bitmapHeight = target.Height();
    if (n < 3 || bitmapWidth <= 0 || bitmapHeight <= 0)
        return;

    PolygonEdge stackEdges[kStackEdges];
    PolygonEdge* stackActive[kStackEdges];
    PolygonEdge* edges = stackEdges;
    PolygonEdge** active = stackActive;
    if (n > kStackEdges) {
        scratch.edges.resize(n);
        scratch.active.resize(n);
        edges = scratch.edges.data();
        active = scratch.active.data();
    }

    size_t edgeCount = 0;
    for (size_t i = 0; i < n; ++i) {
        TPoint top = points[i];
        TPoint bottom = points[i + 1 < n ? i + 1 : 0];
        if (top.y == bottom.y)
            continue;
        if (top.y > bottom.y)
            std::swap(top, bottom);
        const int64_t firstRow = std::max<int64_t>(top.y, 0);
        const int64_t endRow = std::min<int64_t>(bottom.y, bitmapHeight);
        if (firstRow < endRow)
            StartEdge(edges[edgeCount++], top, bottom, firstRow, endRow);
    }
    if (edgeCount == 0)
        return;
    // Sorting by first row lets the scan take new edges with a single forward index, next.
    const auto byFirstRow = [](const PolygonEdge& a, const PolygonEdge& b) { return a.firstRow < b.firstRow; };
    if (edgeCount <= kStackEdges)
        InsertionSort(edges, edgeCount, byFirstRow);
    else
        std::sort(edges, edges + edgeCount, byFirstRow);

    size_t next = 0;
    size_t activeCount = 0;
    int32_t y = edges[0].firstRow;
    for (;;) {
        // Edges that end at or above row y leave before new ones join, so at a shared vertex only
        // the edge starting there counts.
        size_t kept = 0;
        for (size_t k = 0; k < activeCount; ++k)
            if (active[k]->endRow > y)
                active[kept++] = active[k];
        activeCount = kept;
        for (; next < edgeCount && edges[next].firstRow <= y; ++next)
            active[activeCount++] = &edges[next];
        // No edge covers this row: jump to the next edge's first row, or stop when none remain.
        if (activeCount == 0) {
            if (next == edgeCount)
                break;
            y = edges[next].firstRow;
            continue;
        }
        // Nearly sorted from the previous row.
        InsertionSort(active, activeCount, [](const PolygonEdge* a, const PolygonEdge* b) { return a->x < b->x; });
        // Each pair of crossings bounds the inside, from the left edge's x up to but not including
        // the right edge's x; an unpaired last edge draws nothing.
        for (size_t k = 0; k + 1 < activeCount; k += 2) {
            const int64_t from = std::max<int64_t>(active[k]->x, 0);
            const int64_t to = std::min<int64_t>(active[k + 1]->x, bitmapWidth);
            if (from < to)
                target.FillSpan(y, int32_t(from), int32_t(to), color);
        }
        // Stepping comes after the spans are drawn; an edge that reaches its endRow is dropped at
        // the top of the loop before it is used again.
        for (size_t k = 0; k < activeCount; ++k)
            Advance(*active[k]);
        ++y;
    }
}
