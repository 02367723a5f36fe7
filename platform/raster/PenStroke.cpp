// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/PenStroke.h"

#include <algorithm>
#include <cmath>

#include "platform/raster/LineWalk.h"

namespace {

constexpr int64_t kDashPeriod = 24;
constexpr int64_t kDashOn = 18;

PixelBox BitmapBox(const RasterTarget& target)
{
    return {0, 0, target.Width() - 1, target.Height() - 1};
}

// Pixel (dx, dy) of a brush of diameter d belongs to it when its centre lies
// within d / 2 of the brush centre; for even d the centre is the corner
// between the middle four pixels. Rows run from -(d - 1) / 2 to d / 2.
void BuildBrush(int32_t diameter, std::vector<StrokeScratch::Span>& rows)
{
    const int64_t lo = -(diameter - 1) / 2;
    const int64_t hi = diameter / 2;
    const int64_t twiceCentre = lo + hi;
    const int64_t radiusSq4 = int64_t(diameter) * diameter;
    rows.clear();
    for (int64_t dy = lo; dy <= hi; ++dy) {
        const int64_t t = 2 * dy - twiceCentre;
        const int64_t room = radiusSq4 - t * t;  // (2 dx - twiceCentre)^2 may be up to this
        int64_t u = int64_t(std::sqrt(double(room)));
        while (u * u > room)
            --u;
        while ((u + 1) * (u + 1) <= room)
            ++u;
        // ceil((twiceCentre - u) / 2) .. floor((twiceCentre + u) / 2); >> floors.
        rows.push_back({int32_t((twiceCentre - u + 1) >> 1), int32_t((twiceCentre + u) >> 1)});
    }
}

void StrokeThin(const RasterTarget& target, TPoint from, TPoint to, TPenStyle style, Bgr color)
{
    if (StrokeInside(target, from.x, from.y, to.x, to.y, {})) {
        if (style == psDash)
            WalkStrokeInside(target, from.x, from.y, to.x, to.y, [&](uint8_t* pixel, int64_t step) {
                if (step % kDashPeriod < kDashOn)
                    StorePixel(pixel, color);
            });
        else
            StrokeThinInside(target, from.x, from.y, to.x, to.y, color);
        return;
    }
    const PixelBox box = BitmapBox(target);
    if (style == psDash) {
        WalkLine(from.x, from.y, to.x, to.y, box, [&](int64_t x, int64_t y, int64_t step) {
            if (step % kDashPeriod < kDashOn)
                target.Put(int32_t(x), int32_t(y), color);
        });
    } else {
        WalkLine(from.x, from.y, to.x, to.y, box,
                 [&](int64_t x, int64_t y, int64_t) { target.Put(int32_t(x), int32_t(y), color); });
    }
}

void StrokeWide(const RasterTarget& target, TPoint from, TPoint to, int32_t width, Bgr color, StrokeScratch& scratch)
{
    const int32_t diameter = std::min(width, kMaxPenWidth);
    if (scratch.brushWidth != diameter) {
        BuildBrush(diameter, scratch.brushRows);
        scratch.brushWidth = diameter;
    }
    const int32_t lo = -(diameter - 1) / 2;
    const int32_t hi = diameter / 2;
    const int32_t height = target.Height();
    if (target.Width() <= 0 || height <= 0)
        return;
    if (diameter <= kMaxStampWidth && StrokeInside(target, from.x, from.y, to.x, to.y, ReachOf(diameter))) {
        StampInside(target, from.x, from.y, to.x, to.y, StampFor(scratch, diameter, target.Stride()), color);
        return;
    }

    // Rows the stroke can reach; only they are prepared and filled.
    const int64_t rowFirst = std::max<int64_t>(0, int64_t(std::min(from.y, to.y)) + lo);
    const int64_t rowLast = std::min<int64_t>(height - 1, int64_t(std::max(from.y, to.y)) + hi);
    if (rowFirst > rowLast)
        return;
    auto& rows = scratch.bitmapRows;
    if (rows.size() < size_t(height))
        rows.resize(size_t(height));
    for (int64_t y = rowFirst; y <= rowLast; ++y)
        rows[size_t(y)] = {INT32_MAX, INT32_MIN};

    // Stamps whose brush touches the bitmap. The stamps covering one row form
    // a run along the line, and each stamp's row span contains its centre
    // column, so a row's union is a single span.
    const PixelBox box{-hi, -hi, int64_t(target.Width()) - 1 - lo, int64_t(height) - 1 - lo};
    const auto& brush = scratch.brushRows;
    WalkLine(from.x, from.y, to.x, to.y, box, [&](int64_t x, int64_t y, int64_t) {
        const int64_t kFirst = std::max<int64_t>(0, -y - lo);
        const int64_t kLast = std::min<int64_t>(int64_t(brush.size()) - 1, height - 1 - y - lo);
        for (int64_t k = kFirst; k <= kLast; ++k) {
            StrokeScratch::Span& row = rows[size_t(y + lo + k)];
            row.from = std::min(row.from, int32_t(x + brush[size_t(k)].from));
            row.to = std::max(row.to, int32_t(x + brush[size_t(k)].to));
        }
    });

    for (int64_t y = rowFirst; y <= rowLast; ++y) {
        const StrokeScratch::Span& row = rows[size_t(y)];
        const int32_t left = std::max(row.from, 0);
        const int32_t right = std::min(row.to, target.Width() - 1);
        if (left <= right)
            target.FillSpan(int32_t(y), left, right + 1, color);
    }
}

}  // namespace

void BuildStamp(StrokeScratch& scratch, int32_t width, int32_t stride)
{
    if (scratch.brushWidth != width) {
        BuildBrush(width, scratch.brushRows);
        scratch.brushWidth = width;
    }
    const std::vector<StrokeScratch::Span>& brush = scratch.brushRows;
    const int32_t before = (width - 1) / 2;
    StampTable& stamp = scratch.stamp;
    stamp.rows = std::min(brush.size(), stamp.runs.size());
    // Row k of the brush lies k - before rows below the stamped pixel: rows run
    // bottom-up in memory.
    for (size_t k = 0; k < stamp.rows; ++k)
        stamp.runs[k] = {-(ptrdiff_t(k) - before) * stride + ptrdiff_t(brush[k].from) * 3,
                         brush[k].to - brush[k].from + 1};
    stamp.width = width;
    stamp.stride = stride;
}

void StrokeLine(const RasterTarget& target, const TPoint& from, const TPoint& to, const TPen& pen, Bgr color,
                StrokeScratch& scratch)
{
    if (pen.Width > 1)
        StrokeWide(target, from, to, pen.Width, color, scratch);
    else
        StrokeThin(target, from, to, pen.Style, color);
}
