// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <vector>

#include <QImage>

#include "platform/capture/VfwCapture.h"

class TBitmap;

// The frame last delivered by the source, as it came, before any smoothing:
// what Save frame writes. The 8-bit frame is kept only when smoothing makes
// the stored frame differ from it, by taking the source's buffer where the
// source lets it go (the frame step only reads it) and by a copy otherwise; a
// deep frame's samples are always kept, since the stored frame holds only
// their 8-bit reduction.
class TDeliveredFrame {
public:
    // Called with every frame before the pipeline smooths and stores it into
    // `stored` (whose size the frame has); `smoothing`: whether the stored
    // frame will differ from it. header.lpData stays valid and unchanged while
    // the frame is kept.
    void Keep(const VIDEOHDR& header, const TBitmap& stored, bool smoothing);
    // Forgets the frame: the stored frame came from elsewhere (a still picture).
    void Clear();
    // Whether the frame last kept had samples deeper than 8 bits.
    bool Deep() const { return !deep_.empty(); }
    // The frame as delivered, top row first: its deep samples as a 16-bit
    // picture (grey, or RGB), or its 8-bit picture; `stored`'s own picture
    // when nothing kept matches its size.
    QImage Picture(const TBitmap& stored) const;

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint8_t> frame_;  // the 8-bit frame, bottom row first; empty: the stored one
    std::vector<uint16_t> deep_;  // top row first, channels interleaved
    int32_t channels_ = 0;
};
