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
    void Plot() const
    {
        uint64_t& word = bits_[bit_ >> 6];
        const uint64_t mask = uint64_t(1) << (bit_ & 63);
        if (word & mask)
            return;
        word |= mask;
        pixel_[0] = color_.b;
        pixel_[1] = color_.g;
        pixel_[2] = color_.r;
    }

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
    for (int32_t y = top; y <= bottom; ++y) {
        const uint64_t* row = covered_.data() + ptrdiff_t(y) * words;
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

void TCellCover::CoverSpan(int32_t y, int32_t from, int32_t to, Bgr color)
{
    uint64_t* row = covered_.data() + ptrdiff_t(y) * (rowBits_ / 64);
    uint8_t* pixels = target_->Row(y);
    for (int32_t x = from; x < to;) {
        const int32_t first = x & 63;
        const int32_t last = std::min(64, first + (to - x));
        const uint64_t mask = BitRange(first, last);
        uint64_t& word = row[x >> 6];
        uint64_t open = mask & ~word;
        word |= mask;
        uint8_t* wordPixels = pixels + ptrdiff_t(x - first) * 3;
        for (; open != 0; open &= open - 1) {
            uint8_t* pixel = wordPixels + ptrdiff_t(std::countr_zero(open)) * 3;
            pixel[0] = color.b;
            pixel[1] = color.g;
            pixel[2] = color.r;
        }
        x += last - first;
    }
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
