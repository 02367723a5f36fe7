// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/TChangedTiles.h"

#include <algorithm>
#include <bit>
#include <cstring>

void TChangedTiles::Resize(int32_t width, int32_t height)
{
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    const int32_t columns = (width_ + TileWidth - 1) / TileWidth;
    words_ = (columns + 63) / 64;
    rows_ = (height_ + TileHeight - 1) / TileHeight;
    bits_.assign(size_t(words_) * size_t(rows_), 0);
}

void TChangedTiles::Mark(int32_t firstColumn, int32_t lastColumn, int32_t firstRow, int32_t lastRow)
{
    const int32_t firstWord = firstColumn / 64;
    const int32_t lastWord = lastColumn / 64;
    const uint64_t firstMask = ~uint64_t(0) << (firstColumn % 64);
    const uint64_t lastMask = ~uint64_t(0) >> (63 - lastColumn % 64);
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        uint64_t* words = bits_.data() + size_t(row) * size_t(words_);
        if (firstWord == lastWord) {
            words[firstWord] |= firstMask & lastMask;
            continue;
        }
        words[firstWord] |= firstMask;
        for (int32_t w = firstWord + 1; w < lastWord; ++w)
            words[w] = ~uint64_t(0);
        words[lastWord] |= lastMask;
    }
}

void TChangedTiles::Unite(const TChangedTiles& other)
{
    if (other.bits_.size() != bits_.size())
        return;
    for (size_t i = 0; i < bits_.size(); ++i)
        bits_[i] |= other.bits_[i];
}

void TChangedTiles::Clear()
{
    std::fill(bits_.begin(), bits_.end(), 0);
}

bool TChangedTiles::IsEmpty() const
{
    return std::all_of(bits_.begin(), bits_.end(), [](uint64_t w) { return w == 0; });
}

void TChangedTiles::GetRects(std::vector<TRect>& rects) const
{
    rects.clear();
    const size_t rowBytes = size_t(words_) * sizeof(uint64_t);
    size_t bandStart = 0;  // the first rectangle of the band above
    for (int32_t row = 0; row < rows_; ++row) {
        const uint64_t* words = bits_.data() + size_t(row) * size_t(words_);
        const int32_t bottom = std::min((row + 1) * TileHeight, height_);
        if (row > 0 && bandStart < rects.size() && std::memcmp(words, words - words_, rowBytes) == 0) {
            for (size_t i = bandStart; i < rects.size(); ++i)
                rects[i].Bottom = bottom;
            continue;
        }
        bandStart = rects.size();
        const int32_t top = row * TileHeight;
        int32_t column = 0;
        const int32_t columns = words_ * 64;
        while (column < columns) {
            // The next marked tile, then the next unmarked one after it.
            const int32_t word = column / 64;
            const uint64_t marked = words[word] & (~uint64_t(0) << (column % 64));
            if (marked == 0) {
                column = (word + 1) * 64;
                continue;
            }
            const int32_t start = word * 64 + std::countr_zero(marked);
            int32_t end = start;
            for (;;) {
                const int32_t w = end / 64;
                const uint64_t unmarked = ~words[w] & (~uint64_t(0) << (end % 64));
                if (unmarked != 0) {
                    end = w * 64 + std::countr_zero(unmarked);
                    break;
                }
                end = (w + 1) * 64;
                if (end >= columns)
                    break;
            }
            rects.push_back(TRect{start * TileWidth, top, std::min(end * TileWidth, width_), bottom});
            column = end;
        }
    }
}
