// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/raster/RasterTarget.h"
#include "platform/raster/TCanvas.h"

// One non-horizontal polygon edge, walked down the scanlines it crosses.
// No member initialisers: the filler keeps a stack array of these per call
// and sets every field it reads.
struct PolygonEdge {
    int64_t x;  // leftmost pixel centre at or right of the crossing
    int64_t remainder;  // x * height minus the exact crossing times height, in [0, height)
    int64_t stepWhole;  // floor(width / height): x advance per scanline ...
    int64_t stepPart;  // ... and what is left over, in [0, height)
    int64_t height;
    int32_t firstRow;  // scanlines firstRow..endRow-1, clipped to the bitmap
    int32_t endRow;
};

// Buffers for polygons of more than a handful of points, kept by the canvas.
struct PolygonScratch {
    std::vector<PolygonEdge> edges;
    std::vector<PolygonEdge*> active;
};

// Fills the inside of the closed polygon by the even-odd rule: pixel (x, y),
// its centre at integer coordinates, is inside when an odd number of edges
// cross row y at or left of x. An edge covers rows from its upper end up to
// but not including its lower end, so shared edges and vertices are painted
// once, left and top borders are inside and right and bottom ones are not.
void FillPolygon(const RasterTarget& target, std::span<const TPoint> points, Bgr color, PolygonScratch& scratch);
