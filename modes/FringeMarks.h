#pragma once
#include <cstdint>
#include <span>

#include "platform/raster/PenStroke.h"
#include "platform/raster/TCanvas.h"

class TBitmap;

// The hyperbola mode's marks painted straight into a bitmap: the pixels are
// exactly those the canvas strokes would paint, but each call reports its
// change once, as the boxes around a few runs of consecutive marks (tight
// around a fringe that runs across the picture), not once a stroke. A mark
// that reaches past the bitmap's edge is left to the bitmap's canvas, which
// clips it and reports it. Either way the canvas ends with the pen and pen
// position the strokes would have left.
class TFringeMarks {
public:
    // A cross on every point: two diagonal strokes with a one-pixel pen of
    // `color`, (x - 2, y - 2) to (x + 2, y + 2) and (x + 2, y - 2) to
    // (x - 2, y + 2), each painting its start and not its end.
    void PaintCrosses(TBitmap& bitmap, std::span<const TPoint> points, TColor color);

    static constexpr int32_t kCurveWidth = 2;

    // The polyline through `points` with a solid pen of `color`, kCurveWidth
    // pixels wide: a move to the first point, then a line to every point, the
    // first one included (it has no length).
    void PaintCurve(TBitmap& bitmap, std::span<const TPoint> points, TColor color);

private:
    StrokeScratch scratch_;
};
