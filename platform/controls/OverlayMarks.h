// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <vector>

#include "platform/raster/TBitmap.h"
#include "platform/raster/TChangedArea.h"

// Which parts of a keyed overlay hold marks: its rows cut into blocks of
// BlockPixels pixels, and for each block whether a pixel in it differs from the
// key colour (the bottom-left pixel). A block without marks shows what lies
// beneath, so composing it needs no look at the overlay. The blocks follow the
// bitmap's changes: Refresh looks again at the blocks changed since the last
// time, or at all of them when the key or the size changed.
class TOverlayMarks {
public:
    static constexpr int32_t BlockPixels = 32;

    explicit TOverlayMarks(TBitmap& overlay);
    ~TOverlayMarks();
    TOverlayMarks(const TOverlayMarks&) = delete;
    TOverlayMarks& operator=(const TOverlayMarks&) = delete;

    void Refresh();
    // After Refresh: the key as 0x00RRGGBB, and whether block `block` of image
    // row y holds a mark (inside the overlay only).
    uint32_t Key() const { return key_; }
    bool Marked(int32_t y, int32_t block) const
    {
        return (bits_[size_t(y) * size_t(words_) + size_t(block) / 64] >> (block % 64)) & 1;
    }

private:
    void Look(int32_t y, int32_t firstBlock, int32_t endBlock);

    TBitmap& overlay_;
    TChangedArea changed_;
    std::vector<uint64_t> bits_;
    int32_t width_ = -1;
    int32_t height_ = -1;
    int32_t words_ = 0;
    uint32_t key_ = 0;
};
