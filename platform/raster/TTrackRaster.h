// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/raster/TCanvas.h"

class TBitmap;

// The pixels of a growing trajectory on one bitmap, kept from step to step so
// that redrawing the whole trajectory costs the pixels it covers, not the
// points it has. The trajectory is the polyline from track[0] through every
// point with a solid one-pixel pen: each line paints its start pixel and not
// its end pixel, clipped to the bitmap, exactly as the canvas draws it.
// A track is taken to grow only at its end between calls; a shorter track or
// another bitmap or bitmap size starts the pixels afresh.
class TTrackRaster {
public:
    // Paints the trajectory of `track` on `bitmap` in `color` (not a system
    // colour) and reports the box around its pixels as the bitmap's change.
    void Paint(TBitmap& bitmap, std::span<const TPoint> track, TColor color);

private:
    void Follow(const TBitmap& bitmap, std::span<const TPoint> track);
    void AddLine(TPoint from, TPoint to);

    const TBitmap* bitmap_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t stride_ = 0;
    size_t points_ = 0;  // track points whose lines are recorded
    std::vector<uint64_t> covered_;  // one bit per pixel, row by row
    std::vector<uint32_t> offsets_;  // byte offset of every covered pixel in the bitmap
    TRect bounds_;  // around every covered pixel; empty while none
};
