#include "platform/raster/TChangedArea.h"

#include <algorithm>
#include <cstdint>

namespace {

bool Contains(const TRect& outer, const TRect& inner)
{
    return outer.Left <= inner.Left && outer.Top <= inner.Top && outer.Right >= inner.Right &&
           outer.Bottom >= inner.Bottom;
}

TRect United(const TRect& a, const TRect& b)
{
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

int64_t Area(const TRect& r) { return (int64_t(r.Right) - r.Left) * (int64_t(r.Bottom) - r.Top); }

}  // namespace

void TChangedArea::Add(const TRect& rect)
{
    if (rect.IsEmpty())
        return;
    // Marks drawn one after another lie close together: most fall into the
    // rectangle that took the one before.
    if (last_ < count_ && Contains(rects_[last_], rect))
        return;
    for (size_t i = 0; i < count_; ++i)
        if (Contains(rects_[i], rect)) {
            last_ = i;
            return;
        }
    // Rectangles the new one covers go.
    size_t kept = 0;
    for (size_t i = 0; i < count_; ++i)
        if (!Contains(rect, rects_[i]))
            rects_[kept++] = rects_[i];
    count_ = kept;
    if (count_ < limit_) {
        last_ = count_;
        rects_[count_++] = rect;
        return;
    }
    size_t best = 0;
    int64_t bestGrowth = INT64_MAX;
    for (size_t i = 0; i < count_; ++i) {
        const int64_t growth = Area(United(rects_[i], rect)) - Area(rects_[i]);
        if (growth < bestGrowth) {
            bestGrowth = growth;
            best = i;
        }
    }
    const TRect merged = United(rects_[best], rect);
    rects_[best] = rects_[--count_];
    Add(merged);
}
