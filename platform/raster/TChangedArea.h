#pragma once
#include <array>
#include <cstddef>
#include <span>

#include "platform/raster/TCanvas.h"

// Where a bitmap changed since someone last looked: a few rectangles whose union
// covers every changed pixel. Small changes stay small rectangles (an outline is
// four thin ones, not the box it surrounds); beyond MaxRects a new rectangle is
// merged into the one that grows least, so the area may cover more than changed
// but never less.
class TChangedArea {
public:
    static constexpr size_t MaxRects = 16;

    // `limit` (1..MaxRects) rectangles at most; 1 keeps just the bounding box.
    explicit TChangedArea(size_t limit = MaxRects) : limit_(limit < 1 ? 1 : limit > MaxRects ? MaxRects : limit) {}

    // Empty rectangles add nothing.
    void Add(const TRect& rect);
    void Clear() { count_ = 0; }
    bool IsEmpty() const { return count_ == 0; }
    std::span<const TRect> Rects() const { return {rects_.data(), count_}; }

private:
    std::array<TRect, MaxRects> rects_{};
    size_t count_ = 0;
    size_t limit_;
    size_t last_ = 0;  // the rectangle that took the latest addition
};
