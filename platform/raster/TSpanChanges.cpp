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
    const int32_t tileRows =
        (layers.empty() ? 0 : layers[0]->Height() + TChangedTiles::TileHeight - 1) / TChangedTiles::TileHeight;
    // The tile rows marked in the tile column at hand, handed to `changed`
    // as runs when the column of tiles is done.
    rowMarks_.assign(size_t(tileRows), 0);
    bool anyMark = false;
    const auto flush = [&](int32_t tileColumn) {
        for (int32_t row = 0; anyMark && row < tileRows;) {
            if (rowMarks_[size_t(row)] == 0) {
                ++row;
                continue;
            }
            const int32_t first = row;
            while (row < tileRows && rowMarks_[size_t(row)] != 0)
                rowMarks_[size_t(row++)] = 0;
            const int32_t x = tileColumn * TChangedTiles::TileWidth;
            changed.Add(TRect{x, first * TChangedTiles::TileHeight, x + 1, row * TChangedTiles::TileHeight});
        }
        anyMark = false;
    };
    for (size_t x = 0; x < size_t(width_); ++x) {
        if (x % TChangedTiles::TileWidth == 0 && x > 0)
            flush(int32_t(x / TChangedTiles::TileWidth) - 1);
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
                    // Kept in order as they come (a handful).
                    for (const int32_t edge : {span.Top, span.Bottom + 1}) {
                        size_t i = edgeCount++;
                        for (; i > 0 && edges[i - 1] > edge; --i)
                            edges[i] = edges[i - 1];
                        edges[i] = edge;
                    }
                }
        }
        if (same)
            continue;
        // Between two edges every row has one colour before and one after.
        for (size_t e = 0; e + 1 < edgeCount; ++e) {
            const int32_t top = edges[e], bottom = edges[e + 1];
            if (top < bottom && Cover(before.data(), count, top) != Cover(now.data(), count, top)) {
                for (int32_t row = top / TChangedTiles::TileHeight; row <= (bottom - 1) / TChangedTiles::TileHeight;
                     ++row)
                    rowMarks_[size_t(row)] = 1;
                anyMark = true;
            }
        }
    }
    if (width_ > 0)
        flush(int32_t(size_t(width_ - 1) / TChangedTiles::TileWidth));
    SetShown(layers);
}
