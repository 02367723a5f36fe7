// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/TSpanPicture.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/raster/RasterTarget.h"
#include "platform/raster/TBitmap.h"
#include "platform/raster/TChangedTiles.h"

namespace {

using TSpan = TColumnSpans::TSpan;

// The rows in one of the spans and not in the other: at most two runs.
std::array<TSpan, 2> SymmetricDifference(const TSpan& a, const TSpan& b)
{
    if (a.IsEmpty() || b.IsEmpty() || a.Bottom < b.Top || b.Bottom < a.Top)
        return {a, b};
    return {TSpan{std::min(a.Top, b.Top), std::max(a.Top, b.Top) - 1},
            TSpan{std::min(a.Bottom, b.Bottom) + 1, std::max(a.Bottom, b.Bottom)}};
}

}  // namespace

void TSpanPicture::TakeBackdrop(const TBitmap& bitmap, TColor fill)
{
    width_ = bitmap.Width();
    height_ = bitmap.Height();
    stride_ = bitmap.Stride();
    const Bgr c = ToBgr(fill);
    fill_[0] = c.b;
    fill_[1] = c.g;
    fill_[2] = c.r;
    rows_.assign(size_t(height_), TRowExtent{});
    backdrop_.clear();
    shown_.clear();
    for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        int32_t left = 0, right = width_;
        while (left < right && std::memcmp(row + size_t(left) * 3, fill_, 3) == 0)
            ++left;
        while (right > left && std::memcmp(row + size_t(right - 1) * 3, fill_, 3) == 0)
            --right;
        rows_[size_t(y)] = TRowExtent{left, right, backdrop_.size()};
        backdrop_.insert(backdrop_.end(), row + size_t(left) * 3, row + size_t(right) * 3);
    }
}

void TSpanPicture::SetShown(std::span<const TColumnSpans* const> layers)
{
    shown_.resize(layers.size());
    for (size_t l = 0; l < layers.size(); ++l)
        shown_[l].assign(layers[l]->Spans().begin(), layers[l]->Spans().end());
}

bool TSpanPicture::Fits(const TBitmap& bitmap, size_t layers) const
{
    return bitmap.Width() == width_ && bitmap.Height() == height_ && bitmap.Stride() == stride_ &&
        rows_.size() == size_t(height_) && shown_.size() == layers && layers <= MaxLayers;
}

void TSpanPicture::PutBackdrop(uint8_t* p, int32_t x, int32_t y) const
{
    const TRowExtent& row = rows_[size_t(y)];
    const uint8_t* from =
        x >= row.Left && x < row.Right ? backdrop_.data() + row.Offset + size_t(x - row.Left) * 3 : fill_;
    p[0] = from[0];
    p[1] = from[1];
    p[2] = from[2];
}

namespace {

// The topmost of `count` spans holding row y, or -1.
int Cover(const TSpan* spans, size_t count, int32_t y)
{
    for (size_t l = count; l-- > 0;)
        if (spans[l].Contains(y))
            return int(l);
    return -1;
}

}  // namespace

void TSpanPicture::Show(TBitmap& bitmap, std::span<const TColumnSpans* const> layers, std::span<const TColor> colors,
                        TChangedTiles& changed)
{
    const size_t count = layers.size();
    std::array<Bgr, MaxLayers> pens{};
    std::transform(colors.begin(), colors.begin() + ptrdiff_t(count), pens.begin(), ToBgr);
    const RasterTarget target(bitmap);
    for (size_t x = 0; x < size_t(width_); ++x) {
        std::array<TSpan, MaxLayers> before, now;
        bool same = true;
        for (size_t l = 0; l < count; ++l) {
            before[l] = shown_[l][x];
            now[l] = layers[l]->Spans()[x];
            same = same && before[l] == now[l];
        }
        if (same)
            continue;
        // Only rows that a layer leaves or enters may change colour.
        for (size_t l = 0; l < count; ++l) {
            for (const TSpan& run : SymmetricDifference(before[l], now[l])) {
                int32_t start = -1;  // the first row of the run of rows written
                for (int32_t y = run.Top; y <= run.Bottom + 1; ++y) {
                    const bool inside = y <= run.Bottom;
                    const int top = inside ? Cover(now.data(), count, y) : 0;
                    if (inside && Cover(before.data(), count, y) != top) {
                        uint8_t* p = target.Row(y) + x * 3;
                        if (top >= 0) {
                            p[0] = pens[size_t(top)].b;
                            p[1] = pens[size_t(top)].g;
                            p[2] = pens[size_t(top)].r;
                        } else {
                            PutBackdrop(p, int32_t(x), y);
                        }
                        start = start < 0 ? y : start;
                    } else if (start >= 0) {
                        changed.Add(TRect{int32_t(x), start, int32_t(x) + 1, y});
                        start = -1;
                    }
                }
            }
        }
    }
    SetShown(layers);
}
