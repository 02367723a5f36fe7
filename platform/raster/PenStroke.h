#pragma once
#include <cstdint>
#include <vector>

#include "platform/raster/RasterTarget.h"
#include "platform/raster/TCanvas.h"

// Wider pens are drawn at most this wide; it bounds the work of absurd widths.
inline constexpr int32_t kMaxPenWidth = 1024;

// Buffers a canvas keeps for wide pens so that strokes do not allocate.
struct StrokeScratch {
    struct Span {
        int32_t from;
        int32_t to;  // inclusive
    };
    int32_t brushWidth = 0;
    std::vector<Span> brushRows;  // rows -(width-1)/2 .. width/2 of the round brush
    std::vector<Span> bitmapRows;  // covered pixels of each bitmap row
};

// Draws the line from `from` to `to` by the line rule with `pen` (whose style
// is not psClear) in `color`. One-pixel pens draw the Bresenham line itself,
// psDash 18 pixels on and 6 off counted from the start of this line. Wider
// pens stamp a round brush of diameter Width on every pixel of that line and
// draw solid whatever their style, as the original platform does.
void StrokeLine(const RasterTarget& target, TPoint from, TPoint to, const TPen& pen, Bgr color,
                StrokeScratch& scratch);
