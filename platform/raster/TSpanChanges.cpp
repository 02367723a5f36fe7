// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/TSpanChanges.h"

#include <algorithm>
#include <array>

#include "platform/raster/TChangedTiles.h"

namespace {

using TSpan = TColumnSpans::TSpan;

// The topmost of `count` spans holding row y, or -1.
int Cover(const TSpan* spans, size_t count, int32_t y)
{
    for (size_t l = count; l-- > 0;)
        if (spans[l].Contains(y))
            return int(l);
    return -1;
}

}  // namespace

void TSpanChanges::SetShown(std::span<const TColumnSpans* const> layers)
{
    width_ = layers.empty() ? 0 : layers[0]->Width();
    shown_.resize(layers.size());
    for (size_t l = 0; l < layers.size(); ++l)
        shown_[l].assign(layers[l]->Spans().begin(), layers[l]->Spans().end());
}

bool TSpanChanges::Fits(int32_t width, size_t layers) const
{
    return width == width_ && shown_.size() == layers && layers <= MaxLayers;
}

void TSpanChanges::Mark(std::span<const TColumnSpans* const> layers, TChangedTiles& changed)
{
    const size_t count = layers.size();
    for (size_t x = 0; x < size_t(width_); ++x) {
        std::array<TSpan, MaxLayers> before, now;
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
                    edges[edgeCount++] = span.Bottom + 1;
                }
        }
        if (same)
            continue;
        // Between two edges every row has one colour before and one after.
        std::sort(edges.begin(), edges.begin() + ptrdiff_t(edgeCount));
        for (size_t e = 0; e + 1 < edgeCount; ++e) {
            const int32_t top = edges[e], bottom = edges[e + 1];
            if (top < bottom && Cover(before.data(), count, top) != Cover(now.data(), count, top))
                changed.Add(TRect{int32_t(x), top, int32_t(x) + 1, bottom});
        }
    }
    SetShown(layers);
}
