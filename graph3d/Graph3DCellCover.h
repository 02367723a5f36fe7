// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The surface's cells drawn nearest first, each pixel written once: a pixel
// takes the colour of the nearest cell whose pixels (Graph3DCellRaster.h:
// the inside, then the outline over it) include it, which is exactly what
// drawing the cells farthest first leaves. A cell whose bounding box is
// already covered by nearer cells is hidden and costs only that test.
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
