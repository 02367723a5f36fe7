// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/raster/TColumnSpans.h"

class TChangedTiles;

// Which pixels of a picture change from one drawing to the next, where the
// picture is a backdrop that stays with curves over it, each curve one run of
// rows per column (TColumnSpans) in a colour of its own, a later curve over
// an earlier one: a pixel changes where the topmost curve holding it changes.
class TSpanChanges {
public:
    // Curves a picture may have.
    static constexpr size_t MaxLayers = 4;

    // The curves `layers` are shown now (from nothing known before).
    void SetShown(std::span<const TColumnSpans* const> layers);
    // Whether curves of this width, `layers` of them, are shown.
    bool Fits(int32_t width, size_t layers) const;
    // Marks in `changed` the pixels whose colour differs between the curves
    // shown and `layers` (which must Fit), then takes `layers` as shown.
    void Mark(std::span<const TColumnSpans* const> layers, TChangedTiles& changed);

private:
    int32_t width_ = 0;
    std::vector<std::vector<TColumnSpans::TSpan>> shown_;  // per layer, per column
    std::vector<uint8_t> rowMarks_;  // per tile row, Mark's working memory
};
