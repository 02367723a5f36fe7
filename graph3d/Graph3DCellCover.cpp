// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph3d/Graph3DCellCover.h"

#include <algorithm>
#include <bit>

#include "graph3d/Graph3DCellWalk.h"

namespace {

// The bits from..to-1 of a word, 0 <= from < to <= 64.
uint64_t BitRange(int32_t from, int32_t to)
{
    const uint64_t upTo = to == 64 ? ~uint64_t(0) : (uint64_t(1) << to) - 1;
    return upTo & ~((uint64_t(1) << from) - 1);
}

// Writes the pixel when its bit is clear and sets the bit, without a branch:
// whether a neighbour covers a pixel first is no pattern to predict.
void PlotOpen(uint8_t* pixel, uint64_t& word, int32_t bit, Bgr color)
{
    const uint64_t mask = uint64_t(1) << bit;
    const uint8_t keep = (word & mask) != 0 ? 0xFF : 0;
    word |= mask;
    pixel[0] = uint8_t((pixel[0] & keep) | (color.b & ~keep));
    pixel[1] = uint8_t((pixel[1] & keep) | (color.g & ~keep));
    pixel[2] = uint8_t((pixel[2] & keep) | (color.r & ~keep));
}

// A pixel of the target with its bit of the cover: plots only an uncovered pixel.
class TCoverCursor {
public:
    struct TOffset {
        ptrdiff_t pixel;
        ptrdiff_t bit;
    };

    TCoverCursor(uint8_t* pixel, uint64_t* bits, ptrdiff_t bit, ptrdiff_t stride, ptrdiff_t rowBits, Bgr color)
        : pixel_(pixel), bits_(bits), bit_(bit), stride_(stride), rowBits_(rowBits), color_(color)
    {
    }
    TOffset Offset(int32_t dx, int32_t dy) const
    {
        return {ptrdiff_t(dx) * 3 - ptrdiff_t(dy) * stride_, ptrdiff_t(dx) + ptrdiff_t(dy) * rowBits_};
    }
    void Move(TOffset offset)
    {
        pixel_ += offset.pixel;
        bit_ += offset.bit;
    }
    void Plot() const { PlotOpen(pixel_, bits_[bit_ >> 6], int32_t(bit_ & 63), color_); }

private:
    uint8_t* pixel_;
    uint64_t* bits_;
    ptrdiff_t bit_;
    ptrdiff_t stride_;
    ptrdiff_t rowBits_;
    Bgr color_;
};

}  // namespace

void TCellCover::Begin(const RasterTarget& target)
{
    target_ = &target;
    rowBits_ = (ptrdiff_t(target.Width()) + 63) / 64 * 64;
    covered_.assign(size_t(rowBits_ / 64) * size_t(std::max(target.Height(), 0)), 0);
}

bool TCellCover::BoxCovered(int32_t left, int32_t top, int32_t right, int32_t bottom) const
{
    const ptrdiff_t words = rowBits_ / 64;
    const uint64_t* row = covered_.data() + ptrdiff_t(top) * words;
    if ((left >> 6) == (right >> 6)) {
        // The box within one word of every row, as a small cell is.
        // All rows at once: whether a row is open is no pattern to predict.
        const uint64_t mask = BitRange(left & 63, (right & 63) + 1);
        row += left >> 6;
        uint64_t all = mask;
        for (int32_t y = top; y <= bottom; ++y, row += words)
            all &= *row;
        return all == mask;
    }
    for (int32_t y = top; y <= bottom; ++y, row += words) {
        for (int32_t x = left; x <= right;) {
            const int32_t from = x & 63;
            const int32_t to = std::min(64, from + (right - x) + 1);
            const uint64_t mask = BitRange(from, to);
            if ((row[x >> 6] & mask) != mask)
                return false;
            x += to - from;
        }
    }
    return true;
}

inline void TCellCover::CoverSpan(int32_t y, int32_t from, int32_t to, Bgr color)
{
    uint64_t* row = covered_.data() + ptrdiff_t(y) * (rowBits_ / 64);
    uint8_t* pixel = target_->Row(y) + ptrdiff_t(from) * 3;
    for (int32_t x = from; x < to; ++x, pixel += 3)
        PlotOpen(pixel, row[x >> 6], x & 63, color);
}

bool TCellCover::Draw(const std::array<TPoint, 4>& corners, bool fill, Bgr brush, Bgr pen)
{
    int32_t left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (const TPoint& p : corners) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    if (BoxCovered(left, top, right, bottom))
        return false;
    // The outline is drawn over the inside: here it comes first and keeps its pixels.
    for (size_t i = 0; i < 4; ++i) {
        const TPoint from = corners[i];
        TCoverCursor cursor(target_->Row(from.y) + ptrdiff_t(from.x) * 3, covered_.data(),
                            ptrdiff_t(from.y) * rowBits_ + from.x, target_->Stride(), rowBits_, pen);
        graph3d_walk::WalkLine(from, corners[(i + 1) & 3], cursor);
    }
    if (fill)
        graph3d_walk::FillSpans(corners, [&](int32_t y, int32_t from, int32_t to) { CoverSpan(y, from, to, brush); });
    return true;
}
