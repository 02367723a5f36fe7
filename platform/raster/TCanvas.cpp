// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/TCanvas.h"

#include <algorithm>
#include <limits>

#include "platform/raster/CanvasScratch.h"
#include "platform/raster/MarkRuns.h"
#include "platform/raster/PenStroke.h"
#include "platform/raster/RasterTarget.h"
#include "platform/raster/TBitmap.h"
#include "platform/raster/TextRender.h"

namespace {

// The part of [left, right) x [top, bottom) inside the target, as int32 bounds.
struct Visible {
    int32_t left, top, right, bottom;
    bool IsEmpty() const { return left >= right || top >= bottom; }
};

// Each bound is clamped to the bitmap, so the int32 casts cannot wrap: left -5 and right 3 on a
// width of 10 give 0..3, and a rectangle wholly outside becomes empty.
Visible Clip(const RasterTarget& target, int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    return {int32_t(std::clamp<int64_t>(left, 0, target.Width())),
            int32_t(std::clamp<int64_t>(top, 0, target.Height())),
            int32_t(std::clamp<int64_t>(right, 0, target.Width())),
            int32_t(std::clamp<int64_t>(bottom, 0, target.Height()))};
}

void FillVisible(const RasterTarget& target, const Visible& area, Bgr color)
{
    if (area.IsEmpty())
        return;
    for (int32_t y = area.top; y < area.bottom; ++y)
        target.FillSpan(y, area.left, area.right, color);
}

// Inverts every other pixel (those with x + y even) of row y from x = left to right - 1.
void InvertDottedRow(const RasterTarget& target, int64_t y, int64_t left, int64_t right)
{
    // A row outside the bitmap draws nothing, and the x range is clipped to the bitmap.
    if (y < 0 || y >= target.Height())
        return;
    int64_t x = std::max<int64_t>(left, 0);
    // Moves to the first pixel with x + y even, so the dots follow absolute coordinates: on row 3
    // from x 0 the inverted pixels are 1, 3, 5 and so on.
    x += (x + y) & 1;
    for (const int64_t end = std::min<int64_t>(right, target.Width()); x < end; x += 2)
        target.Invert(int32_t(x), int32_t(y));
}

void InvertDottedColumn(const RasterTarget& target, int64_t x, int64_t top, int64_t bottom)
{
    if (x < 0 || x >= target.Width())
        return;
    int64_t y = std::max<int64_t>(top, 0);
    y += (x + y) & 1;
    for (const int64_t end = std::min<int64_t>(bottom, target.Height()); y < end; y += 2)
        target.Invert(int32_t(x), int32_t(y));
}

int32_t Saturate(int64_t value)
{
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Bounds computed in 64 bits (with a pen reach or a +1 added) are saturated to int32; Changed
// clips the result to the bitmap afterwards.
TRect Area(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    return {Saturate(left), Saturate(top), Saturate(right), Saturate(bottom)};
}

// The box of the points, widened by the pen's reach.
TRect PointsArea(std::span<const TPoint> points, PenReach reach)
{
    if (points.empty())
        return {};
    // Starting from the first point keeps the box correct when every coordinate is negative or
    // every one is large.
    int64_t left = points[0].x, top = points[0].y, right = left, bottom = top;
    for (const TPoint p : points) {
        left = std::min<int64_t>(left, p.x);
        top = std::min<int64_t>(top, p.y);
        right = std::max<int64_t>(right, p.x);
        bottom = std::max<int64_t>(bottom, p.y);
    }
    // Right and bottom are exclusive, hence the +1: points (2,3) and (5,1) with a reach of 1
    // before and 1 after give left 1, top 0, right 7, bottom 5.
    return Area(left - reach.before, top - reach.before, right + 1 + reach.after, bottom + 1 + reach.after);
}

}  // namespace

TCanvas::TCanvas(TBitmap& bitmap) : bitmap_(bitmap), scratch_(std::make_unique<CanvasScratch>()) {}

TCanvas::~TCanvas() = default;

void TCanvas::LineTo(int32_t x, int32_t y)
{
    // PenPos is read field by field: a point just written field by field (as
    // MoveTo does) and read back whole stalls the processor.
    const int32_t x0 = PenPos.x;
    const int32_t y0 = PenPos.y;
    // PenPos moves to the end point before drawing, on both the fast and the general path.
    PenPos.x = x;
    PenPos.y = y;
    // Marks drawn by the thousand: thin solid lines and small brushes that
    // need no clipping, drawn and reported here.
    const int32_t width = Pen.Width;
    // Only thin solid lines and dashed lines wider than one pixel, up to kMaxStampWidth, are tried
    // here; everything else goes to StrokeGeneral.
    if (width <= kMaxStampWidth && (Pen.Style == psSolid || (width > 1 && Pen.Style == psDash))) {
        const RasterTarget target(bitmap_);
        const PenReach reach = ReachOf(width);
        // Only when StrokeInside accepts the segment with this reach is it drawn without clipping;
        // otherwise it falls through to the general path.
        if (StrokeInside(target, x0, y0, x, y, reach)) {
            const Bgr color = ToBgr(Pen.Color);
            if (width <= 1)
                StrokeThinInside(target, x0, y0, x, y, color);
            else
                StampInside(target, x0, y0, x, y, StampFor(scratch_->stroke, width, target.Stride()), color);
            // The rectangle is reported without clipping, since ChangedInside takes it as lying
            // inside the bitmap; it is the box of both end points widened by the reach, right and
            // bottom exclusive.
            bitmap_.ChangedInside({std::min(x0, x) - reach.before, std::min(y0, y) - reach.before,
                                   std::max(x0, x) + 1 + reach.after, std::max(y0, y) + 1 + reach.after});
            return;
        }
    }
    StrokeGeneral(x0, y0, x, y);
}

[[gnu::noinline]] void TCanvas::StrokeGeneral(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // A clear pen draws nothing but still reports an empty change, so OnChange runs.
    if (Pen.Style == psClear) {
        bitmap_.Changed({TRect{}});
        return;
    }
    StrokeLine(RasterTarget(bitmap_), TPoint{x0, y0}, TPoint{x1, y1}, Pen, ToBgr(Pen.Color), scratch_->stroke);
    const PenReach reach = ReachOf(Pen.Width);
    // The bounds are widened in 64 bits and saturated, so coordinates near the int32 limits cannot
    // wrap.
    bitmap_.Changed({Area(int64_t(std::min(x0, x1)) - reach.before, int64_t(std::min(y0, y1)) - reach.before,
                          int64_t(std::max(x0, x1)) + 1 + reach.after, int64_t(std::max(y0, y1)) + 1 + reach.after)});
}

void TCanvas::Crosses(std::span<const TPoint> centres, int32_t arm)
{
    // A thin solid pen with a non-negative arm draws all crosses in runs; other pens draw each
    // cross on its own.
    if (Pen.Style == psSolid && Pen.Width <= 1 && arm >= 0)
        return CrossesInRuns(*this, bitmap_, centres, arm);
    for (const TPoint c : centres)
        StrokeCross(*this, c, arm);
}

void TCanvas::Polyline(std::span<const TPoint> points)
{
    // This width with a visible pen goes to the run path; others are drawn as MoveTo followed by
    // one LineTo per further point, and an empty list reports nothing.
    if (Pen.Width == kRunPolylineWidth && Pen.Style != psClear)
        return PolylineInRuns(*this, bitmap_, points, scratch_->stroke);
    if (points.empty())
        return;
    MoveTo(points[0].x, points[0].y);
    for (const TPoint p : points.subspan(1))
        LineTo(p.x, p.y);
}

void TCanvas::FillRect(const TRect& rect)
{
    // A clear brush paints nothing and reports an empty rectangle; otherwise the rectangle is
    // reported unclipped and Changed clips it.
    if (Brush.Style != bsClear) {
        const RasterTarget target(bitmap_);
        FillVisible(target, Clip(target, rect.Left, rect.Top, rect.Right, rect.Bottom), ToBgr(Brush.Color));
    }
    bitmap_.Changed({Brush.Style != bsClear ? rect : TRect{}});
}

void TCanvas::Polygon(std::span<const TPoint> points)
{
    const RasterTarget target(bitmap_);
    // The fill comes first so the outline is drawn over it; FillPolygon draws nothing for fewer
    // than three points, but the outline is still drawn for them.
    if (Brush.Style != bsClear)
        FillPolygon(target, points, ToBgr(Brush.Color), scratch_->polygon);
    if (Pen.Style != psClear) {
        const Bgr color = ToBgr(Pen.Color);
        // The last point joins back to the first, closing the outline.
        for (size_t i = 0; i < points.size(); ++i)
            StrokeLine(target, points[i], points[i + 1 < points.size() ? i + 1 : 0], Pen, color, scratch_->stroke);
    }
    const bool drawn = Brush.Style != bsClear || Pen.Style != psClear;
    // The pen's reach widens the reported box only when the pen draws.
    bitmap_.Changed({drawn ? PointsArea(points, Pen.Style != psClear ? ReachOf(Pen.Width) : PenReach{}) : TRect{}});
}

void TCanvas::DrawFocusRect(const TRect& rect)
{
    if (!rect.IsEmpty()) {
        // Each outline pixel once: a one-pixel-high or -wide rectangle has a
        // single row or column, and the sides stop short of the corners.
        const RasterTarget target(bitmap_);
        // Example: rect {0,0,1,5} has lastRow 4 and lastColumn 0; rows 0 and 4 are inverted, and a
        // single column covers rows 1 to 3, so no pixel is inverted twice.
        const int64_t lastRow = int64_t(rect.Bottom) - 1;
        const int64_t lastColumn = int64_t(rect.Right) - 1;
        InvertDottedRow(target, rect.Top, rect.Left, rect.Right);
        if (lastRow != rect.Top)
            InvertDottedRow(target, lastRow, rect.Left, rect.Right);
        InvertDottedColumn(target, rect.Left, int64_t(rect.Top) + 1, lastRow);
        if (lastColumn != rect.Left)
            InvertDottedColumn(target, lastColumn, int64_t(rect.Top) + 1, lastRow);
        // The four sides, not the box they surround.
        bitmap_.Changed({Area(rect.Left, rect.Top, rect.Right, int64_t(rect.Top) + 1),
                         Area(rect.Left, lastRow, rect.Right, rect.Bottom),
                         Area(rect.Left, rect.Top, int64_t(rect.Left) + 1, rect.Bottom),
                         Area(lastColumn, rect.Top, rect.Right, rect.Bottom)});
        return;
    }
    // An empty rectangle reports no areas, and OnChange still runs.
    bitmap_.Changed({});
}

void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text)
{
    int64_t width = 0;
    TRect drawn;
    // Without a face nothing is drawn: width stays 0, the reported rectangle is empty, and PenPos
    // stays at x.
    if (const FontFace* face = scratch_->fonts.Face(Font)) {
        const GlyphRun& run = scratch_->glyphs.Run(Font, *face, text);
        width = run.advance;
        const RasterTarget target(bitmap_);
        // The brush fills the text cell, from x for width pixels and from y for one line height,
        // clipped to the bitmap.
        if (Brush.Style != bsClear)
            FillVisible(target, Clip(target, x, y, x + width, int64_t(y) + face->metrics.height()), ToBgr(Brush.Color));
        DrawGlyphs(target, x, y, *face, run, ToBgr(Font.Color));
        // Glyphs reach at most one cell height past the cell.
        const int64_t reach = face->metrics.height();
        // The reported area is the cell widened by one line height on every side, so its bottom is
        // y + height + height.
        drawn = Area(x - reach, y - reach, x + width + reach, y + 2 * reach);
    }
    // PenPos moves past the drawn text, saturated so that a wide run near INT32_MAX cannot wrap.
    PenPos = {Saturate(x + width), y};
    bitmap_.Changed({drawn});
}

int32_t TCanvas::TextWidth(const std::string& text) const
{
    const FontFace* face = scratch_->fonts.Face(Font);
    // Without a face the width is 0.
    return face ? face->metrics.horizontalAdvance(face->Characters(text)) : 0;
}

int32_t TCanvas::TextHeight(const std::string&) const
{
    const FontFace* face = scratch_->fonts.Face(Font);
    // Only the line height of the face counts; the text itself is not looked at.
    return face ? face->metrics.height() : 0;
}

TColor TCanvas::Pixel(int32_t x, int32_t y) const
{
    // ScanLine returns nullptr for a row outside the bitmap; that case and a column outside both
    // give clInvalid.
    const uint8_t* row = bitmap_.ScanLine(y);
    if (row == nullptr || x < 0 || x >= bitmap_.Width())
        return clInvalid;
    const uint8_t* p = row + ptrdiff_t(x) * 3;
    // The bytes are read back in the reverse of their stored blue, green, red order.
    return TColor(p[2], p[1], p[0]);
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColor color)
{
    const RasterTarget target(bitmap_);
    // A point outside the bitmap is not written, but it is still reported; Changed clips that area
    // to nothing, and OnChange runs.
    if (target.Contains(x, y))
        target.Put(x, y, ToBgr(color));
    bitmap_.Changed({Area(x, y, int64_t(x) + 1, int64_t(y) + 1)});
}

TRect TCanvas::ClipRect() const
{
    // Always the whole bitmap, whatever has been drawn.
    return {0, 0, bitmap_.Width(), bitmap_.Height()};
}
