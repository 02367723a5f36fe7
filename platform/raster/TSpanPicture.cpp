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

void TSpanPicture::TakeBackdrop(const TBitmap& bitmap)
{
    width_ = bitmap.Width();
    height_ = bitmap.Height();
    stride_ = bitmap.Stride();
    const uint8_t* bits = bitmap.Bits();
    backdrop_.assign(bits, bits + (bits != nullptr ? bitmap.ByteCount() : 0));
    shown_.clear();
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
        size_t(bitmap.ByteCount()) == backdrop_.size() && shown_.size() == layers;
}

int TSpanPicture::Cover(std::span<const std::vector<TSpan>> layers, size_t x, int32_t y)
{
    for (size_t l = layers.size(); l-- > 0;)
        if (layers[l][x].Contains(y))
            return int(l);
    return -1;
}

int TSpanPicture::Cover(std::span<const TColumnSpans* const> layers, size_t x, int32_t y)
{
    for (size_t l = layers.size(); l-- > 0;)
        if (layers[l]->Spans()[x].Contains(y))
            return int(l);
    return -1;
}

void TSpanPicture::Show(TBitmap& bitmap, std::span<const TColumnSpans* const> layers, std::span<const TColor> colors,
                        TChangedTiles& changed)
{
    std::vector<Bgr> pens(colors.size());
    std::transform(colors.begin(), colors.end(), pens.begin(), ToBgr);
    const RasterTarget target(bitmap);
    for (size_t x = 0; x < size_t(width_); ++x) {
        bool same = true;
        for (size_t l = 0; l < layers.size(); ++l)
            same = same && shown_[l][x] == layers[l]->Spans()[x];
        if (same)
            continue;
        // Only rows that a layer leaves or enters may change colour.
        for (size_t l = 0; l < layers.size(); ++l) {
            for (const TSpan& run : SymmetricDifference(shown_[l][x], layers[l]->Spans()[x])) {
                int32_t start = -1;  // the first row of the run of rows written
                for (int32_t y = run.Top; y <= run.Bottom + 1; ++y) {
                    const bool inside = y <= run.Bottom;
                    const int now = inside ? Cover(layers, x, y) : 0;
                    const bool differs = inside && Cover(shown_, x, y) != now;
                    if (differs) {
                        uint8_t* p = target.Row(y) + x * 3;
                        if (now >= 0) {
                            const Bgr c = pens[size_t(now)];
                            p[0] = c.b;
                            p[1] = c.g;
                            p[2] = c.r;
                        } else {
                            std::memcpy(p, backdrop_.data() + (p - bitmap.Bits()), 3);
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
