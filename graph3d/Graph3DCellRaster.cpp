// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph3d/Graph3DCellRaster.h"

#include "graph3d/Graph3DCellWalk.h"

namespace {

// Writes count pixels of three bytes in B, G, R order. A count of zero or below writes nothing,
// which covers FillSpans' empty spans with from > to.
void FillRun(uint8_t* pixel, int32_t count, Bgr color)
{
    for (int32_t i = 0; i < count; ++i, pixel += 3) {
        pixel[0] = color.b;
        pixel[1] = color.g;
        pixel[2] = color.r;
    }
}

// A pixel pointer of the target, rows bottom-up.
class TPixelCursor {
public:
    TPixelCursor(const RasterTarget& target, TPoint at, Bgr color)
        : pixel_(target.Row(at.y) + ptrdiff_t(at.x) * 3), stride_(target.Stride()), color_(color)
    {
    }
    // A positive dy is a row down the image. With rows stored bottom-up, that is one stride back
    // in memory.
    ptrdiff_t Offset(int32_t dx, int32_t dy) const { return ptrdiff_t(dx) * 3 - ptrdiff_t(dy) * stride_; }
    void Move(ptrdiff_t offset) { pixel_ += offset; }
    void Plot() const
    {
        pixel_[0] = color_.b;
        pixel_[1] = color_.g;
        pixel_[2] = color_.r;
    }

private:
    uint8_t* pixel_;
    ptrdiff_t stride_;
    Bgr color_;
};

}  // namespace

// All four corners are checked before any pixel is written, so a refused cell leaves the target
// untouched. The fill goes first and the outline is drawn over it.
bool DrawCellInside(const RasterTarget& target, const std::array<TPoint, 4>& corners, bool fill, Bgr brush, Bgr pen)
{
    for (const TPoint& p : corners)
        if (p.x < 0 || p.y < 0 || p.x >= target.Width() || p.y >= target.Height())
            return false;
    if (fill)
        graph3d_walk::FillSpans(corners, [&](int32_t y, int32_t from, int32_t to) {
            FillRun(target.Row(y) + ptrdiff_t(from) * 3, to - from, brush);
        });
    // Edge i runs to corner (i + 1) & 3, so corner 3 closes onto corner 0. Each walk leaves out
    // its end pixel, which the next edge plots as its first.
    for (size_t i = 0; i < 4; ++i) {
        const TPoint from = corners[i];
        const TPoint to = corners[(i + 1) & 3];
        TPixelCursor cursor(target, from, pen);
        graph3d_walk::WalkLine(from, to, cursor);
    }
    return true;
}
