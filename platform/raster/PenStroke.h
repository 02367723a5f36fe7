// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/raster/LineWalk.h"
#include "platform/raster/RasterTarget.h"
#include "platform/raster/TCanvas.h"

// Wider pens are drawn at most this wide; it bounds the work of absurd widths.
inline constexpr int32_t kMaxPenWidth = 1024;

// How far a pen's pixels reach from the pixel they are stamped on: `before`
// columns to the left and rows above, `after` to the right and below (0 and 0
// for one-pixel pens).
struct PenReach {
    int32_t before = 0;
    int32_t after = 0;
};

inline PenReach ReachOf(int32_t width)
{
    if (width <= 1)
        return {};
    const int32_t diameter = width < kMaxPenWidth ? width : kMaxPenWidth;
    return {(diameter - 1) / 2, diameter / 2};
}

// Brushes up to this wide are stamped whole, from a table, when the stroke
// needs no clipping.
inline constexpr int32_t kMaxStampWidth = 4;

// A small round brush as runs of pixels, one per row, placed by address from
// the pixel it is stamped on, for bitmaps of one stride.
struct StampTable {
    struct Run {
        ptrdiff_t offset;  // from the stamped pixel to the run's first pixel
        int32_t pixels;
    };
    int32_t width = 0;  // 0: not built
    int32_t stride = 0;
    size_t rows = 0;
    std::array<Run, kMaxStampWidth> runs{};
};

// Buffers a canvas keeps for wide pens so that strokes do not allocate.
struct StrokeScratch {
    struct Span {
        int32_t from;
        int32_t to;  // inclusive
    };
    int32_t brushWidth = 0;
    std::vector<Span> brushRows;  // rows -(width-1)/2 .. width/2 of the round brush
    std::vector<Span> bitmapRows;  // covered pixels of each bitmap row
    StampTable stamp;
};

// Builds scratch.stamp for `width` (2..kMaxStampWidth) and `stride`.
void BuildStamp(StrokeScratch& scratch, int32_t width, int32_t stride);

inline const StampTable& StampFor(StrokeScratch& scratch, int32_t width, int32_t stride)
{
    if (scratch.stamp.width != width || scratch.stamp.stride != stride)
        BuildStamp(scratch, width, stride);
    return scratch.stamp;
}

// Whether every pixel a stroke from (x0, y0) to (x1, y1) can paint lies inside
// the target: both ends with the pen's reach around them (the line stays
// within their box). The fast paths take coordinates one by one: a point just
// written field by field and read back whole stalls the processor.
inline bool StrokeInside(const RasterTarget& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1, PenReach reach)
{
    const int64_t width = target.Width();
    const int64_t height = target.Height();
    return int64_t(std::min(x0, x1)) - reach.before >= 0 && int64_t(std::min(y0, y1)) - reach.before >= 0 &&
        int64_t(std::max(x0, x1)) + reach.after < width && int64_t(std::max(y0, y1)) + reach.after < height;
}

inline void StorePixel(uint8_t* pixel, Bgr color)
{
    pixel[0] = color.b;
    pixel[1] = color.g;
    pixel[2] = color.r;
}

// The pixels of the line rule for a stroke inside the target, by address:
// plot(pixel, step).
template <class Plot>
void WalkStrokeInside(const RasterTarget& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Plot&& plot)
{
    // Image rows run bottom-up in memory: one row down is one stride back.
    WalkLineInside(target.Row(y0) + ptrdiff_t(x0) * 3, x1 - x0, y1 - y0, 3, -ptrdiff_t(target.Stride()), plot);
}

// A solid one-pixel line inside the target (StrokeInside), inline for the
// marks drawn by the thousand.
inline void StrokeThinInside(const RasterTarget& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Bgr color)
{
    WalkStrokeInside(target, x0, y0, x1, y1, [color](uint8_t* pixel, int64_t) { StorePixel(pixel, color); });
}

// A small brush stamped on every pixel of a line inside the target
// (StrokeInside with the brush's reach); overlapping stamps write the same
// colour, so the pixels are those of the general rule.
inline void StampInside(const RasterTarget& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        const StampTable& stamp, Bgr color)
{
    const std::span<const StampTable::Run> runs(stamp.runs.data(), stamp.rows);
    WalkStrokeInside(target, x0, y0, x1, y1, [runs, color](uint8_t* pixel, int64_t) {
        for (const StampTable::Run run : runs)
            for (int32_t i = 0; i < run.pixels; ++i)
                StorePixel(pixel + run.offset + 3 * i, color);
    });
}

// Draws the line from `from` to `to` by the line rule with `pen` (whose style
// is not psClear) in `color`. One-pixel pens draw the Bresenham line itself,
// psDash 18 pixels on and 6 off counted from the start of this line. Wider
// pens stamp a round brush of diameter Width on every pixel of that line and
// draw solid whatever their style: psDash dashes one-pixel lines only.
void StrokeLine(const RasterTarget& target, const TPoint& from, const TPoint& to, const TPen& pen, Bgr color,
                StrokeScratch& scratch);
