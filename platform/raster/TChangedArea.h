// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/raster/TCanvas.h"

class TBitmap;

// Where a bitmap changed since someone last looked: a few rectangles whose union
// covers every changed pixel. Small changes stay small rectangles (an outline is
// four thin ones, not the box it surrounds); a mark next to the rectangle that
// took the one before joins it when that adds no more pixels than the mark
// has; beyond MaxRects a new rectangle is merged into the one that grows
// least, so the area may cover more than changed but never less.
//
// An area that watches a bitmap (TBitmap::Watch) takes the bitmap's changes
// when it is looked at: IsEmpty, Rects and Clear first take what the bitmap
// gathered since, so a change is never missed and drawing pays for one
// gathering however many areas watch.
class TChangedArea {
public:
    static constexpr size_t MaxRects = 16;

    // `limit` (1..MaxRects) rectangles at most; 1 keeps just the bounding box.
    explicit TChangedArea(size_t limit = MaxRects) : limit_(limit < 1 ? 1 : limit > MaxRects ? MaxRects : limit) {}
    // A watching area stops watching.
    ~TChangedArea();
    TChangedArea(const TChangedArea&) = delete;
    TChangedArea& operator=(const TChangedArea&) = delete;

    // Empty rectangles add nothing.
    void Add(const TRect& rect)
    {
        // Marks drawn one after another lie close together: most fall into or
        // next to the rectangle that took the one before.
        if (last_ < count_ && (Contains(rects_[last_], rect) || GrowLast(rect)))
            return;
        Insert(rect);
    }
    void Clear()
    {
        Collect();
        count_ = 0;
    }
    bool IsEmpty() const
    {
        Collect();
        return count_ == 0;
    }
    std::span<const TRect> Rects() const
    {
        Collect();
        return {rects_.data(), count_};
    }

private:
    friend class TBitmap;

    static bool Contains(const TRect& outer, const TRect& inner)
    {
        return outer.Left <= inner.Left && outer.Top <= inner.Top && outer.Right >= inner.Right &&
            outer.Bottom >= inner.Bottom;
    }
    // Unsigned: a rectangle spanning the 32-bit plane holds nearly 2^64 pixels.
    static uint64_t Area(const TRect& r)
    {
        return uint64_t(int64_t(r.Right) - r.Left) * uint64_t(int64_t(r.Bottom) - r.Top);
    }
    static TRect United(const TRect& a, const TRect& b)
    {
        return {a.Left < b.Left ? a.Left : b.Left, a.Top < b.Top ? a.Top : b.Top, a.Right > b.Right ? a.Right : b.Right,
                a.Bottom > b.Bottom ? a.Bottom : b.Bottom};
    }
    // A non-empty rectangle no larger than the one that took the last addition
    // joins it when that adds no more pixels than the rectangle has.
    bool GrowLast(const TRect& rect)
    {
        if (rect.IsEmpty())
            return false;
        TRect& last = rects_[last_];
        const TRect grown = United(last, rect);
        const uint64_t before = Area(last);
        const uint64_t added = Area(rect);
        if (added > before || Area(grown) - before > added)
            return false;
        last = grown;
        return true;
    }
    void Insert(const TRect& rect);
    // Takes the changes the watched bitmap gathered.
    void Collect() const
    {
        if (source_ != nullptr)
            CollectFromSource();
    }
    void CollectFromSource() const;

    std::array<TRect, MaxRects> rects_{};
    size_t count_ = 0;
    size_t limit_;
    size_t last_ = 0;  // the rectangle that took the latest addition
    TBitmap* source_ = nullptr;  // the bitmap watched
};
