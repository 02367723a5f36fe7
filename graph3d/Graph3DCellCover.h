// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The surface's cells drawn nearest first, each pixel written once: a pixel
// takes the colour of the nearest cell whose pixels (Graph3DCellRaster.h:
// the inside, then the outline over it) include it, which is exactly what
// drawing the cells farthest first leaves. A cell whose bounding box is
// already covered by nearer cells is hidden and costs only that test.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "graph3d/Graph3DCellEdges.h"
#include "platform/raster/RasterTarget.h"
#include "platform/raster/TCanvas.h"

class TCellCover {
public:
    // Starts a drawing on `target`, which must outlive it: no pixel covered yet.
    void Begin(const RasterTarget& target);
    // Draws the pixels of the cell that no cell drawn since Begin covers, and
    // covers them; `fill` false: the outline alone. The corners lie inside the
    // target. False when the cell is hidden and nothing was drawn.
    bool Draw(const std::array<TPoint, 4>& corners, bool fill, Bgr brush, Bgr pen);

private:
    static constexpr int32_t kMaskRows = 64;

    bool LoadOpen(TPoint topLeft, TPoint size);
    void DrawTabled(const std::array<TPoint, 4>& corners, TPoint topLeft, TPoint size, bool fill, Bgr brush, Bgr pen);
    void WriteRow(uint64_t* coverRow, TPoint topLeft, TPoint size, int32_t r, uint64_t penBits, uint64_t brushBits,
                  Bgr brush, Bgr pen);
    void DrawSmall(const std::array<TPoint, 4>& corners, TPoint topLeft, TPoint size, bool fill, Bgr brush, Bgr pen);
    bool DrawLarge(const std::array<TPoint, 4>& corners, TRect box, bool fill, Bgr brush, Bgr pen);
    bool BoxCovered(int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    void CoverSpan(int32_t y, int32_t from, int32_t to, Bgr color);

    const RasterTarget* target_ = nullptr;
    const TCellEdgeTable* edges_ = &TCellEdgeTable::Get();
    ptrdiff_t rowBits_ = 0;  // bits per row of covered_, a multiple of 64
    std::vector<uint64_t> covered_;  // one bit per pixel, rows top-down
    // A small cell's pixels as bits: bit x - left of row y - top.
    std::array<uint64_t, kMaskRows> outline_{};
    std::array<uint64_t, kMaskRows> inside_{};
    std::array<uint64_t, kMaskRows> open_{};  // the box's pixels not covered yet
};

// The box first, then the way that suits it; inline, as it runs for every cell
// and about half of the cells end at the hidden test.
inline bool TCellCover::Draw(const std::array<TPoint, 4>& corners, bool fill, Bgr brush, Bgr pen)
{
    const auto& [a, b, c, d] = corners;
    const int32_t left = std::min(std::min(a.x, b.x), std::min(c.x, d.x));
    const int32_t right = std::max(std::max(a.x, b.x), std::max(c.x, d.x));
    const int32_t top = std::min(std::min(a.y, b.y), std::min(c.y, d.y));
    const int32_t bottom = std::max(std::max(a.y, b.y), std::max(c.y, d.y));
    if (right - left < 64 && bottom - top < kMaskRows) {
        const TPoint size{right - left + 1, bottom - top + 1};
        if (!LoadOpen({left, top}, size))
            return false;
        if (size.x <= TCellEdgeTable::kReach + 1 && size.y <= TCellEdgeTable::kReach + 1)
            DrawTabled(corners, {left, top}, size, fill, brush, pen);
        else
            DrawSmall(corners, {left, top}, size, fill, brush, pen);
        return true;
    }
    return DrawLarge(corners, {left, top, right, bottom}, fill, brush, pen);
}

// The uncovered pixels of a small cell's box into open_, row by row; false
// when there are none.
inline bool TCellCover::LoadOpen(TPoint topLeft, TPoint size)
{
    const ptrdiff_t words = rowBits_ / 64;
    const int32_t shift = topLeft.x & 63;
    const bool twoWords = shift + size.x > 64;
    const uint64_t* word = covered_.data() + ptrdiff_t(topLeft.y) * words + (topLeft.x >> 6);
    const uint64_t box = size.x == 64 ? ~uint64_t(0) : (uint64_t(1) << size.x) - 1;
    uint64_t any = 0;
    for (int32_t r = 0; r < size.y; ++r, word += words) {
        uint64_t covered = word[0] >> shift;
        if (twoWords)
            covered |= word[1] << (64 - shift);
        open_[size_t(r)] = ~covered & box;
        any |= open_[size_t(r)];
    }
    return any != 0;
}
