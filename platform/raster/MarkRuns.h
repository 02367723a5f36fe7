// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <span>

#include "platform/raster/TCanvas.h"

class TBitmap;
struct StrokeScratch;

// The marks drawn by the thousand (TCanvas::Crosses and TCanvas::Polyline)
// painted straight into the bitmap where they need no clipping, in runs: the
// pixels are exactly those the canvas strokes paint, but each call reports its
// change once, as the boxes around a few runs of consecutive points (tight
// around a fringe that runs across the picture). A mark that reaches past the
// bitmap's edge is stroked by the canvas, which clips it and reports it. Either
// way the canvas ends with the pen position the strokes leave.

// The cross of `arm` (>= 0) around c: MoveTo(x - arm, y - arm),
// LineTo(x + arm, y + arm), MoveTo(x + arm, y - arm), LineTo(x - arm, y + arm),
// each coordinate held within the 32-bit range.
void StrokeCross(TCanvas& canvas, TPoint c, int32_t arm);

// Crosses with a solid one-pixel pen: each row of crosses side by side (a
// fringe running level) as one or two runs of pixels a row.
void CrossesInRuns(TCanvas& canvas, TBitmap& bitmap, std::span<const TPoint> centres, int32_t arm);

// The polyline with a pen two pixels wide, its brush four pixels: level lines
// to the next column as runs along the brush's rows, a line to the next
// column one row up or down as one stamp, any other as a stamp on each of its
// pixels. `scratch` is the canvas's.
inline constexpr int32_t kRunPolylineWidth = 2;
void PolylineInRuns(TCanvas& canvas, TBitmap& bitmap, std::span<const TPoint> points, StrokeScratch& scratch);
