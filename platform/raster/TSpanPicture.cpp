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

}  // namespace

// Each row keeps only its pixels between the first and the last that differ from the fill colour.
// Example: in a row 10 wide whose pixels 0–2 and 8–9 are fill, Left is 3 and Right is 8, and 15
// bytes are stored. A row that is all fill gets Left = Right = width and stores nothing.
void TSpanPicture::TakeBackdrop(const TBitmap& bitmap, TColor fill)
{
    width_ = bitmap.Width();
    height_ = bitmap.Height();
    stride_ = bitmap.Stride();
    // fill_ is kept in the bitmap's blue, green, red byte order, so memcmp can compare it with a
    // 3-byte pixel directly.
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
        // Offset is read before the insert, so it points at this row's first stored byte.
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
    // Show indexes shown_[l][x] and rows_[y] without checks, so it relies on each of these
    // matching.
    return bitmap.Width() == width_ && bitmap.Height() == height_ && bitmap.Stride() == stride_ &&
        rows_.size() == size_t(height_) && shown_.size() == layers && layers <= MaxLayers;
}

void TSpanPicture::PutBackdrop(uint8_t* p, int32_t x, int32_t y) const
{
    const TRowExtent& row = rows_[size_t(y)];
    // Outside [Left, Right) the row held only fill when it was taken, so the fill colour is
    // copied.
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
    // Layers are scanned from last to first, because a later layer lies over an earlier one.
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
    const ptrdiff_t down = -ptrdiff_t(target.Stride());  // from a row to the one below it
    for (size_t x = 0; x < size_t(width_); ++x) {
        std::array<TSpan, MaxLayers> before, now;
        // Each layer adds at most two spans (before and now) with two edges each, so 4 per layer.
        std::array<int32_t, 4 * MaxLayers> edges;  // where a span starts or ends
        size_t edgeCount = 0;
        bool same = true;
        for (size_t l = 0; l < count; ++l) {
            before[l] = shown_[l][x];
            now[l] = layers[l]->Spans()[x];
            same = same && before[l] == now[l];
            for (const TSpan& span : {before[l], now[l]})
                if (!span.IsEmpty()) {
                    edges[edgeCount++] = span.Top;
                    // Bottom + 1 makes the intervals half-open: a span with Top 3 and Bottom 5
                    // gives edges 3 and 6.
                    edges[edgeCount++] = span.Bottom + 1;
                }
        }
        if (same)
            continue;
        // Between two edges every row has one colour before and one after.
        std::sort(edges.begin(), edges.begin() + ptrdiff_t(edgeCount));
        // Example with one layer: before rows 2–4, now rows 3–6, giving sorted edges 2, 3, 5, 7.
        // [2,3) goes from layer 0 to none, so the backdrop is restored. [3,5) is layer 0 both
        // times and is skipped. [5,7) goes from none to layer 0 and is painted.
        for (size_t e = 0; e + 1 < edgeCount; ++e) {
            const int32_t top = edges[e], bottom = edges[e + 1];
            // Testing the top row is enough, because no span starts or ends strictly inside the
            // interval. Repeated edges give empty intervals, which are skipped.
            const int colour = Cover(now.data(), count, top);
            if (top == bottom || Cover(before.data(), count, top) == colour)
                continue;
            uint8_t* p = target.Row(top) + x * 3;
            if (colour >= 0) {
                const Bgr c = pens[size_t(colour)];
                for (int32_t y = top; y < bottom; ++y, p += down) {
                    p[0] = c.b;
                    p[1] = c.g;
                    p[2] = c.r;
                }
            } else {
                for (int32_t y = top; y < bottom; ++y, p += down)
                    PutBackdrop(p, int32_t(x), y);
            }
            changed.Add(TRect{int32_t(x), top, int32_t(x) + 1, bottom});
        }
    }
    // The new spans become the ones compared against on the next call.
    SetShown(layers);
}
