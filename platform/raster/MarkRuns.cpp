// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/MarkRuns.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/raster/PenStroke.h"
#include "platform/raster/RasterTarget.h"
#include "platform/raster/TBitmap.h"

namespace {

// v + d, held inside the 32-bit range (only marks far outside any bitmap reach it).
int32_t Offset(int32_t v, int64_t d)
{
    return int32_t(
        std::clamp<int64_t>(int64_t(v) + d, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A colour stored in two writes a pixel (blue and green together, then red),
// or four pixels at a time along a row.
class TPixelWriter {
public:
    explicit TPixelWriter(TColor color)
    {
        const Bgr bgr = ToBgr(color);
        for (size_t i = 0; i < fourPixels_.size(); i += 3) {
            fourPixels_[i] = bgr.b;
            fourPixels_[i + 1] = bgr.g;
            fourPixels_[i + 2] = bgr.r;
        }
    }
    void operator()(uint8_t* pixel) const
    {
        std::memcpy(pixel, fourPixels_.data(), 2);
        pixel[2] = fourPixels_[2];
    }
    // `pixels` pixels from `first` along its row.
    void Row(uint8_t* first, int64_t pixels) const
    {
        for (; pixels >= 4; pixels -= 4, first += fourPixels_.size())
            std::memcpy(first, fourPixels_.data(), fourPixels_.size());
        for (; pixels > 0; --pixels, first += 3)
            (*this)(first);
    }

private:
    std::array<uint8_t, 12> fourPixels_{};
};

// Whether v - before .. v + after lies within 0 .. size - 1, in one comparison.
class TWithin {
public:
    TWithin(int64_t size, int32_t before, int32_t after)
        : before_(before), span_(uint64_t(std::max<int64_t>(0, size - before - after)))
    {
    }
    bool operator()(int32_t v) const { return uint64_t(int64_t(v) - before_) < span_; }

private:
    int64_t before_;
    uint64_t span_;
};

// The change a run of marks makes: the boxes around the points of each of a
// few runs of consecutive points, widened by how far a mark reaches. Marks
// follow a fringe across the picture, so each box stays close to its part of
// it. A line mark's pixels lie in the box of its two ends: each run but the
// first also takes the last point before it.
void ReportMarks(TBitmap& bitmap, std::span<const TPoint> points, int32_t before, int32_t after, bool lines)
{
    constexpr size_t kRuns = 8;
    std::array<TRect, kRuns> rects;
    size_t count = 0;
    const size_t run = std::max<size_t>(1, (points.size() + kRuns - 1) / kRuns);
    const auto clamped = [](int64_t v) {
        return int32_t(
            std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    };
    for (size_t first = 0; first < points.size(); first += run) {
        const size_t end = std::min(points.size(), first + run);
        int32_t left = points[first].x, top = points[first].y, right = left, bottom = top;
        for (size_t k = (lines && first > 0) ? first - 1 : first; k < end; ++k) {
            left = std::min(left, points[k].x);
            top = std::min(top, points[k].y);
            right = std::max(right, points[k].x);
            bottom = std::max(bottom, points[k].y);
        }
        rects[count++] = TRect{clamped(int64_t(left) - before), clamped(int64_t(top) - before),
                               clamped(int64_t(right) + 1 + after), clamped(int64_t(bottom) + 1 + after)};
    }
    if (count > 0)
        bitmap.Changed(std::span<const TRect>(rects.data(), count));
}

// Pixels a .. b of image row y, in one colour.
class TRowRuns {
public:
    TRowRuns(const RasterTarget& target, TColor color) : target_(target), write_(color) {}
    void operator()(int64_t y, int64_t a, int64_t b) const { write_.Row(target_.Row(int32_t(y)) + 3 * a, b - a + 1); }
    const TPixelWriter& Writer() const { return write_; }

private:
    const RasterTarget& target_;
    TPixelWriter write_;
};

}  // namespace

void StrokeCross(TCanvas& canvas, TPoint c, int32_t arm)
{
    const int32_t left = Offset(c.x, -int64_t(arm)), top = Offset(c.y, -int64_t(arm));
    const int32_t right = Offset(c.x, arm), bottom = Offset(c.y, arm);
    canvas.MoveTo(left, top);
    canvas.LineTo(right, bottom);
    canvas.MoveTo(right, top);
    canvas.LineTo(left, bottom);
}

void CrossesInRuns(TCanvas& canvas, TBitmap& bitmap, std::span<const TPoint> centres, int32_t arm)
{
    const RasterTarget target(bitmap);
    const TRowRuns span(target, canvas.Pen.Color);
    const TWithin column(target.Width(), arm, arm), row(target.Height(), arm, arm);
    for (size_t k = 0; k < centres.size();) {
        const TPoint p = centres[k];
        if (!(column(p.x) && row(p.y))) {
            StrokeCross(canvas, p, arm);
            ++k;
            continue;
        }
        // Crosses side by side in one row share their rows: each row of them
        // is painted as one or two runs.
        size_t end = k + 1;
        while (end < centres.size() && centres[end].y == p.y && int64_t(centres[end].x) == p.x + int64_t(end - k) &&
               column(centres[end].x))
            ++end;
        const int64_t a = p.x, b = a + int64_t(end - k) - 1, y = p.y;
        // Row y + dy holds columns x - |dy| and x + |dy| of each cross (row y
        // column x once); the strokes end in row y + arm, which they leave
        // unpainted.
        for (int64_t dy = -int64_t(arm); dy < arm; ++dy) {
            const int64_t reach = std::abs(dy);
            if (b - a + 1 >= 2 * reach)
                span(y + dy, a - reach, b + reach);
            else {
                span(y + dy, a - reach, b - reach);
                span(y + dy, a + reach, b + reach);
            }
        }
        k = end;
    }
    if (!centres.empty())
        canvas.MoveTo(Offset(centres.back().x, -int64_t(arm)), Offset(centres.back().y, arm));
    // The box of a cross takes in the ends of its strokes, which stay unpainted.
    ReportMarks(bitmap, centres, arm, arm, false);
}

void PolylineInRuns(TCanvas& canvas, TBitmap& bitmap, std::span<const TPoint> points, StrokeScratch& scratch)
{
    if (points.empty())
        return;
    const RasterTarget target(bitmap);
    const TRowRuns span(target, canvas.Pen.Color);
    const PenReach reach = ReachOf(kRunPolylineWidth);
    // The brush as the address steps from the stamped pixel to each of its pixels.
    std::array<ptrdiff_t, 4> brush;
    const StampTable& stamp = StampFor(scratch, kRunPolylineWidth, target.Stride());
    size_t brushPixels = 0;
    for (size_t r = 0; r < stamp.rows; ++r)
        for (int32_t i = 0; i < stamp.runs[r].pixels; ++i)
            if (brushPixels++ < brush.size())
                brush[brushPixels - 1] = stamp.runs[r].offset + 3 * i;
    const auto stampAt = [&](uint8_t* pixel, int64_t) {
        for (const ptrdiff_t offset : brush)
            span.Writer()(pixel + offset);
    };
    // A line whose ends both lie inside with the brush around them is stamped
    // here; the others are the canvas's.
    const TWithin column(target.Width(), reach.before, reach.after), row(target.Height(), reach.before, reach.after);
    const bool whole = brushPixels == brush.size();
    const auto inside = [&](TPoint p) { return whole && column(p.x) && row(p.y); };

    canvas.MoveTo(points[0].x, points[0].y);
    bool fromInside = inside(points[0]);
    for (size_t k = 1; k < points.size();) {
        const TPoint from = points[k - 1], to = points[k];
        const bool toInside = inside(to);
        if (!(fromInside && toInside)) {
            canvas.MoveTo(from.x, from.y);
            canvas.LineTo(to.x, to.y);
        } else if (to.y == from.y && int64_t(to.x) - from.x == 1) {
            // Level lines to the next column stamp the brush on their starts,
            // side by side: each row of the brush is one run of pixels.
            size_t end = k + 1;
            while (end < points.size() && points[end].y == from.y && int64_t(points[end].x) - points[end - 1].x == 1 &&
                   inside(points[end]))
                ++end;
            const int64_t a = from.x, b = int64_t(points[end - 1].x) - 1;
            for (size_t r = 0; r < scratch.brushRows.size(); ++r)
                span(int64_t(from.y) + int64_t(r) - reach.before, a + scratch.brushRows[r].from,
                     b + scratch.brushRows[r].to);
            k = end;
            continue;
        } else if (int64_t(to.x) - from.x == 1 && std::abs(int64_t(to.y) - from.y) <= 1) {
            // A line to the next column that moves one row has its start as
            // its only pixel.
            stampAt(target.Row(from.y) + ptrdiff_t(from.x) * 3, 0);
        } else {
            WalkStrokeInside(target, from.x, from.y, to.x, to.y, stampAt);
        }
        fromInside = toInside;
        ++k;
    }
    canvas.MoveTo(points.back().x, points.back().y);
    ReportMarks(bitmap, points, reach.before, reach.after, true);
}
