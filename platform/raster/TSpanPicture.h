// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/raster/TColor.h"
#include "platform/raster/TColumnSpans.h"

class TBitmap;
class TChangedTiles;

// A bitmap that shows curves over a backdrop that stays: each curve is one
// run of rows per column (TColumnSpans) in one colour, a later curve over an
// earlier one. A new set of curves is shown by writing only the pixels whose
// colour it changes, where a fresh drawing would clear the bitmap and draw
// everything again, with the same pixels as a result.
class TSpanPicture {
public:
    // The bitmap as it is now is the backdrop, with no curve on it: `fill`
    // where it holds nothing else (what differs from it is copied).
    void TakeBackdrop(const TBitmap& bitmap, TColor fill);
    // The curves `layers` have been drawn over the backdrop since.
    void SetShown(std::span<const TColumnSpans* const> layers);
    // Whether the backdrop was taken from a bitmap of this size and `layers`
    // curves are shown.
    bool Fits(const TBitmap& bitmap, size_t layers) const;

    // Turns the bitmap from the curves shown into `layers`, drawn in `colors`
    // (one each, the colours they were shown in): writes the pixels that
    // change and marks each in `changed`. The bitmap must Fit, and each layer
    // be of its size. Reports no change to the bitmap.
    void Show(TBitmap& bitmap, std::span<const TColumnSpans* const> layers, std::span<const TColor> colors,
              TChangedTiles& changed);

    // Curves a picture may have.
    static constexpr size_t MaxLayers = 4;

private:
    // The backdrop's pixels of one row from Left to Right - 1 that are not
    // all `fill_`, at Offset in backdrop_.
    struct TRowExtent {
        int32_t Left = 0;
        int32_t Right = 0;
        size_t Offset = 0;
    };

    // Writes the backdrop's pixel (x, y) to p.
    void PutBackdrop(uint8_t* p, int32_t x, int32_t y) const;

    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t stride_ = 0;
    uint8_t fill_[3] = {};
    std::vector<TRowExtent> rows_;
    std::vector<uint8_t> backdrop_;
    std::vector<std::vector<TColumnSpans::TSpan>> shown_;  // per layer, per column
};
