// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph3d/Graph3DCellCover.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

// A pixel of a small cell as one bit of its row masks: bit x - left of the
// mask of row y - top, the masks laid one after another, so that a step of the
// line walk is one addition to the bit's number.
class TMaskCursor {
public:
    TMaskCursor(uint64_t* masks, ptrdiff_t bit) : masks_(masks), bit_(bit) {}
    ptrdiff_t Offset(int32_t dx, int32_t dy) const { return ptrdiff_t(dx) + ptrdiff_t(dy) * 64; }
    void Move(ptrdiff_t offset) { bit_ += offset; }
    void Plot() const { masks_[bit_ >> 6] |= uint64_t(1) << (bit_ & 63); }

private:
    uint64_t* masks_;
    ptrdiff_t bit_;
};

// Sets bits at..at+count-1 of a row of the cover where `bits` 0..count-1 are set.
void OrBits(uint64_t* row, int32_t at, int32_t count, uint64_t bits)
{
    const int32_t shift = at & 63;
    uint64_t* word = row + (at >> 6);
    word[0] |= bits << shift;
    if (shift + count > 64)
        word[1] |= bits >> (64 - shift);
}

// The masks of four rows, one in each lane.
using TFourRows = uint32_t __attribute__((vector_size(16)));

TFourRows LoadFourRows(const uint32_t* rows)
{
    TFourRows masks;
    std::memcpy(&masks, rows, sizeof masks);
    return masks;
}

// Writes `color` to the pixels of the set bits, bit b at pixel `first` + b.
void PlotBits(uint8_t* first, uint64_t bits, Bgr color)
{
    for (; bits != 0; bits &= bits - 1) {
        uint8_t* pixel = first + ptrdiff_t(std::countr_zero(bits)) * 3;
        pixel[0] = color.b;
        pixel[1] = color.g;
        pixel[2] = color.r;
    }
}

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

// A cell at most 64 pixels wide and kMaskRows high, whose uncovered pixels
// LoadOpen has found: its outline and inside first laid out as bits, row by
// row, then each row's uncovered pixels written and covered with a few word
// operations.
void TCellCover::DrawSmall(const std::array<TPoint, 4>& corners, TPoint topLeft, TPoint size, bool fill, Bgr brush,
                           Bgr pen)
{
    for (int32_t r = 0; r < size.y; ++r) {
        outline_[size_t(r)] = 0;
        inside_[size_t(r)] = 0;
    }
    for (size_t i = 0; i < 4; ++i) {
        const TPoint from = corners[i];
        TMaskCursor cursor(outline_.data(), ptrdiff_t(from.y - topLeft.y) * 64 + (from.x - topLeft.x));
        graph3d_walk::WalkLine(from, corners[(i + 1) & 3], cursor);
    }
    if (fill)
        graph3d_walk::ForEachCrossing(
            corners, [&](int32_t y, int32_t x) { inside_[size_t(y - topLeft.y)] ^= ~uint64_t(0) << (x - topLeft.x); });
    const ptrdiff_t words = rowBits_ / 64;
    uint64_t* row = covered_.data() + ptrdiff_t(topLeft.y) * words;
    for (int32_t r = 0; r < size.y; ++r, row += words) {
        const uint64_t open = open_[size_t(r)];
        const uint64_t penBits = outline_[size_t(r)] & open;
        const uint64_t brushBits = inside_[size_t(r)] & ~outline_[size_t(r)] & open;
        WriteRow(row, topLeft, size, r, penBits, brushBits, brush, pen);
    }
}

// Writes row r of a small cell whose pixels are known as bits: the pen's and
// the brush's, none of them covered yet; and covers them.
inline void TCellCover::WriteRow(uint64_t* coverRow, TPoint topLeft, TPoint size, int32_t r, uint64_t penBits,
                                 uint64_t brushBits, Bgr brush, Bgr pen)
{
    if ((penBits | brushBits) == 0)
        return;
    OrBits(coverRow, topLeft.x, size.x, penBits | brushBits);
    uint8_t* first = target_->Row(topLeft.y + r) + ptrdiff_t(topLeft.x) * 3;
    PlotBits(first, penBits, pen);
    PlotBits(first, brushBits, brush);
}

// A cell of at most kReach + 1 pixels each way, whose uncovered pixels LoadOpen
// has found: the outline and inside of four rows at a time gathered from the
// table entries of its four edges, then written row by row like DrawSmall's.
void TCellCover::DrawTabled(const std::array<TPoint, 4>& corners, TPoint topLeft, TPoint size, bool fill, Bgr brush,
                            Bgr pen)
{
    // Edge i's masks for the cell's row r are outlines[i][r] and toggles[i][r];
    // their bits move to the cell's by << shifts[i] >> kOrigin. Columns from
    // kReach + 1 on fall off the 32 bits: no cell in the table reaches them.
    std::array<const uint32_t*, 4> outlines;
    std::array<const uint32_t*, 4> toggles;
    std::array<int32_t, 4> shifts;
    for (size_t i = 0; i < 4; ++i) {
        const TPoint from = corners[i];
        const TPoint to = corners[(i + 1) & 3];
        const TCellEdgeTable::TEntry& entry = edges_->Entry(to.x - from.x, to.y - from.y);
        const ptrdiff_t row = TCellEdgeTable::kOrigin - (from.y - topLeft.y);
        outlines[i] = entry.outline.data() + row;
        toggles[i] = entry.toggle.data() + row;
        shifts[i] = from.x - topLeft.x;
    }
    // Rows up to the next multiple of four stay inside the entries: a cell
    // has at most kReach + 1 rows.
    std::array<uint32_t, TCellEdgeTable::kReach + 1> outlineRows;
    std::array<uint32_t, TCellEdgeTable::kReach + 1> insideRows;
    for (int32_t r = 0; r < size.y; r += 4) {
        TFourRows outline{};
        TFourRows inside{};
        for (size_t i = 0; i < 4; ++i) {
            outline |= (LoadFourRows(outlines[i] + r) << shifts[i]) >> TCellEdgeTable::kOrigin;
            inside ^= (LoadFourRows(toggles[i] + r) << shifts[i]) >> TCellEdgeTable::kOrigin;
        }
        std::memcpy(outlineRows.data() + r, &outline, sizeof outline);
        std::memcpy(insideRows.data() + r, &inside, sizeof inside);
    }
    // Row by row: the pixels and the cover's words move on by a constant step.
    const uint32_t fillBits = fill ? ~uint32_t(0) : 0;
    const ptrdiff_t words = rowBits_ / 64;
    const int32_t shift = topLeft.x & 63;
    const bool twoWords = shift + size.x > 64;
    uint64_t* word = covered_.data() + ptrdiff_t(topLeft.y) * words + (topLeft.x >> 6);
    uint8_t* first = target_->Row(topLeft.y) + ptrdiff_t(topLeft.x) * 3;
    const ptrdiff_t stride = target_->Stride();
    for (int32_t r = 0; r < size.y; ++r, word += words, first -= stride) {
        const uint64_t open = open_[size_t(r)];
        const uint64_t penBits = outlineRows[size_t(r)] & open;
        const uint64_t brushBits = insideRows[size_t(r)] & fillBits & ~penBits & open;
        const uint64_t bits = penBits | brushBits;
        word[0] |= bits << shift;
        if (twoWords)
            word[1] |= bits >> (64 - shift);
        PlotBits(first, penBits, pen);
        PlotBits(first, brushBits, brush);
    }
}

// A cell too large for the bits of DrawSmall, pixel by pixel; `box` holds its
// corners (right and bottom inclusive).
__attribute__((noinline)) bool TCellCover::DrawLarge(const std::array<TPoint, 4>& corners, TRect box, bool fill,
                                                     Bgr brush, Bgr pen)
{
    if (BoxCovered(box.Left, box.Top, box.Right, box.Bottom))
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
