// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controls/OverlayMarks.h"

#include <algorithm>

#include "platform/controls/ShownImageRows.h"

TOverlayMarks::TOverlayMarks(TBitmap& overlay) : overlay_(overlay)
{
    // changed_ gathers the bitmap's changed rectangles between Refreshes, and it is handed back in
    // the destructor.
    overlay_.Watch(&changed_);
}

TOverlayMarks::~TOverlayMarks()
{
    overlay_.Unwatch(&changed_);
}

void TOverlayMarks::Refresh()
{
    // Blocks per row, rounded up: width 100 gives 4 blocks, the last holding 4 pixels, and they
    // fit in one 64-bit word.
    const int32_t blocks = (overlay_.Width() + BlockPixels - 1) / BlockPixels;
    const uint32_t key = overlay_.Bits() != nullptr ? ShownImageRows::Bgr(overlay_.Bits()) : 0;
    // A new size or key makes every stored bit stale. So each row is looked at again, and the
    // pending changes are dropped as already covered.
    if (overlay_.Width() != width_ || overlay_.Height() != height_ || key != key_) {
        width_ = overlay_.Width();
        height_ = overlay_.Height();
        key_ = key;
        words_ = (blocks + 63) / 64;
        bits_.assign(size_t(words_) * size_t(height_), 0);
        changed_.Clear();
        for (int32_t y = 0; y < height_; ++y)
            Look(y, 0, blocks);
        return;
    }
    for (const TRect& rect : changed_.Rects()) {
        const int32_t firstBlock = rect.Left / BlockPixels;
        // Right is exclusive: a rectangle from x 30 to 65 covers blocks 0 through 2.
        const int32_t endBlock = (rect.Right - 1) / BlockPixels + 1;
        for (int32_t y = rect.Top; y < rect.Bottom; ++y)
            Look(y, firstBlock, endBlock);
    }
    changed_.Clear();
}

void TOverlayMarks::Look(int32_t y, int32_t firstBlock, int32_t endBlock)
{
    const ShownImageRows::TRowKernels& rows = ShownImageRows::Active();
    const uint8_t* row = overlay_.ScanLine(y);
    const uint8_t* blockEnd = overlay_.Bits() + overlay_.ByteCount();
    uint64_t* words = bits_.data() + size_t(y) * size_t(words_);
    for (int32_t block = firstBlock; block < endBlock; ++block) {
        const int32_t x = block * BlockPixels;
        const int32_t count = std::min(BlockPixels, width_ - x);
        const uint8_t* pixels = row + 3 * x;
        // The last argument is the number of bitmap bytes after the block's pixels, which is how
        // far the kernel may read past them.
        const bool marked = rows.AnyMark(pixels, key_, count, size_t(blockEnd - (pixels + 3 * count)));
        const uint64_t bit = uint64_t(1) << (block % 64);
        words[block / 64] = marked ? words[block / 64] | bit : words[block / 64] & ~bit;
    }
}
