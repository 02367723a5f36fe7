// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <vector>

#include "platform/raster/TCanvas.h"

// Where a bitmap changed, on a grid of tiles of TileWidth x TileHeight pixels:
// a tile is marked when a changed rectangle touches it. Marking costs a few
// bit operations per tile row whatever the rectangles look like, and the
// marked tiles follow curves that cross a large picture closely (a stroke of
// a few pixels marks one or two tiles), where a few rectangles around them
// would cover most of the picture.
//
// A bitmap that is watched by tiles (TBitmap::WatchTiles) marks every change
// here at once and sizes the grid with itself.
class TChangedTiles {
public:
    static constexpr int32_t TileWidth = 8;
    static constexpr int32_t TileHeight = 8;

    // A grid for a bitmap of this size, nothing marked.
    void Resize(int32_t width, int32_t height);
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    // Marks the tiles the rectangle touches (clipped to the bitmap).
    void Add(const TRect& rect)
    {
        const int32_t left = rect.Left > 0 ? rect.Left : 0;
        const int32_t top = rect.Top > 0 ? rect.Top : 0;
        const int32_t right = rect.Right < width_ ? rect.Right : width_;
        const int32_t bottom = rect.Bottom < height_ ? rect.Bottom : height_;
        if (right > left && bottom > top)
            Mark(left / TileWidth, (right - 1) / TileWidth, top / TileHeight, (bottom - 1) / TileHeight);
    }
    // Also marks what `other` marks; nothing when its grid has another size.
    void Unite(const TChangedTiles& other);
    void Clear();
    bool IsEmpty() const;

    // The marked tiles as rectangles clipped to the bitmap, y-x banded as a
    // region's rectangles are: tile row after tile row from the top, in each
    // the runs of marked tiles from left to right, never two touching; a tile
    // row marked as the one above it lengthens that row's rectangles instead.
    // Replaces what `rects` held.
    void GetRects(std::vector<TRect>& rects) const;

private:
    void Mark(int32_t firstColumn, int32_t lastColumn, int32_t firstRow, int32_t lastRow);

    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t words_ = 0;  // 64-bit words per tile row
    int32_t rows_ = 0;  // tile rows
    std::vector<uint64_t> bits_;  // bit c of word c / 64 of row r: tile (c, r)
};
